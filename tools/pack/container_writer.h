// Turns a manifest into the bytes of a container and of the external module and bank files it
// names. The container holds no absolute positions, so it may start anywhere in a file.
#pragma once

#include <string>
#include <vector>

#include "tools/pack/manifest.h"

struct ExternalFile {
  int line = 0;
  std::string name;  // as stored in the container
  Bytes bytes;
};

struct PackedContainer {
  Bytes container;
  std::vector<ExternalFile> external_files;
};

// Throws PackError (with the manifest line) when the manifest asks for something that the
// container version in force cannot hold.
PackedContainer WriteContainer(const Manifest& manifest);
