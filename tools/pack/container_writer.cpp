/*
 * Turns a manifest into the bytes of a container. Writer::Run appends the items in manifest order
 * to one buffer, and each chunk has its size filled in once its body is written. The last version
 * item decides which fields the later headers and modules store, so it must stand before them.
 * Modules and banks with an external name can go into buffers of their own, returned beside the
 * container. A request that the version in force cannot store ends in a PackError carrying the
 * manifest line.
 */
#include "tools/pack/container_writer.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "tools/pack/byte_buffer.h"
#include "tools/pack/class_names.h"
#include "tools/pack/deflate_block.h"
#include "tools/pack/pack_error.h"

namespace {

constexpr std::uint16_t kChunkVersion = 0x1400;
constexpr std::uint16_t kChunkHeader = 0x1300;
constexpr std::uint16_t kChunkModule = 0x1200;
constexpr std::uint16_t kChunkConfigModule = 0x1800;
constexpr std::uint16_t kChunkModuleHeader = 0x1000;
constexpr std::uint16_t kChunkBank = 0x1100;
constexpr std::uint16_t kChunkInitText = 0x1500;
constexpr std::uint16_t kChunkInputMap = 0x1600;
constexpr std::uint16_t kChunkEnd = 0x7F7F;

constexpr std::uint32_t kVersion0 = 0x44550000;
constexpr std::uint32_t kBankVersion1 = 0x16740001;
constexpr std::uint32_t kBankVersion2 = 0x16740002;

std::string Hex(std::uint32_t v) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
  return s;
}

std::uint32_t Size32(std::size_t size, int line, const std::string& what) {
  // Size fields are 32 bits wide, so a larger size throws here instead of being cut off by the
  // cast.
  if (size > std::numeric_limits<std::uint32_t>::max()) throw PackError(line, what + " is larger than 4 GB");
  return static_cast<std::uint32_t>(size);
}

// A chunk: 8-byte header whose size is filled in when the body is complete.
class Chunk {
 public:
  Chunk(ByteBuffer& out, std::uint16_t id, std::uint16_t flags = 0) : out_(out) {
    out_.U16(id);
    out_.U16(flags);
    // Kept as an offset, not a pointer, because the buffer may move as it grows. The size stays 0
    // until End is called; no destructor does it.
    size_at_ = out_.Size();
    out_.U32(0);
  }
  // Counts the body alone. For a chunk at offset 0 with one u32 in it, size_at_ is 4 and the
  // buffer holds 12 bytes, so 12 - 4 - 4 gives 4.
  void End(int line) { out_.PatchU32(size_at_, Size32(out_.Size() - size_at_ - 4, line, "a chunk")); }

 private:
  ByteBuffer& out_;
  std::size_t size_at_;
};

void EndChunk(ByteBuffer& out) {
  out.U16(kChunkEnd);
  out.U16(0);
  out.U32(0);
}

void RawChunk(ByteBuffer& out, const RawChunkSpec& spec) {
  Chunk chunk(out, spec.id, spec.flags);
  out.Bytes(spec.body);
  chunk.End(spec.line);
}

// u32 stored size (0 = plain), then the bytes; the length is known to the reader.
void SizedBlock(ByteBuffer& out, const Bytes& plain, bool compress, int line) {
  // An empty block goes out plain, whatever 'compress' says. A packed block is kept even when it
  // is no shorter.
  if (compress && !plain.empty()) {
    Bytes packed = DeflateBlock(plain);
    out.U32(Size32(packed.size(), line, "a block"));
    out.Bytes(packed);
  } else {
    out.U32(0);
    out.Bytes(plain);
  }
}

// u32 length, u32 stored size (0 = plain), then the bytes.
void PackedBlock(ByteBuffer& out, const Bytes& plain, bool compress, int line) {
  out.U32(Size32(plain.size(), line, "a block"));
  SizedBlock(out, plain, compress, line);
}

class Writer {
 public:
  PackedContainer Run(const Manifest& manifest) {
    ByteBuffer out;
    for (const TopItem& item : manifest.items) {
      switch (item.kind) {
        case TopItem::Kind::kVersion: {
          Chunk chunk(out, kChunkVersion);
          out.U32(item.version);
          chunk.End(item.line);
          // From here on this version governs the items that follow, until another version item
          // replaces it.
          version_ = item.version;
          break;
        }
        case TopItem::Kind::kHeader:
          Header(out, item.header);
          break;
        case TopItem::Kind::kChunk:
          RawChunk(out, item.chunk);
          break;
        case TopItem::Kind::kModule:
          Module(out, item.module);
          break;
      }
    }
    if (manifest.end_chunk) EndChunk(out);
    result_.container = out.Take();
    Size32(result_.container.size(), 0, "the container");
    return std::move(result_);
  }

