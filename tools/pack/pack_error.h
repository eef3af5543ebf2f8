// The one failure of marquee-pack: a message, the manifest line it is about (0 for none) and
// the exit status it ends the tool with: 2 for a manifest or player that is refused, 3 for a file
// that cannot be read or written.
#pragma once

#include <stdexcept>
#include <string>

inline constexpr int kPackRefused = 2;
inline constexpr int kPackFileProblem = 3;

class PackError : public std::runtime_error {
 public:
  PackError(int line, const std::string& message, int status = kPackRefused)
      : std::runtime_error(message), line_(line), status_(status) {}
  int Line() const { return line_; }
  int Status() const { return status_; }

 private:
  int line_;
  int status_;
};
