// The text of an error message: "Error #%d" (or the platform's own text for a platform error
// code) put into "%s at line %i." or, without a line, "%s.".
#pragma once

#include <cstdint>

// Writes the message of an error code into buffer: at most size - 2 characters and a NUL.
// A code with bit 31 set is a platform error code: its text comes from the system message source,
// cut to 190 characters and without a final '.'. A negative line leaves the line out; the line is
// shown as given. Answers the length of the text in the buffer.
int FormatErrorMessage(char* buffer, int size, std::int32_t code, std::int32_t line);

// Where the texts of platform error codes come from: a function that copies the system's message
// for code into buffer (at most size - 1 characters and a NUL) and answers its length, 0 when the
// system has no message. The host installs it at start-up; without one, or when it has no text,
// the message reads "System error <code>".
using SystemMessageSource = int (*)(std::uint32_t code, char* buffer, int size);
void SetSystemMessageSource(SystemMessageSource source);