 private:
  void Header(ByteBuffer& out, const HeaderSpec& h) {
    Chunk chunk(out, kChunkHeader);
    out.U32(h.capture);
    if (version_ > kVersion0) {
      std::uint32_t stored;
      if (h.stored_mode) {
        // An explicit stored mode goes out as given, past the translation below.
        stored = *h.stored_mode;
      } else if (version_ >= kVersion0 + 5) {
        stored = h.mode;
      } else if (h.mode == 4) {
        throw PackError(h.line, "mode 4 is stored from container version 0x44550005");
      } else {
        // Versions 0x44550001 to 0x44550004 keep only two values: mode 1 becomes 0 and the others
        // become 1. At 0x44550003, mode 2 is thus stored as 1; mode 4 has been refused above.
        stored = h.mode == 1 ? 0 : 1;
      }
      out.U32(stored);
    } else if (h.mode != 1 || h.stored_mode) {
      // Without a field for it, only mode 1 can be left unsaid; another would be lost, so it is an
      // error.
      throw PackError(h.line, "the mode is stored from container version 0x44550001");
    }
    if (version_ >= kVersion0 + 3) {
      out.U32(h.reserved);
    } else if (h.reserved != 0) {
      throw PackError(h.line, "the reserved value is stored from container version 0x44550003");
    }
    if (version_ >= kVersion0 + 6) {
      const std::vector<std::string>& names = h.classes ? *h.classes : DefaultClassNames();
      // Built apart because its full length must be written before it. The names "Ab" and "C" give
      // 4 + 3 + 2 = 9 bytes: the count, then each name with its closing zero.
      ByteBuffer list;
      list.U32(static_cast<std::uint32_t>(names.size()));
      for (const std::string& name : names) {
        list.Bytes(name);
        list.U8(0);
      }
      PackedBlock(out, list.Data(), h.compress, h.line);
    } else if (h.classes) {
      throw PackError(h.line, "the class list is stored from container version 0x44550006");
    }
    chunk.End(h.line);
  }

  void Module(ByteBuffer& out, const ModuleSpec& m) {
    Chunk chunk(out, m.config ? kChunkConfigModule : kChunkModule);
    out.Text16(m.external);
    // An empty external name means the module's chunks follow right here. Otherwise this chunk
    // holds just the name, and the chunks go to a separate file, or nowhere when write_external is
    // off.
    if (m.external.empty()) {
      ModuleChunks(out, m);
    } else if (m.write_external) {
      ByteBuffer file;
      ModuleChunks(file, m);
      result_.external_files.push_back({m.line, m.external, file.Take()});
    }
    chunk.End(m.line);
  }

  void ModuleChunks(ByteBuffer& out, const ModuleSpec& m) {
    // A local copy, so a revision item changes the version for the later banks of this module and
    // not for other modules.
    std::uint32_t version = version_;
    // Settled once, before the items are read, so a revision further down does not alter the
    // header's layout.
    const bool old_layout = version < kVersion0 + 4;  // texts inside the header
    if (m.header) {
      Chunk chunk(out, kChunkModuleHeader);
      out.Text16(m.name);
      out.U32(m.flags);
      out.Bytes(Bytes(m.palette.begin(), m.palette.end()));
      if (old_layout) {
        const Bytes text = m.init_text ? *m.init_text : Bytes();
        // The old header stores the text's length in 16 bits.
        if (text.size() > 0xFFFF) {
          throw PackError(m.line, "before container version 0x44550004 the initial text holds at most 65535 bytes");
        }
        out.U16(static_cast<std::uint16_t>(text.size()));
        out.Bytes(text);
      }
      out.U32(m.spare);
      if (old_layout) {
        out.U16(m.input_a);
        out.U16(m.input_b);
        out.U32(m.input_c);
        const Bytes map = m.input_map ? *m.input_map : Bytes();
        out.U32(Size32(map.size(), m.line, "the input map"));
        out.Bytes(map);
      }
      out.U16(m.speed);
      if (old_layout) out.U16(0);
      out.U32(m.colour);
      out.U16(m.release);
      out.U16(m.sound3d);
      out.U16(m.spare16a);
      if (version >= kVersion0) out.U16(m.spare16b);
      chunk.End(m.line);
    }
    // The old layout has already put the text into the header, so it gets its own chunk only in
    // the new layout or when no header was written. The input map below follows the same rule.
    if (m.init_text && (!old_layout || !m.header)) {
      Chunk chunk(out, kChunkInitText);
      PackedBlock(out, *m.init_text, m.compress, m.line);
      chunk.End(m.line);
    }
    if (m.input_map && (!old_layout || !m.header)) {
      Chunk chunk(out, kChunkInputMap);
      out.U16(m.input_a);
      out.U16(m.input_b);
      out.U32(m.input_c);
      PackedBlock(out, *m.input_map, m.compress, m.line);
      chunk.End(m.line);
    }
    for (const ModuleItem& item : m.items) {
      switch (item.kind) {
        case ModuleItem::Kind::kRevision: {
          Chunk chunk(out, kChunkVersion);
          out.U16(item.revision);
          chunk.End(item.line);
          // Replaces the low half only: 0x44550006 with revision 1 becomes 0x44550001, after which
          // banks are written without a version field.
          version = (version & 0xFFFF0000u) | item.revision;
          break;
        }
        case ModuleItem::Kind::kChunk:
          RawChunk(out, item.chunk);
          break;
        case ModuleItem::Kind::kBank: {
          const BankSpec& bank = item.bank;
          Chunk chunk(out, kChunkBank);
          out.Text16(bank.external);
          if (bank.external.empty()) {
            BankRecord(out, bank, version);
          } else if (bank.write_external) {
            ByteBuffer file;
            // The record starts at offset 0 of its own buffer, and as its offsets do not count
            // from the container, the same code serves both places.
            BankRecord(file, bank, version);
            result_.external_files.push_back({bank.line, bank.external, file.Take()});
          }
          chunk.End(item.line);
          break;
        }
      }
    }
    EndChunk(out);
  }

