/*
 * Carries a script error's code, argument and position together with its own copy of the source
 * name. Constructors, assignment and destructor all pass that name through ReplaceHeapString, so
 * each object manages a separate one.
 */
#include "engine/foundation/script_error.h"

#include "engine/foundation/error_message.h"
#include "engine/foundation/heap_string.h"

// A source name that cannot be copied for want of memory is left out: the error itself must
// still be raised.

CIError::CIError(std::int32_t code, std::int32_t argument, const char* source_name, std::int32_t column,
                 std::int32_t line)
    : m_code(code), m_argument(argument), m_column(column), m_line(line) {
  ReplaceHeapString(&m_source_name, source_name);
}

CIError::CIError(const CIError& other)
    : CQXException(other),
      m_code(other.m_code),
      m_argument(other.m_argument),
      m_column(other.m_column),
      m_line(other.m_line) {
  ReplaceHeapString(&m_source_name, other.m_source_name);
}

CIError& CIError::operator=(const CIError& other) {
  if (this != &other) Assign(&other);
  return *this;
}

CIError::~CIError() { ReplaceHeapString(&m_source_name, nullptr); }

void CIError::Assign(const CIError* other) {
  // Needed because the next step drops the name that a self-assignment would still have to copy.
  if (other == this) return;
  ReplaceHeapString(&m_source_name, nullptr);
  m_code = m_argument = m_column = m_line = 0;
  if (other == nullptr) return;
  m_code = other->m_code;
  m_argument = other->m_argument;
  m_column = other->m_column;
  m_line = other->m_line;
  ReplaceHeapString(&m_source_name, other->m_source_name);
}

void CIError::Set(std::int32_t code, std::int32_t argument, const char* source_name, std::int32_t column,
                  std::int32_t line) {
  m_code = code;
  m_argument = argument;
  m_column = column;
  m_line = line;
  // A caller may pass this object's own name back; it is then kept as it is.
  if (source_name != m_source_name) ReplaceHeapString(&m_source_name, source_name);
}

int CIError::FormatText(char* buffer, int size, bool with_line) const {
  // m_line counts from 0 and the message from 1, so 4 is shown as 5; -1 stands for no line.
  std::int32_t shown = (with_line && m_line >= 0) ? m_line + 1 : -1;
  return FormatErrorMessage(buffer, size, m_code, shown);
}
