/*
 * Turns manifest text into a Manifest by reading one statement at a time, in order. The lexer
 * splits the text into statements, Args hands out the words and keys of one statement and converts
 * their values, and Parser stores the results. Order carries meaning: a module line opens a
 * module, a bank line opens a bank inside it, and later lines attach to whichever is open.
 * Compression defaults pass down the same way, from the manifest to the module, the bank and the
 * element. A problem in a statement is thrown as a PackError with its line, so no partly filled
 * Manifest is returned.
 */
#include "tools/pack/manifest.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>

#include "tools/common/host_files.h"
#include "tools/pack/image_source.h"
#include "tools/pack/manifest_lexer.h"
#include "tools/pack/pack_error.h"

namespace {

// Counted in bytes, not characters. The message in Name spells the number out, so both have to
// change together.
constexpr std::size_t kMaxNameLength = 259;

using Kind = ManifestValue::Kind;

// Gives -1 for a character that is no digit. Number uses this for decimal too and compares the
// result with its base, so 'a' yields 10 and is refused in base 10.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The words and keys of one statement; every one must be used, or the statement is refused.
class Args {
 public:
  // Words without a key keep their order in positional_, while keys map to their place in the
  // statement. Both store token indices, which lets used_ record either kind in one list.
  Args(const ManifestStatement& statement, const std::string& base) : s_(statement), base_(base) {
    for (std::size_t i = 0; i < s_.tokens.size(); ++i) {
      const ManifestToken& t = s_.tokens[i];
      if (t.key.empty()) {
        positional_.push_back(i);
      } else if (!keys_.emplace(t.key, i).second) {
        Fail("the key " + t.key + " is given twice");
      }
    }
  }

  int Line() const { return s_.line; }
  // Because this always throws, callers can test an optional, call Fail when it is empty, and
  // dereference it on the next line.
  [[noreturn]] void Fail(const std::string& message) const { throw PackError(s_.line, message); }

  std::size_t PositionalCount() const { return positional_.size(); }
  // Asking for a word marks it as used, even if the caller then ignores it. A word that nobody
  // asks for is left for Finish to refuse.
  std::optional<ManifestValue> Positional(std::size_t index) {
    if (index >= positional_.size()) return std::nullopt;
    used_.push_back(positional_[index]);
    return s_.tokens[positional_[index]].value;
  }
  std::optional<ManifestValue> Take(const std::string& key) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return std::nullopt;
    used_.push_back(it->second);
    return s_.tokens[it->second].value;
  }
  // Does not mark the key as used, so a key that is only tested here still has to be taken or
  // Finish refuses the statement.
  bool Has(const std::string& key) const { return keys_.count(key) != 0; }
  // The keys given that no one took yet.
  std::vector<std::string> Untaken() const {
    std::vector<std::string> keys;
    for (const auto& [key, index] : keys_) {
      if (std::find(used_.begin(), used_.end(), index) == used_.end()) keys.push_back(key);
    }
    return keys;
  }

  // Refuses words and keys that no one took.
  void Finish() const {
    for (std::size_t i = 0; i < s_.tokens.size(); ++i) {
      bool used = false;
      for (std::size_t u : used_) used = used || u == i;
      if (used) continue;
      const ManifestToken& t = s_.tokens[i];
      if (t.key.empty()) Fail("unexpected word '" + t.value.text + "' after " + s_.keyword);
      Fail("unknown key " + t.key + " for " + s_.keyword);
    }
  }

