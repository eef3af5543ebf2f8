#include "system/file_scanner.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One chunk of the source and where it starts.
struct Chunk {
  explicit Chunk(CByteSource& from) : source(from) {}
  CByteSource& source;
  std::uint32_t start = 0;
  std::uint32_t size = 0;
  char bytes[SCAN_CHUNK] = {};

  void Load(std::uint32_t at) {
    start = at;
    size = source.ReadAt(at, bytes, SCAN_CHUNK);
  }
  // The byte at an absolute position, read apart when it lies past the chunk; -1 at the end.
  int ByteAt(std::uint32_t at) {
    if (at >= start && at - start < size) return static_cast<unsigned char>(bytes[at - start]);
    char c = 0;
    return source.ReadAt(at, &c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
  }
};

}  // namespace

std::string ScanLine(CByteSource& source, std::uint32_t& position) {
  std::string line;
  Chunk chunk(source);
  chunk.Load(position);
  while (chunk.size > 0) {
    for (std::uint32_t i = 0; i < chunk.size; ++i) {
      const char c = chunk.bytes[i];
      if (c != '\r' && c != '\n' && c != '\0') continue;
      line.append(chunk.bytes, i);
      std::uint32_t consumed = i + 1;
      // The partner is looked for in the file only when the chunk was full.
      int next = -1;
      if (i + 1 < chunk.size) {
        next = static_cast<unsigned char>(chunk.bytes[i + 1]);
      } else if (chunk.size == SCAN_CHUNK) {
        next = chunk.ByteAt(chunk.start + SCAN_CHUNK);
      }
      if (next == '\r' || next == '\n') ++consumed;
      position = chunk.start + consumed;
      return line;
    }
    line.append(chunk.bytes, chunk.size);
    position = chunk.start + chunk.size;
    chunk.Load(position);
  }
  return line;
}

std::optional<std::string> ScanField(CByteSource& source, std::uint32_t& position, const std::string& delimiters,
                                     unsigned flags) {
  Chunk chunk(source);
  chunk.Load(position);
  if (chunk.size == 0) return std::nullopt;
  std::uint32_t i = 0;
  if (flags & SCAN_SKIP_SPACES) {
    for (;;) {
      while (i < chunk.size && IsBlank(chunk.bytes[i])) ++i;
      if (i < chunk.size || chunk.size == 0) break;
      chunk.Load(chunk.start + chunk.size);
      i = 0;
    }
  }
  std::string field;
  std::uint32_t start = i;  // where the bytes of this chunk that join the field begin
  bool quoted = false;
  std::uint32_t end = chunk.start + i;  // the absolute position after what was consumed
  for (;;) {
    if (i >= chunk.size) {
      // The chunk ended inside the field: on with the next one, or the end of the data.
      field.append(chunk.bytes + start, chunk.size - start);
      end = chunk.start + chunk.size;
      if (chunk.size == 0) break;
      chunk.Load(end);
      i = start = 0;
      if (chunk.size == 0) break;
      continue;
    }
    const char c = chunk.bytes[i];
    const std::uint32_t here = chunk.start + i;
    if (quoted) {
      if (c == '"') {
        if (flags & SCAN_RETURN_QUOTES) {
          field.append(chunk.bytes + start, i + 1 - start);
          // One byte after the closing quote is taken too (where one is left).
          end = chunk.ByteAt(here + 1) >= 0 ? here + 2 : here + 1;
        } else {
          field.append(chunk.bytes + start, i - start);
          end = here + 1;
        }
        break;
      }
      if (IsLineEnd(c)) {
        field.append(chunk.bytes + start, i - start);
        end = here + 1;
        break;
      }
      if (c == '\0') {
        field.append(chunk.bytes + start, i - start);
        quoted = false;
        start = ++i;
        continue;
      }
      ++i;
      continue;
    }
    if (c == '\0') {
      field.append(chunk.bytes + start, i - start);
      end = here + 1;
      break;
    }
    if (c == '\r' || c == '\n') {
      field.append(chunk.bytes + start, i - start);
      const char partner = c == '\r' ? '\n' : '\r';
      end = chunk.ByteAt(here + 1) == static_cast<unsigned char>(partner) ? here + 2 : here + 1;
      break;
    }
    if (c == '"' && (flags & SCAN_HANDLE_QUOTES)) {
      // The field starts again at the quote: bytes of this chunk before it are dropped.
      quoted = true;
      start = (flags & SCAN_RETURN_QUOTES) ? i : i + 1;
      ++i;
      continue;
    }
    if (delimiters.find(c) != std::string::npos) {
      field.append(chunk.bytes + start, i - start);
      end = here + 1;
      break;
    }
    ++i;
  }
  position = end;
  if (flags & SCAN_SKIP_SPACES) {
    while (!field.empty() && IsBlank(field.back())) field.pop_back();
  }
  return field;
}
