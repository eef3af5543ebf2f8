// Calling a function of a shared object with arguments built at run time: pointers, doubles,
// floats and 32-bit integers in the platform's C calling convention, the result a signed 32-bit
// integer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system/module.h"

namespace platform {

struct NativeArgument {
  enum class Kind { kPointer, kDouble, kFloat, kInt32 };
  Kind kind = Kind::kInt32;
  const void* pointer = nullptr;
  double real = 0;
  float single = 0;
  std::int32_t integer = 0;
};

// Calls the function with the arguments in order. False when the call cannot be prepared (the
// function is null or the arguments cannot be described); result is then untouched.
bool CallNativeFunction(win::FARPROC function, const std::vector<NativeArgument>& arguments, std::int32_t& result);

}  // namespace platform