  // Values.
  std::string Text(const ManifestValue& v, const std::string& what) const {
    if (v.kind == Kind::kWord || v.kind == Kind::kQuoted) return v.text;
    Fail(what + " must be a word or a quoted text");
  }
  std::string Name(const ManifestValue& v, const std::string& what) const {
    std::string name = Text(v, what);
    if (name.size() > kMaxNameLength) Fail(what + " is longer than 259 bytes");
    return name;
  }
  // The sign is removed before the 0x prefix is looked for, so -0x10 reads as -16. A bare 0x is
  // too short to count as a prefix and fails at the x. The limits min and max are inclusive and
  // apply to the signed result.
  std::int64_t Number(const ManifestValue& v, const std::string& what, std::int64_t min, std::int64_t max) const {
    if (v.kind != Kind::kWord) Fail(what + " must be a number");
    std::string_view s = v.text;
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
    if (s.empty()) Fail(what + " must be a number, not '" + v.text + "'");
    std::int64_t value = 0;
    for (char c : s) {
      int d = HexDigit(c);
      if (d < 0 || d >= base) Fail(what + " must be a number, not '" + v.text + "'");
      value = value * base + d;
      // Checked after each digit so that value cannot overflow 64 bits, however long the word is.
      // It limits the size before the sign is applied; the caller's narrower range is tested after
      // the loop.
      if (value > 0xFFFFFFFFLL) Fail(what + " is out of range");
    }
    if (negative) value = -value;
    if (value < min || value > max) {
      Fail(what + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
    }
    return value;
  }
  // Splits at commas and passes each part to Number with the same range. An empty part, as in 1,,2
  // or after a trailing comma, is refused there, and the number of parts is compared with count at
  // the end.
  std::vector<std::int64_t> Numbers(const ManifestValue& v, const std::string& what, std::size_t count,
                                    std::int64_t min, std::int64_t max) const {
    if (v.kind != Kind::kWord) Fail(what + " must be " + std::to_string(count) + " numbers joined by commas");
    std::vector<std::int64_t> out;
    std::string_view rest = v.text;
    while (true) {
      std::size_t comma = rest.find(',');
      ManifestValue part{Kind::kWord, std::string(rest.substr(0, comma))};
      out.push_back(Number(part, what, min, max));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (out.size() != count) Fail(what + " must be " + std::to_string(count) + " numbers joined by commas");
    return out;
  }
  bool YesNo(const ManifestValue& v, const std::string& what) const {
    if (v.kind == Kind::kWord && v.text == "yes") return true;
    if (v.kind == Kind::kWord && v.text == "no") return false;
    Fail(what + " must be yes or no");
  }
  // Quoted text and heredocs give their own bytes and a file gives its contents. A bare word is
  // accepted only with the hex: prefix, so a forgotten quote or @ is reported instead of being
  // stored as text.
  Bytes Content(const ManifestValue& v, const std::string& what) const {
    switch (v.kind) {
      case Kind::kQuoted:
      case Kind::kHeredoc:
        return Bytes(v.text.begin(), v.text.end());
      case Kind::kFile:
        return ReadFile(v.text, what);
      case Kind::kWord:
        break;
    }
    if (v.text.rfind("hex:", 0) == 0) {
      std::string_view digits = std::string_view(v.text).substr(4);
      Bytes out;
      // Holds the first digit of a byte until its partner arrives; -1 means that none is waiting.
      // Separators are skipped anywhere, even inside a pair, so hex:0A_f,f gives the bytes 10 and
      // 255. A digit still waiting at the end is an error.
      int high = -1;
      for (char c : digits) {
        if (c == '_' || c == ',') continue;
        int d = HexDigit(c);
        if (d < 0) Fail(what + ": '" + std::string(1, c) + "' is not a hexadecimal digit");
        if (high < 0) {
          high = d;
        } else {
          out.push_back(static_cast<std::uint8_t>(high * 16 + d));
          high = -1;
        }
      }
      if (high >= 0) Fail(what + ": an odd number of hexadecimal digits");
      return out;
    }
    Fail(what + " must be a quoted text, @file, hex:digits or <<END");
  }
  // The result has 256 entries of four bytes. With 768 bytes given, entry 2 is read from bytes 6
  // to 8 and written to bytes 8 to 10, and the fourth byte of each entry stays zero. With 1024
  // bytes the fourth bytes are copied as given.
  PaletteBytes Palette(const ManifestValue& v, const std::string& what) const {
    PaletteBytes palette{};
    if (v.kind == Kind::kWord && v.text == "grey") {
      for (int i = 0; i < 256; ++i) {
        palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<std::uint8_t>(i);
      }
      return palette;
    }
    Bytes bytes = Content(v, what);
    if (bytes.size() == 1024) {
      std::copy(bytes.begin(), bytes.end(), palette.begin());
    } else if (bytes.size() == 768) {
      for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) palette[i * 4 + c] = bytes[i * 3 + c];
      }
    } else {
      Fail(what + " must be grey or 768 (RGB) or 1024 (RGB and flags) bytes, not " + std::to_string(bytes.size()));
    }
    return palette;
  }
  // A file that cannot be read is a file problem of this line, not a refused manifest.
  Bytes ReadFile(const std::string& name, const std::string& what) const {
    // A name that starts with a slash is used as it is. Others are appended directly to base_,
    // which works because ParseManifest makes a non-empty base end in a slash.
    std::string path = !name.empty() && name[0] == '/' ? name : base_ + name;
    std::string bytes;
    std::string problem;
    if (!ReadHostFile(path, bytes, problem)) {
      throw PackError(s_.line, what + ": cannot read the file " + path + ": " + problem, kPackFileProblem);
    }
    return Bytes(bytes.begin(), bytes.end());
  }
  const std::string& Base() const { return base_; }

