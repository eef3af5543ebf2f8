// CIError: a script error, thrown for run-time and compile errors. Codes 0 (normal end) and
// 1 (restart) are control codes of the run loop; a code with bit 31 set is a platform error code
// (the value in the low 31 bits). The line is counted from 0 and negative when the error has none.
#pragma once

#include <cstdint>

#include "engine/foundation/qx_exception.h"

class CIError : public CQXException {
 public:
  // The argument value of an error that carries no extra number.
  static constexpr std::int32_t NO_ARGUMENT = INT32_MIN;

  // Run-time errors without a position use a null name, column -1 and line -1.
  CIError(std::int32_t code, std::int32_t argument, const char* source_name, std::int32_t column, std::int32_t line);
  CIError(const CIError& other);
  CIError& operator=(const CIError& other);
  ~CIError() override;

  int IsGeneric() const override { return 0; }

  // Clears every field (numbers 0, no name); then, for a non-null other, takes its values.
  void Assign(const CIError* other);
  // Replaces all five fields.
  void Set(std::int32_t code, std::int32_t argument, const char* source_name, std::int32_t column, std::int32_t line);

  std::int32_t Code() const { return m_code; }
  std::int32_t Argument() const { return m_argument; }
  // The source name, or "" when there is none.
  const char* GetSourceName() const { return m_source_name != nullptr ? m_source_name : ""; }
  bool HasSourceName() const { return m_source_name != nullptr; }
  std::int32_t Column() const { return m_column; }
  std::int32_t Line() const { return m_line; }

  // The message text ("Error #21 at line 12."), the line shown counted from 1 when with_line is
  // set and the error has a line. Answers the length of the text in the buffer.
  int FormatText(char* buffer, int size, bool with_line) const;

 private:
  std::int32_t m_code;
  std::int32_t m_argument;
  char* m_source_name = nullptr;  // owned heap copy, or null
  std::int32_t m_column;
  std::int32_t m_line;
};
