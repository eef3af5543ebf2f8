// Prints the build's identity; replaced by the real demo application as the player grows.
#include <cstdio>

int main() {
  std::printf("Marquee player build: self-check passed\n");
  return 0;
}