 private:
  // Both are references, so an Args must not outlive the statement and base folder it was made
  // from. Run creates a new one for each statement.
  const ManifestStatement& s_;
  const std::string& base_;
  std::vector<std::size_t> positional_;
  std::map<std::string, std::size_t> keys_;
  std::vector<std::size_t> used_;
};

// The names are looked up before a leading digit is tested, because 3d starts with a digit and
// would otherwise be refused as a malformed number.
std::uint32_t BankType(Args& a, const ManifestValue& v) {
  static const std::map<std::string, std::uint32_t> kTypes = {
      {"script", 0}, {"image", 1}, {"animation", 2}, {"sound", 3},
      {"music", 4},  {"string", 5}, {"3d", 6},       {"binary", 7}};
  if (v.kind == Kind::kWord) {
    auto it = kTypes.find(v.text);
    if (it != kTypes.end()) return it->second;
  }
  if (v.kind == Kind::kWord && !v.text.empty() && v.text[0] >= '0' && v.text[0] <= '9') {
    return static_cast<std::uint32_t>(a.Number(v, "the bank type", 0, 0xFFFFFFFFLL));
  }
  a.Fail("the bank type must be script, image, animation, sound, music, string, 3d, binary or a number");
}

// external=FILE (the tool writes it) or external-ref=FILE (only the name is stored).
void TakeExternal(Args& a, std::string& name, bool& write) {
  // When neither key is given, name and write are left alone, and the callers treat an empty name
  // as content kept inside the container. A name together with write false means that only the
  // reference is stored.
  auto ext = a.Take("external");
  auto ref = a.Take("external-ref");
  if (ext && ref) a.Fail("give external or external-ref, not both");
  if (ext) {
    name = a.Text(*ext, "external");
    write = true;
    if (name.empty()) a.Fail("external needs a file name");
    // Keeps a written file inside the output folder by refusing leading slashes and backslashes, a
    // colon in second place as in C:, and two dots in a row anywhere in the name.
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':') ||
        name.find("..") != std::string::npos) {
      a.Fail("external names a file in the output's folder; use external-ref for other names");
    }
  } else if (ref) {
    name = a.Text(*ref, "external-ref");
    write = false;
    if (name.empty()) a.Fail("external-ref needs a file name");
  }
}

// Shared by chunk and module-chunk. Only the id is required; flags and body keep the defaults of
// RawChunkSpec when their keys are absent.
RawChunkSpec RawChunk(Args& a) {
  RawChunkSpec chunk;
  chunk.line = a.Line();
  auto id = a.Positional(0);
  if (!id) a.Fail("chunk needs an id");
  chunk.id = static_cast<std::uint16_t>(a.Number(*id, "the chunk id", 0, 0xFFFF));
  if (auto flags = a.Take("flags")) chunk.flags = static_cast<std::uint16_t>(a.Number(*flags, "flags", 0, 0xFFFF));
  if (auto data = a.Take("data")) chunk.body = a.Content(*data, "data");
  return chunk;
}

// Keeps the open module and bank as pointers into the manifest being built, together with the
// compression defaults that apply to the lines that follow.
class Parser {
 public:
  Parser(const std::string& base) : base_(base) {}

  Manifest Run(const std::vector<ManifestStatement>& statements) {
    if (statements.empty()) throw PackError(0, "the manifest holds no statement");
    for (const ManifestStatement& s : statements) {
      Args a(s, base_);
      Statement(s.keyword, a);
      // Must come after Statement, since it refuses whatever the handler did not take. A misspelt
      // key is therefore reported instead of being ignored.
      a.Finish();
    }
    // The manifest is moved out, so a Parser is good for one run.
    return std::move(manifest_);
  }

