// The registry's store file and this process's copy of it. Reads bring the copy up to date when
// another process committed since (the header's generation and commit tag tell); a change takes
// the store's lock file, brings the copy up to date, applies itself and replaces the store
// durably before it reports success. Internal to platform/system.
#pragma once

#include <functional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/system/registry_tree.h"

namespace platform::registry {

// What a change did: the Windows code, and whether the tree changed (and must be written).
struct ChangeResult {
  win::DWORD error = 0;
  bool changed = false;
};

// Runs 'read' over the current tree under the process's registry lock; answers the store's
// error, else what 'read' answers.
win::DWORD ReadStore(const std::function<win::DWORD(const Tree&)>& read);

// Runs 'change' over the current tree under the process's and the store's lock and commits the
// tree when it changed; the change's error, the store's, or 0 once the new store is on disk.
win::DWORD ChangeStore(const std::function<ChangeResult(Tree&)>& change);

// The host path of the store file.
win::DWORD StorePath(std::string& host);

}  // namespace platform::registry
