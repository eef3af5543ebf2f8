// The error numbers that compiling a program can raise.
#pragma once

#include <cstdint>

enum CompileErrorCode : std::int32_t {
  kErrEndInBlock = 3,         // the end of the text inside an open "{" block
  kErrFunctionBrace = 4,      // a Function header not followed by "{"
  kErrSemicolon = 6,          // ";" expected
  kErrTooMany = 13,           // a 16th parameter or argument, an 11th index
  kErrNoMemory = 15,          // a stream, the pool or the source list cannot grow; limits of a source
  kErrSyntax = 16,            // every other syntax error
  kErrSourceFile = 17,        // a source file cannot be opened
  kErrBadNew = 30,            // New not followed by a class name or a name with "("
  kErrFunctionName = 40,      // Function not followed by a name on its line
  kErrCompilerFailure = 44,   // unexpected failure inside the tokenizer or the parser
};
