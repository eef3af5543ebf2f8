// marquee-pack: writes an application container from a manifest, alone or behind a copy of the
// player. The manifest format is described in the README ("Packing an application").
#include <iostream>
#include <string>
#include <vector>

#include "tools/pack/pack_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunPack(args, std::cout, std::cerr);
}
