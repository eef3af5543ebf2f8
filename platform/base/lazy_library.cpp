/*
 * Opens the set's files in order, then has the binder resolve the calls through Symbol; a failure
 * at either stage closes whatever was opened.
 */
#include "platform/base/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

bool LazyLibrarySet::LoadAll() {
  if (files_.size() > kMaxFiles) return false;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const char* chosen = files_[i].setting != nullptr ? std::getenv(files_[i].setting) : nullptr;
    // A variable set to an empty string counts as unset.
    const char* name = chosen != nullptr && *chosen != '\0' ? chosen : files_[i].soname;
    handles_[i] = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handles_[i] == nullptr) {
      const char* reason = dlerror();
      std::fprintf(stderr, "marquee: %s could not be loaded: %s\n", name, reason != nullptr ? reason : "unknown error");
      CloseAll();
      return false;
    }
  }
  if (binder_(*this)) return true;
  std::fprintf(stderr, "marquee: %s could not be loaded: %s is missing\n", files_.empty() ? "" : files_[0].soname,
               missing_ != nullptr ? missing_ : "a function");
  CloseAll();
  return false;
}

void LazyLibrarySet::CloseAll() {
  // Closes in reverse load order. The test comes before the decrement, so two files give i = 1,
  // then 0, and an empty set skips the loop. Entries after a failed dlopen are still null.
  for (std::size_t i = files_.size(); i-- > 0;) {
    if (handles_[i] != nullptr) dlclose(handles_[i]);
    handles_[i] = nullptr;
  }
}

void* LazyLibrarySet::Symbol(std::size_t file, const char* name) {
  if (file >= files_.size() || handles_[file] == nullptr) return nullptr;
  return dlsym(handles_[file], name);
}

}  // namespace platform