 private:
  void Statement(const std::string& k, Args& a) {
    if (k == "compress") {
      // Affects the header and module lines after this one. Those before it have already copied
      // the default they were read with.
      compress_ = OneYesNo(a, "compress");
    } else if (k == "form") {
      auto v = a.Positional(0);
      if (!v || (v->text != "marker" && v->text != "trailer")) a.Fail("form must be marker or trailer");
      manifest_.form = v->text == "marker" ? ContainerForm::kMarker : ContainerForm::kTrailer;
    } else if (k == "end-chunk") {
      manifest_.end_chunk = OneYesNo(a, "end-chunk");
    } else if (k == "version") {
      TopItem& item = NewTop(TopItem::Kind::kVersion, a);
      auto v = a.Positional(0);
      if (!v) a.Fail("version needs a value");
      item.version = static_cast<std::uint32_t>(a.Number(*v, "the version", 0x44550000, 0x44550006));
    } else if (k == "header") {
      Header(NewTop(TopItem::Kind::kHeader, a).header, a);
    } else if (k == "chunk") {
      NewTop(TopItem::Kind::kChunk, a).chunk = RawChunk(a);
    } else if (k == "module") {
      Module(NewTop(TopItem::Kind::kModule, a).module, a);
      // Set only once Module has accepted the line. The pointer stays usable because no top item
      // is added until the next NewTop, which clears it first.
      module_ = &manifest_.items.back().module;
    } else if (k == "revision") {
      ModuleItem& item = NewModuleItem(ModuleItem::Kind::kRevision, a, "revision");
      auto v = a.Positional(0);
      if (!v) a.Fail("revision needs a value");
      item.revision = static_cast<std::uint16_t>(a.Number(*v, "the revision", 0, 0xFFFF));
    } else if (k == "module-chunk") {
      NewModuleItem(ModuleItem::Kind::kChunk, a, "module-chunk").chunk = RawChunk(a);
    } else if (k == "bank") {
      ModuleItem& item = NewModuleItem(ModuleItem::Kind::kBank, a, "bank");
      Bank(item.bank, a);
      bank_ = &item.bank;
    } else if (k == "gap") {
      BankSpec& bank = CurrentBank(a, "gap");
      std::int64_t count = 1;
      if (auto v = a.Positional(0)) count = a.Number(*v, "the gap", 1, 65536);
      // A count is shorthand for repeated lines: gap 3 appends three separate gap elements, all
      // with this line number, and gap alone appends one.
      for (std::int64_t i = 0; i < count; ++i) {
        ElementSpec gap;
        gap.line = a.Line();
        gap.kind = ElementSpec::Kind::kGap;
        bank.elements.push_back(gap);
      }
    } else if (k == "element") {
      BankSpec& bank = CurrentBank(a, "element");
      // Type 1 is the image type in BankType. The test uses the number, so a bank declared as 1
      // follows the same rule as one declared as image.
      if (bank.type == 1) a.Fail("the elements of an image bank are written with image");
      bank.elements.push_back(DataElement(a, bank));
    } else if (k == "image") {
      BankSpec& bank = CurrentBank(a, "image");
      if (bank.type != 1) a.Fail("image elements belong in an image bank");
      bank.elements.push_back(ImageElement(a, bank));
    } else if (k == "palette") {
      BankSpec& bank = CurrentBank(a, "palette");
      if (bank.type != 1) a.Fail("a palette table belongs to an image bank");
      auto v = a.Positional(0);
      if (!v) a.Fail("palette needs grey or content");
      // Palettes are numbered by the order in which they are added. Decoded 8-bit images append to
      // the same list, so a palette line placed after such an image gets a later index.
      bank.palettes.push_back(a.Palette(*v, "the palette"));
    } else {
      a.Fail("unknown statement '" + k + "'");
    }
  }

  bool OneYesNo(Args& a, const std::string& what) {
    auto v = a.Positional(0);
    if (!v) a.Fail(what + " needs yes or no");
    return a.YesNo(*v, what);
  }

