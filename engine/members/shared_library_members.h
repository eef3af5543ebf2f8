// The member ids of SharedLibrary, shared by its member table (shared_library_members.cpp) and the class
// (system/shared_library_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class SharedLibraryMember : std::int32_t {
  Load = 1,
  Unload = 2,
  CallFunction = 3,
  IsLoaded = 4,
};
