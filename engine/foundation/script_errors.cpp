/*
 * Turns a script error number into its name or its line of English, by expanding the shared error
 * list into one switch per function.
 */
#include "engine/foundation/script_errors.h"

namespace ScriptError {

const char* NameOf(std::int32_t code) {
  switch (code) {
#define MARQUEE_SCRIPT_ERROR_NAME(number, name, meaning) \
  case number:                                           \
    return #name;
    // A number listed twice makes two equal case labels, so the build stops instead of one error
    // hiding another.
    MARQUEE_SCRIPT_ERRORS(MARQUEE_SCRIPT_ERROR_NAME)
#undef MARQUEE_SCRIPT_ERROR_NAME
    default:
      return nullptr;
  }
}

const char* MeaningOf(std::int32_t code) {
  switch (code) {
#define MARQUEE_SCRIPT_ERROR_MEANING(number, name, meaning) \
  case number:                                              \
    return meaning;
    MARQUEE_SCRIPT_ERRORS(MARQUEE_SCRIPT_ERROR_MEANING)
#undef MARQUEE_SCRIPT_ERROR_MEANING
    default:
      return nullptr;
  }
}

}  // namespace ScriptError