  // Every top-level item closes the open module and bank. Clearing the pointers before the list
  // grows also means that neither can refer to an item that the growth has moved.
  TopItem& NewTop(TopItem::Kind kind, Args& a) {
    module_ = nullptr;
    bank_ = nullptr;
    manifest_.items.emplace_back();
    manifest_.items.back().kind = kind;
    manifest_.items.back().line = a.Line();
    return manifest_.items.back();
  }

  // Any new item in a module closes the open bank, so an element after a revision or module-chunk
  // line is refused rather than added to the earlier bank. Clearing bank_ before the list grows
  // also keeps it from pointing at a moved item.
  ModuleItem& NewModuleItem(ModuleItem::Kind kind, Args& a, const std::string& what) {
    if (!module_) a.Fail(what + " belongs to a module: put it after a module line");
    if (!module_->external.empty() && !module_->write_external) {
      a.Fail("a module given with external-ref has no content here");
    }
    bank_ = nullptr;
    module_->items.emplace_back();
    module_->items.back().kind = kind;
    module_->items.back().line = a.Line();
    return module_->items.back();
  }

  // The gap, element, image and palette statements all get their bank here, so the check for an
  // open bank that may hold content sits in one place.
  BankSpec& CurrentBank(Args& a, const std::string& what) {
    if (!bank_) a.Fail(what + " belongs to a bank: put it after a bank line");
    if (!bank_->external.empty() && !bank_->write_external) {
      a.Fail("a bank given with external-ref has no content here");
    }
    return *bank_;
  }

  bool Compress(Args& a, bool fallback) {
    auto v = a.Take("compress");
    return v ? a.YesNo(*v, "compress") : fallback;
  }

