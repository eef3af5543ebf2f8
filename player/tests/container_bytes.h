// Hand-made container bytes for the reader's tests: chunks, packed blocks, module headers, bank
// records with element tables, raw image bodies. Written from the file layout alone, so the
// tests do not share code with the reader or with the packing tool.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/file_handles.h"

namespace container_bytes {

using Bytes = std::string;

inline constexpr std::uint32_t kV0 = 0x44550000;
inline constexpr std::uint32_t kBankV1 = 0x16740001;
inline constexpr std::uint32_t kBankV2 = 0x16740002;

inline Bytes U16(std::uint32_t v) { return Bytes{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline Bytes U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
inline Bytes Counted(const Bytes& text) { return U16(static_cast<std::uint32_t>(text.size())) + text; }
inline Bytes Chunk(std::uint32_t id, const Bytes& body) {
  return U16(id) + U16(0) + U32(static_cast<std::uint32_t>(body.size())) + body;
}
inline Bytes End() { return Chunk(0x7F7F, ""); }

inline Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// u32 length, u32 stored size, data (zlib when compressed).
inline Bytes Packed(const Bytes& data, bool compressed = true) {
  if (!compressed || data.empty()) return U32(static_cast<std::uint32_t>(data.size())) + U32(0) + data;
  const Bytes z = Deflate(data);
  return U32(static_cast<std::uint32_t>(data.size())) + U32(static_cast<std::uint32_t>(z.size())) + z;
}

// u32 stored size, then the bytes (image pixel and mask blocks).
inline Bytes Stored(const Bytes& data, bool compressed) {
  if (!compressed) return U32(0) + data;
  const Bytes z = Deflate(data);
  return U32(static_cast<std::uint32_t>(z.size())) + z;
}

struct Settings {
  std::uint32_t flags = 0;
  std::uint32_t speed = 100;
  std::uint32_t color = 0x00FFFFFF;
  std::uint32_t release = 1;
  std::uint32_t sound3d = 1;
  Bytes palette = Bytes(1024, '\0');
};

// The module header chunk's body for the version.
inline Bytes ModuleHeader(const Bytes& name, std::uint32_t version, const Bytes& initial = "",
                          const Settings& s = Settings()) {
  const bool old = version < kV0 + 4;
  Bytes h = Counted(name) + U32(s.flags) + s.palette;
  if (old) h += Counted(initial);
  h += U32(0);
  if (old) h += U16(0) + U16(0) + U32(0) + U32(0);
  h += U16(s.speed);
  if (old) h += U16(0);
  h += U32(s.color) + U16(s.release) + U16(s.sound3d) + U16(1);
  if (version >= kV0) h += U16(1);
  return h;
}

struct Element {
  Bytes name;
  Bytes folder;
  Bytes body;  // what follows the header (for data elements: Packed(...))
  bool gap = false;
  Bytes extraHeader;  // animation values
};

inline Element Data(const Bytes& name, const Bytes& data, bool compressed = true, const Bytes& folder = "") {
  return Element{name, folder, Packed(data, compressed), false, ""};
}
inline Element Gap() { return Element{"", "", "", true, ""}; }

// A bank record; withVersion false for modules before 0x44550002. extra: the image bank's field
// (palette table offset) or "" for the other kinds; tail: bytes after the elements.
inline Bytes BankRecord(std::uint32_t type, const Bytes& name, const std::vector<Element>& elements,
                        bool withVersion = true, std::uint32_t version = kBankV2, const Bytes& extra = "",
                        const Bytes& tail = "") {
  Bytes head = U32(type) + Counted(name);
  if (withVersion) head += U32(version);
  head += extra;
  const std::size_t fixed = head.size() + 4 + 4 * elements.size();
  Bytes bodies;
  Bytes table;
  for (const Element& e : elements) {
    if (e.gap) {
      table += U32(0);
      continue;
    }
    table += U32(static_cast<std::uint32_t>(fixed + bodies.size()));
    bodies += Counted(e.name) + Counted(e.folder) + e.extraHeader + e.body;
  }
  return head + U32(static_cast<std::uint32_t>(elements.size())) + table + bodies + tail;
}

// Image bank record with an optional palette table after the elements.
inline Bytes ImageBankRecord(const Bytes& name, const std::vector<Element>& elements,
                             const std::vector<Bytes>& palettes = {}, std::uint32_t version = kBankV2) {
  if (palettes.empty()) return BankRecord(1, name, elements, true, version, U32(0));
  // The offset is relative to the field, which lies after type, name and version.
  const Bytes probe = BankRecord(1, name, elements, true, version, U32(0));
  const std::size_t field = 4 + 2 + name.size() + 4;
  Bytes table = U32(static_cast<std::uint32_t>(palettes.size()));
  for (const Bytes& p : palettes) table += p;
  return BankRecord(1, name, elements, true, version, U32(static_cast<std::uint32_t>(probe.size() - field)), table);
}

inline Bytes BankChunk(const Bytes& record) { return Chunk(0x1100, Counted("") + record); }
inline Bytes ExternalBankChunk(const Bytes& file) { return Chunk(0x1100, Counted(file)); }

// A raw image element's body: rows padded to 32 bits, optional mask.
inline Bytes RawImage(int width, int height, int bpp, const Bytes& pixels, const Bytes* mask = nullptr,
                      std::int32_t paletteIndex = -1, bool compressed = true, std::uint32_t bankVersion = kBankV2) {
  Bytes b = U16(3) + U16(4) + U32(static_cast<std::uint32_t>(paletteIndex)) + U16(0) + U16(width) + U16(height) +
            U16(bpp);
  if (bankVersion >= kBankV2) b += U32(mask != nullptr ? 1 : 0);
  b += Stored(pixels, compressed);
  if (mask != nullptr) b += Stored(*mask, compressed);
  return b;
}

inline std::size_t RowBytes(int width, int bpp) {
  const int bits = bpp == 15 ? 16 : bpp;
  return static_cast<std::size_t>((width * bits + 31) / 32) * 4;
}

// A top-level module chunk (0x1200, or 0x1800 for a configuration module) with inline chunks.
inline Bytes ModuleChunk(const Bytes& chunks, bool configuration = false) {
  return Chunk(configuration ? 0x1800 : 0x1200, Counted("") + chunks + End());
}

inline Bytes Header(std::uint32_t version, std::uint32_t mode = 1, const std::vector<Bytes>& classes = {}) {
  Bytes h = U32(0);
  if (version > kV0) h += U32(mode);
  if (version >= kV0 + 3) h += U32(0);
  if (version >= kV0 + 6) {
    Bytes list = U32(static_cast<std::uint32_t>(classes.size()));
    for (const Bytes& c : classes) list += c + Bytes(1, '\0');
    h += Packed(list);
  }
  return Chunk(0x1300, h);
}

inline Bytes VersionChunk(std::uint32_t version) { return Chunk(0x1400, U32(version)); }

// A one-module container of the version with the module's chunks.
inline Bytes Simple(std::uint32_t version, const Bytes& moduleChunks, std::uint32_t mode = 1) {
  return VersionChunk(version) + Header(version, version >= kV0 + 5 ? mode : 0) + ModuleChunk(moduleChunks) + End();
}

inline bool WriteFile(const std::string& name, const Bytes& bytes) {
  FileHandle file = CreateFileHandle(name.c_str());
  if (file == win::INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == RESULT_OK;
  CloseFileHandle(file);
  return ok;
}

}  // namespace container_bytes
