// The line and field scanner of the File class over any source of bytes read in chunks of 255
// bytes from a position (the File object's file, or memory for the tests and fuzzers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CByteSource {
 public:
  virtual ~CByteSource() = default;
  // Up to n bytes from the position; the count (0 at the end, also for a failed read).
  virtual std::uint32_t ReadAt(std::uint32_t position, char* buffer, std::uint32_t n) = 0;
};

inline constexpr std::uint32_t SCAN_CHUNK = 255;

// Read flags.
inline constexpr unsigned SCAN_SKIP_SPACES = 1;
inline constexpr unsigned SCAN_HANDLE_QUOTES = 2;
inline constexpr unsigned SCAN_RETURN_QUOTES = 4;

// The line at the position, up to the first CR, LF or NUL; the byte after the terminator is
// its partner when it is a CR or LF (so CR LF, LF CR, CR CR and LF LF each end one line). The
// position moves past what was consumed; at the end of the data the line is what was left.
std::string ScanLine(CByteSource& source, std::uint32_t& position);

// The field at the position, ended by NUL, CR (with an LF after it), LF (with a CR after it) or
// a byte of the delimiter set, with the quote handling that the flags ask for. Nothing when no
// byte at all is left at the position (the position then stays).
std::optional<std::string> ScanField(CByteSource& source, std::uint32_t& position, const std::string& delimiters,
                                     unsigned flags);
