// marquee-pack as a function: the command line in, an exit status out, the help text on 'out'
// and messages on 'err'.
//
//   marquee-pack MANIFEST -o OUTPUT [--player PLAYER]
//   marquee-pack --help
//
// Exit status: 0 written; 1 bad command line; 2 the manifest or the player is refused; 3 a file
// cannot be read or written. Nothing is left at OUTPUT (or at an external file's place) unless
// every file was written whole.
#pragma once

#include <ostream>
#include <string>
#include <vector>

int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