  // The bank record; its base is where it starts in 'out', and every offset in it is relative.
  void BankRecord(ByteBuffer& out, const BankSpec& bank, std::uint32_t module_version) {
    const std::size_t base = out.Size();
    out.U32(bank.type);
    out.Text16(bank.name);
    // Without a stored version the bank counts as version 1, which rules out animation values,
    // image flags and masks further down.
    std::uint32_t bank_version = kBankVersion1;
    if (module_version >= kVersion0 + 2) {
      bank_version = bank.version ? *bank.version : kBankVersion2;
      out.U32(bank_version);
    } else if (bank.version) {
      throw PackError(bank.line, "a bank version is stored from container version 0x44550002 (this module has " +
                                     Hex(module_version) + ")");
    }
    std::size_t palette_field = 0;
    if (bank.type == 1) {
      palette_field = out.Size();
      // Holds the place of the palette offset, and stays 0 when the bank has no palettes.
      out.U32(0);
    }
    out.U32(static_cast<std::uint32_t>(bank.elements.size()));
    const std::size_t table = out.Size();
    // One zero for each element, gaps included, is reserved first because the offsets are known
    // only as the elements are written.
    for (std::size_t i = 0; i < bank.elements.size(); ++i) out.U32(0);
    for (std::size_t i = 0; i < bank.elements.size(); ++i) {
      const ElementSpec& e = bank.elements[i];
      // A gap keeps its 0 in the table. No real element can have that offset, since the bank type
      // stands there.
      if (e.kind == ElementSpec::Kind::kGap) continue;
      // With the bank at 100 and the element at 160, the entry is 60.
      out.PatchU32(table + 4 * i, Size32(out.Size() - base, e.line, "the bank"));
      out.Text16(e.name);
      out.Text16(e.folder);
      if (bank.type == 2 && bank_version >= kBankVersion2) {
        out.U16(e.anim_values ? (*e.anim_values)[0] : 0);
        out.U16(e.anim_values ? (*e.anim_values)[1] : 0);
      } else if (e.anim_values) {
        throw PackError(e.line, "animation values are stored from bank version 0x16740002");
      }
      if (e.kind == ElementSpec::Kind::kImage) {
        Image(out, e, bank_version);
      } else {
        out.U32(Size32(e.data.size(), e.line, "the element"));
        if (e.compress && !e.data.empty()) {
          Bytes packed = DeflateBlock(e.data);
          out.U32(Size32(packed.size(), e.line, "the element"));
          out.Bytes(packed);
        } else {
          out.U32(0);
          out.Bytes(e.data);
        }
      }
    }
    if (!bank.palettes.empty()) {
      // This offset counts from the palette field itself, not from the start of the bank: a field
      // at 10 and palettes at 110 give 100.
      out.PatchU32(palette_field, Size32(out.Size() - palette_field, bank.line, "the bank"));
      out.U32(static_cast<std::uint32_t>(bank.palettes.size()));
      for (const PaletteBytes& p : bank.palettes) out.Bytes(Bytes(p.begin(), p.end()));
    }
  }

  void Image(ByteBuffer& out, const ElementSpec& e, std::uint32_t bank_version) {
    out.U16(e.hot_x);
    out.U16(e.hot_y);
    out.U32(static_cast<std::uint32_t>(e.palette_index));
    out.U16(e.format);
    out.U16(e.width);
    out.U16(e.height);
    out.U16(e.bpp);
    // Bit 0 is set whenever a mask is present, even if the given flags lack it: flags 4 with a
    // mask become 5.
    std::uint32_t flags = (e.explicit_flags ? e.flags : 0) | (e.mask ? 1u : 0u);
    if (bank_version >= kBankVersion2) {
      out.U32(flags);
    } else if (e.mask || e.explicit_flags) {
      throw PackError(e.line, "image flags and masks are stored from bank version 0x16740002");
    }
    if (e.format == 0xFFFF) {
      // For this format the data goes out as it is, with no size field before it.
      out.Bytes(e.data);
      return;
    }
    // Only the packed size is written, not the plain length, unlike the other elements.
    SizedBlock(out, e.pixels, e.compress, e.line);
    if (e.mask) SizedBlock(out, *e.mask, e.compress, e.line);
  }

  // Stays 0 until a version item is met, so items before it get the oldest layout.
  std::uint32_t version_ = 0;  // the version of the last version chunk
  PackedContainer result_;
};

}  // namespace

// A fresh Writer for each call keeps the version and the external files of one manifest out of the
// next.
PackedContainer WriteContainer(const Manifest& manifest) { return Writer().Run(manifest); }
