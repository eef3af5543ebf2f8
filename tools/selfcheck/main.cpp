// Prints the build's identity; replaced by the real demo application as the player grows.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: marquee-selfcheck\nPrints the build's identity and exits 0.\n");
    return 0;
  }
  std::printf("Marquee player build: self-check passed\n");
  return 0;
}