  void Header(HeaderSpec& h, Args& a) {
    h.line = a.Line();
    if (auto v = a.Take("capture")) h.capture = static_cast<std::uint32_t>(a.Number(*v, "capture", 0, 0xFFFFFFFFLL));
    if (auto v = a.Take("mode")) {
      h.mode = static_cast<std::uint32_t>(a.Number(*v, "mode", 1, 4));
      // The range check lets 3 through, so it is refused separately.
      if (h.mode == 3) a.Fail("mode must be 1, 2 or 4");
    }
    if (auto v = a.Take("stored-mode")) {
      h.stored_mode = static_cast<std::uint32_t>(a.Number(*v, "stored-mode", 0, 0xFFFFFFFFLL));
    }
    if (auto v = a.Take("reserved")) {
      h.reserved = static_cast<std::uint32_t>(a.Number(*v, "reserved", 0, 0xFFFFFFFFLL));
    }
    if (auto v = a.Take("classes")) {
      // Only the bare word default leaves the class list as it is; in quotes it is a list with one
      // class of that name. Commas and white space both separate names and runs of them add no
      // empty ones, so "A, B,,C" gives three.
      if (!(v->kind == Kind::kWord && v->text == "default")) {
        Bytes list = a.Content(*v, "classes");
        std::vector<std::string> names;
        std::string name;
        for (std::uint8_t c : list) {
          if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!name.empty()) names.push_back(name);
            name.clear();
          } else if (c == 0) {
            a.Fail("a class name cannot hold a NUL byte");
          } else {
            name += static_cast<char>(c);
          }
        }
        // The last name has no separator after it, so the loop has not stored it yet.
        if (!name.empty()) names.push_back(name);
        h.classes = names;
      }
    }
    h.compress = Compress(a, compress_);
  }

  void Module(ModuleSpec& m, Args& a) {
    m.line = a.Line();
    // Taken first because it decides which other keys may follow. The name and config are still
    // read for an external-ref module, and any key left after them is refused.
    TakeExternal(a, m.external, m.write_external);
    if (auto v = a.Positional(0)) m.name = a.Name(*v, "the module name");
    if (auto v = a.Take("config")) m.config = a.YesNo(*v, "config");
    // Only the file name is stored for a module given with external-ref.
    if (!m.external.empty() && !m.write_external) {
      if (auto keys = a.Untaken(); !keys.empty()) {
        a.Fail("a module given with external-ref is only named here: " + keys[0] + " has nothing to set");
      }
      return;
    }
    if (auto v = a.Take("header")) m.header = a.YesNo(*v, "header");
    m.compress = Compress(a, compress_);
    bool palette_given = false;
    if (auto v = a.Take("palette")) {
      m.palette = a.Palette(*v, "the palette");
      palette_given = true;
    }
    // A palette turns the flags into 1 by default. An explicit flags key replaces that value
    // entirely, so palette=grey with flags=0 stores the palette and flags of 0.
    m.flags = palette_given ? 1 : 0;
    if (auto v = a.Take("flags")) m.flags = static_cast<std::uint32_t>(a.Number(*v, "flags", 0, 0xFFFFFFFFLL));
    if (auto v = a.Take("init")) m.init_text = a.Content(*v, "init");
    if (auto v = a.Take("spare")) m.spare = static_cast<std::uint32_t>(a.Number(*v, "spare", 0, 0xFFFFFFFFLL));
    if (auto v = a.Take("inputmap")) m.input_map = a.Content(*v, "inputmap");
    if (auto v = a.Take("inputmap-values")) {
      // One range covers all three numbers, so the narrower limit of the first two is checked
      // separately before they are cast to 16 bits.
      auto n = a.Numbers(*v, "inputmap-values", 3, 0, 0xFFFFFFFFLL);
      if (n[0] > 0xFFFF || n[1] > 0xFFFF) a.Fail("the first two inputmap-values are 16-bit");
      m.input_a = static_cast<std::uint16_t>(n[0]);
      m.input_b = static_cast<std::uint16_t>(n[1]);
      m.input_c = static_cast<std::uint32_t>(n[2]);
      // Giving the values without a map still makes the input map present, with no bytes. This has
      // to follow the reading of inputmap, whose content must not be replaced.
      if (!m.input_map) m.input_map = Bytes();
    }
    if (auto v = a.Take("speed")) m.speed = static_cast<std::uint16_t>(a.Number(*v, "speed", 0, 0xFFFF));
    if (auto v = a.Take("colour")) m.colour = static_cast<std::uint32_t>(a.Number(*v, "colour", 0, 0xFFFFFFFFLL));
    if (auto v = a.Take("release")) m.release = static_cast<std::uint16_t>(a.Number(*v, "release", 0, 0xFFFF));
    if (auto v = a.Take("sound3d")) m.sound3d = static_cast<std::uint16_t>(a.Number(*v, "sound3d", 0, 0xFFFF));
    if (auto v = a.Take("spare16")) {
      auto n = a.Numbers(*v, "spare16", 2, 0, 0xFFFF);
      m.spare16a = static_cast<std::uint16_t>(n[0]);
      m.spare16b = static_cast<std::uint16_t>(n[1]);
    }
  }

  void Bank(BankSpec& b, Args& a) {
    b.line = a.Line();
    auto type = a.Positional(0);
    if (!type) a.Fail("bank needs a type and a name");
    b.type = BankType(a, *type);
    TakeExternal(a, b.external, b.write_external);
    auto name = a.Positional(1);
    // Only a bank given with external-ref may go without a name.
    if (!name && (b.external.empty() || b.write_external)) a.Fail("bank needs a type and a name");
    if (name) b.name = a.Name(*name, "the bank name");
    if (!b.external.empty() && !b.write_external) {
      if (auto keys = a.Untaken(); !keys.empty()) {
        a.Fail("a bank given with external-ref is only named here: " + keys[0] + " has nothing to set");
      }
      return;
    }
    if (auto v = a.Take("version")) {
      b.version = static_cast<std::uint32_t>(a.Number(*v, "the bank version", 0, 0xFFFFFFFFLL));
    }
    // Kept for the element lines that follow. module_ is set at this point, because NewModuleItem
    // refuses a bank line outside a module.
    bank_compress_ = Compress(a, module_->compress);
  }

  // The part shared by data and image elements. It relies on bank_compress_ having been set by the
  // bank line they belong to.
  void ElementNames(ElementSpec& e, Args& a) {
    e.line = a.Line();
    auto name = a.Positional(0);
    if (!name) a.Fail("an element needs a name");
    e.name = a.Name(*name, "the element name");
    if (auto v = a.Take("folder")) e.folder = a.Name(*v, "the folder");
    e.compress = Compress(a, bank_compress_);
  }

  ElementSpec DataElement(Args& a, const BankSpec& bank) {
    ElementSpec e;
    e.kind = ElementSpec::Kind::kData;
    ElementNames(e, a);
    auto data = a.Take("data");
    if (!data) a.Fail("element needs data=");
    e.data = a.Content(*data, "data");
    if (auto v = a.Take("values")) {
      // Type 2 is the animation type in BankType.
      if (bank.type != 2) a.Fail("values belong to animation elements");
      auto n = a.Numbers(*v, "values", 2, 0, 0xFFFF);
      e.anim_values = std::array<std::uint16_t, 2>{static_cast<std::uint16_t>(n[0]), static_cast<std::uint16_t>(n[1])};
    }
    return e;
  }

  // The bank is passed as changeable because decoding an 8-bit image can add a palette to it.
  ElementSpec ImageElement(Args& a, BankSpec& bank) {
    ElementSpec e;
    e.kind = ElementSpec::Kind::kImage;
    ElementNames(e, a);
    if (auto v = a.Take("hotspot")) {
      // The range accepts both signed and unsigned 16-bit notation: -1 and 65535 end up as the
      // same stored value.
      auto n = a.Numbers(*v, "hotspot", 2, -32768, 65535);
      e.hot_x = static_cast<std::uint16_t>(n[0]);
      e.hot_y = static_cast<std::uint16_t>(n[1]);
    }
    // Remembered separately because a palette number of any value, negative ones included, counts
    // as given and stops the decoded colours from being added below.
    const bool palette_given = a.Has("palette");
    if (auto v = a.Take("palette")) {
      e.palette_index = static_cast<std::int32_t>(a.Number(*v, "palette", -2147483648LL, 2147483647LL));
    }
    auto image_file = a.Take("imagefile");
    auto pixels = a.Take("pixels");
    auto decode = a.Take("decode");
    if ((image_file ? 1 : 0) + (pixels ? 1 : 0) + (decode ? 1 : 0) != 1) {
      a.Fail("an image needs exactly one of imagefile=, pixels= and decode=");
    }
    // All of these are taken before the kind of source is known. A key that does not suit the
    // source then gets a specific message below, not the general one about unknown keys.
    auto width = a.Take("width");
    auto height = a.Take("height");
    auto bpp = a.Take("bpp");
    auto format = a.Take("format");
    auto mask = a.Take("mask");
    if (auto v = a.Take("flags")) {
      e.flags = static_cast<std::uint32_t>(a.Number(*v, "flags", 0, 0xFFFFFFFFLL));
      // Records that flags were given at all, so flags=0 can be told apart from no flags.
      e.explicit_flags = true;
    }
    // The range check alone would let depths such as 12 through. Raw and decoded images use this;
    // sizes given for an image file are only limited to 16 bits.
    auto depth_of = [&](const ManifestValue& v) {
      auto d = a.Number(v, "bpp", 8, 32);
      if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32) a.Fail("bpp must be 8, 15, 16, 24 or 32");
      return static_cast<std::uint16_t>(d);
    };
    if (image_file) {
      if (format || mask) a.Fail("an image file carries its own format and mask");
      // This value marks an element whose data is a whole image file. The format key stops at
      // 0xFFFE so that raw pixels cannot be given the same mark.
      e.format = 0xFFFF;
      e.data = a.Content(*image_file, "imagefile");
      if (width || height || bpp) {
        // Given sizes are stored as they are; the file is not looked at.
        if (!(width && height && bpp)) a.Fail("give width, height and bpp together, or none of them");
        e.width = static_cast<std::uint16_t>(a.Number(*width, "width", 0, 0xFFFF));
        e.height = static_cast<std::uint16_t>(a.Number(*height, "height", 0, 0xFFFF));
        e.bpp = static_cast<std::uint16_t>(a.Number(*bpp, "bpp", 0, 0xFFFF));
      } else {
        ImageInfo info;
        std::string problem;
        if (!ReadImageInfo(e.data, info, problem)) a.Fail("imagefile: " + problem);
        e.width = static_cast<std::uint16_t>(info.width);
        e.height = static_cast<std::uint16_t>(info.height);
        e.bpp = static_cast<std::uint16_t>(info.depth);
      }
      return e;
    }
    if (format) {
      e.format = static_cast<std::uint16_t>(a.Number(*format, "format", 0, 0xFFFE));
    }
    if (pixels) {
      if (!width || !height || !bpp) a.Fail("raw pixels need width, height and bpp");
      e.width = static_cast<std::uint16_t>(a.Number(*width, "width", 0, 0xFFFF));
      e.height = static_cast<std::uint16_t>(a.Number(*height, "height", 0, 0xFFFF));
      e.bpp = depth_of(*bpp);
      Bytes given = a.Content(*pixels, "pixels");
      // Works out both accepted sizes. Three pixels at 24 bits make a row of 9 bytes and a pitch
      // of 12, so two rows may come as 18 or 24 bytes. At 15 bits the added 1 gives two bytes per
      // pixel.
      const std::size_t bytes_per_pixel = (e.bpp + 1) / 8;
      const std::size_t row = e.width * bytes_per_pixel;
      const std::size_t pitch = (row + 3) & ~std::size_t{3};
      if (given.size() == pitch * e.height) {
        e.pixels = given;
      } else if (given.size() == row * e.height) {
        // Tightly packed rows are spread out to the padded pitch. Filling with zeros first gives
        // the padding bytes a fixed value.
        e.pixels.assign(pitch * e.height, 0);
        for (std::size_t y = 0; y < e.height; ++y) {
          std::copy_n(given.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                      e.pixels.begin() + static_cast<std::ptrdiff_t>(y * pitch));
        }
      } else {
        a.Fail("pixels: " + std::to_string(given.size()) + " bytes, expected " + std::to_string(row * e.height) +
               " (rows as they are) or " + std::to_string(pitch * e.height) + " (rows padded to 32 bits)");
      }
    } else {
      if (width || height) a.Fail("a decoded image takes its size from the file");
      DecodedImage image;
      std::string problem;
      Bytes file = a.Content(*decode, "decode");
      // Zero asks DecodeImage to choose the depth from the file.
      int depth = bpp ? depth_of(*bpp) : 0;
      if (!DecodeImage(file, depth, image, problem)) a.Fail("decode: " + problem);
      // Tested before the sizes are narrowed to 16 bits, which would otherwise wrap a width of
      // 65537 to 1.
      if (image.width > 0xFFFF || image.height > 0xFFFF) a.Fail("decode: the image is too large");
      e.width = static_cast<std::uint16_t>(image.width);
      e.height = static_cast<std::uint16_t>(image.height);
      e.bpp = static_cast<std::uint16_t>(image.depth);
      e.pixels = std::move(image.pixels);
      // An 8-bit image brings its colours into the bank's palette table.
      if (image.palette && !palette_given) {
        bank.palettes.push_back(*image.palette);
        e.palette_index = static_cast<std::int32_t>(bank.palettes.size() - 1);
      }
      if (mask && mask->kind == Kind::kWord && mask->text == "yes") {
        if (image.mask.empty()) a.Fail("mask=yes: the image file carries no mask");
        e.mask = std::move(image.mask);
        // The mask from the file is now in place. Clearing the option keeps the block below from
        // reading the word yes as mask content; with raw pixels that word does get there and is
        // refused.
        mask.reset();
      }
    }
    if (mask) {
      Bytes m = a.Content(*mask, "mask");
      // A mask has one byte per pixel and no row padding, unlike the pixels: a 3 by 2 image needs
      // exactly 6 bytes.
      if (m.size() != static_cast<std::size_t>(e.width) * e.height) {
        a.Fail("mask: " + std::to_string(m.size()) + " bytes, expected width x height = " +
               std::to_string(static_cast<std::size_t>(e.width) * e.height));
      }
      e.mask = std::move(m);
    }
    return e;
  }

  // A reference to the string owned by ParseManifest, which outlives the Parser.
  const std::string& base_;
  Manifest manifest_;
  bool compress_ = true;
  bool bank_compress_ = true;
  ModuleSpec* module_ = nullptr;
  BankSpec* bank_ = nullptr;
};

}  // namespace

Manifest ParseManifest(const std::string& text, const std::string& base_folder) {
  std::string base = base_folder;
  // An empty folder stays empty, so relative names are then looked up from the current directory.
  // Adding a slash there would turn them into absolute paths.
  if (!base.empty() && base.back() != '/') base += '/';
  return Parser(base).Run(LexManifest(text));
}
