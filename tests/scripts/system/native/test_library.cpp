// A shared object for the SharedLibrary tests: each export answers something that shows which
// arguments arrived, in what order and as what.
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int add_two(int a, int b) { return a + 100 * b; }

__attribute__((visibility("default"))) int tenfold_double(double d) { return static_cast<int>(d * 10.0); }

__attribute__((visibility("default"))) int tenfold_float(float f) { return static_cast<int>(f * 10.0f); }

// The text's length times 1000 plus its leading number.
__attribute__((visibility("default"))) int text_info(const char* s) {
  if (s == nullptr) return -1;
  int number = 0;
  for (const char* p = s; *p >= '0' && *p <= '9'; ++p) number = number * 10 + (*p - '0');
  return static_cast<int>(std::strlen(s)) * 1000 + number;
}

// -1 for a null block; else its first byte, and the byte becomes 0x5A.
__attribute__((visibility("default"))) int binary_first(unsigned char* block) {
  if (block == nullptr) return -1;
  const int first = block[0];
  block[0] = 0x5A;
  return first;
}

__attribute__((visibility("default"))) int mixed(int i, double d, const char* s, float f) {
  return i + static_cast<int>(d * 10.0) * 10 + static_cast<int>(std::strlen(s)) * 1000 + static_cast<int>(f * 2.0f) * 10000;
}

__attribute__((visibility("default"))) int nine(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i;
}

__attribute__((visibility("default"))) int ten_mixed(int a, double b, int c, double d, int e, float f, int g, double h,
                                                    float i, int j) {
  return a + static_cast<int>(b) * 2 + c * 3 + static_cast<int>(d) * 4 + e * 5 + static_cast<int>(f) * 6 + g * 7 +
         static_cast<int>(h) * 8 + static_cast<int>(i) * 9 + j * 10;
}

__attribute__((visibility("default"))) int negative() { return -42; }

__attribute__((visibility("default"))) int count_arguments_first(int a) { return a; }
}
