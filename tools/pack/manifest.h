// What a manifest describes: the chunks of a container in file order, its modules, their banks
// and the elements of each bank, with every byte of content already read. Checks that need the
// container version in force (which fields exist) are made when the container is written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using PaletteBytes = std::array<std::uint8_t, 1024>;  // 256 entries of red, green, blue, flags

enum class ContainerForm { kMarker, kTrailer };

struct RawChunkSpec {
  int line = 0;
  std::uint16_t id = 0;
  std::uint16_t flags = 0;
  Bytes body;
};

struct ElementSpec {
  enum class Kind { kGap, kData, kImage };
  int line = 0;
  Kind kind = Kind::kData;
  std::string name;
  std::string folder;
  bool compress = true;
  // Data elements: the bytes; animation elements may carry their two u16 values.
  Bytes data;
  std::optional<std::array<std::uint16_t, 2>> anim_values;
  // Image elements.
  std::uint16_t hot_x = 0, hot_y = 0;
  std::int32_t palette_index = -1;
  std::uint16_t format = 0;  // 0xFFFF: 'data' is an image file
  std::uint16_t width = 0, height = 0, bpp = 0;
  std::uint32_t flags = 0;     // bit 0 is set by the writer when there is a mask
  Bytes pixels;                // raw images: rows padded to 32 bits
  std::optional<Bytes> mask;   // width x height bytes
  bool explicit_flags = false;
};

struct BankSpec {
  int line = 0;
  std::uint32_t type = 7;
  std::string name;
  std::optional<std::uint32_t> version;
  std::string external;        // file name stored in the bank chunk
  bool write_external = false; // the tool writes that file (else only the name is stored)
  std::vector<ElementSpec> elements;
  std::vector<PaletteBytes> palettes;  // image banks: the palette table
};

struct ModuleItem {
  enum class Kind { kBank, kRevision, kChunk };
  Kind kind = Kind::kBank;
  int line = 0;
  BankSpec bank;
  std::uint16_t revision = 0;
  RawChunkSpec chunk;
};

struct ModuleSpec {
  int line = 0;
  std::string name;
  bool config = false;
  std::string external;
  bool write_external = false;
  bool header = true;
  bool compress = true;
  std::uint32_t flags = 0;
  PaletteBytes palette{};
  std::optional<Bytes> init_text;
  std::uint32_t spare = 0;
  std::optional<Bytes> input_map;
  std::uint16_t input_a = 0, input_b = 0;
  std::uint32_t input_c = 0;
  std::uint16_t speed = 100;
  std::uint32_t colour = 0x00FFFFFF;
  std::uint16_t release = 1;
  std::uint16_t sound3d = 1;
  std::uint16_t spare16a = 1, spare16b = 1;
  std::vector<ModuleItem> items;
};

struct HeaderSpec {
  int line = 0;
  std::uint32_t capture = 0;
  std::uint32_t mode = 1;
  std::optional<std::uint32_t> stored_mode;
  std::uint32_t reserved = 0;
  std::optional<std::vector<std::string>> classes;  // absent: the default list
  bool compress = true;
};

struct TopItem {
  enum class Kind { kVersion, kHeader, kChunk, kModule };
  Kind kind = Kind::kVersion;
  int line = 0;
  std::uint32_t version = 0;
  HeaderSpec header;
  RawChunkSpec chunk;
  ModuleSpec module;
};

struct Manifest {
  ContainerForm form = ContainerForm::kMarker;
  bool end_chunk = true;
  std::vector<TopItem> items;
};

// Reads a manifest; file contents named with '@' are read relative to 'base_folder'.
// Throws PackError with the line of the first problem.
Manifest ParseManifest(const std::string& text, const std::string& base_folder);
