/*
 * Calls a function whose argument list is known only at run time: each argument is described to
 * libffi by a type and an address, and libffi places them as the default C convention asks.
 */
#include "platform/system/native_call.h"

#include <ffi.h>

namespace platform {

bool CallNativeFunction(win::FARPROC function, const std::vector<NativeArgument>& arguments, std::int32_t& result) {
  if (function == nullptr) return false;
  const std::size_t n = arguments.size();
  std::vector<ffi_type*> types(n);
  // Holds addresses into the caller's arguments, not copies, so the vector must stay unchanged
  // until ffi_call returns.
  std::vector<void*> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const NativeArgument& a = arguments[i];
    switch (a.kind) {
      case NativeArgument::Kind::kPointer:
        types[i] = &ffi_type_pointer;
        values[i] = const_cast<const void**>(&a.pointer);
        break;
      case NativeArgument::Kind::kDouble:
        types[i] = &ffi_type_double;
        values[i] = const_cast<double*>(&a.real);
        break;
      case NativeArgument::Kind::kFloat:
        types[i] = &ffi_type_float;
        values[i] = const_cast<float*>(&a.single);
        break;
      case NativeArgument::Kind::kInt32:
        types[i] = &ffi_type_sint32;
        values[i] = const_cast<std::int32_t*>(&a.integer);
        break;
    }
  }
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), &ffi_type_sint32, types.data()) != FFI_OK)
    return false;
  // Integer results come back widened to a full register.
  ffi_arg answer = 0;
  // libffi stores a full ffi_arg even for a 32-bit result, so a plain int32_t here could be
  // overrun.
  ffi_call(&cif, function, &answer, values.data());
  result = static_cast<std::int32_t>(answer);
  return true;
}

}  // namespace platform
