// The argument accessors through which built-in members read their arguments from the current
// argument frame. A missing argument, and an empty one, read as the fixed markers.
#include "engine/interpreter/interpreter.h"

// All frames lie in one array, each with ARGUMENT_FRAME_CELLS cells, so a cell is found by frame
// number times that size plus the index. The second upper bound keeps a count larger than a frame
// from reaching into the next one. The result is never null: absent arguments share one value.
CValue* CInterpretor::GetArgument(std::int32_t index) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex] || index >= ARGUMENT_FRAME_CELLS) return &m_absentValue;
  return &m_argumentCells[m_frameIndex * ARGUMENT_FRAME_CELLS + index];
}

// An argument that was passed but holds the default marker counts as missing too.
std::int32_t CInterpretor::IsArgumentMissing(std::int32_t index) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) return 1;
  return GetArgument(index)->IsDefault() ? 1 : 0;
}

std::int32_t CInterpretor::GetIntArgument(std::int32_t index) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) return MISSING_INT;
  return GetArgument(index)->GetInt();
}

// Each index is checked separately: with three arguments and index 2, a is read and b becomes
// MISSING_INT.
void CInterpretor::GetTwoIntArguments(std::int32_t index, std::int32_t* a, std::int32_t* b) {
  *a = GetIntArgument(index);
  *b = GetIntArgument(index + 1);
}

void CInterpretor::GetFourIntArguments(std::int32_t index, std::int32_t* a, std::int32_t* b, std::int32_t* c,
                                       std::int32_t* d) {
  *a = GetIntArgument(index);
  *b = GetIntArgument(index + 1);
  *c = GetIntArgument(index + 2);
  *d = GetIntArgument(index + 3);
}

double CInterpretor::GetFloatArgument(std::int32_t index) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) return MISSING_FLOAT;
  return GetArgument(index)->GetFloat();
}

float CInterpretor::GetSingleArgument(std::int32_t index) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) return MISSING_SINGLE;
  return GetArgument(index)->GetSingle();
}

const char* CInterpretor::GetStringArgument(std::int32_t index) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) return DEFAULT_STRING_TEXT;
  return GetArgument(index)->GetString();
}

CIBaseClassImpl* CInterpretor::GetObjectArgument(std::int32_t index) {
  // Objects have no marker for a missing argument, so this raises an error instead.
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) RaiseError(ScriptError::OBJECT_ARGUMENT_MISSING);
  return GetArgument(index)->GetObject();
}

CIBaseClassImpl* CInterpretor::GetClassArgument(std::int32_t index, std::int32_t classId) {
  if (index < 0 || index >= m_argumentCounts[m_frameIndex]) RaiseError(ScriptError::WRONG_CLASS);
  CValue* value = GetArgument(index);
  // The class is checked before the object is taken; a missing argument raises the same error as a
  // wrong class.
  if (!value->IsObjectOfClass(classId)) RaiseError(ScriptError::WRONG_CLASS);
  return value->GetObject();
}
