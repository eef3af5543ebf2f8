// The one failure of marquee-pack: a message, and the manifest line it is about (0 for none).
#pragma once

#include <stdexcept>
#include <string>

class PackError : public std::runtime_error {
 public:
  PackError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};
