#include "tools/pack/pack_tool.h"

#include <cstring>
#include <set>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/file_handles.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/file_operations.h"
#include "tools/common/host_files.h"
#include "tools/pack/container_writer.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/player_image.h"

namespace {

constexpr const char* kUsage = "usage: marquee-pack MANIFEST -o OUTPUT [--player PLAYER]\n";

constexpr const char* kHelp =
    "Writes the application container that MANIFEST describes to OUTPUT; with --player, OUTPUT is\n"
    "a copy of PLAYER with the container behind it. External module and bank files are written\n"
    "beside OUTPUT. On any error nothing is written.\n"
    "  --help  this text\n"
    "Exit status: 0 written, 1 bad command line, 2 the manifest or the player is refused, 3 a file\n"
    "cannot be read or written.\n";

struct FileProblem {
  std::string message;
};

Bytes ReadWhole(const std::string& path) {
  std::string bytes;
  std::string problem;
  if (!ReadHostFile(path, bytes, problem)) throw FileProblem{"cannot read " + path + ": " + problem};
  return Bytes(bytes.begin(), bytes.end());
}

std::string LastErrorText() { return SystemErrorText(win::GetLastError()); }

// Files written under temporary names beside their places (Windows names) and put in place
// together, each in one step that replaces an older file of its name; whatever is not committed
// is removed when the set goes.
class OutputSet {
 public:
  ~OutputSet() {
    for (const Pending& p : pending_) win::DeleteFile(p.temporary.c_str());
    if (!committed_) {
      for (const std::string& done : placed_) win::DeleteFile(done.c_str());
    }
  }

  // 'shown' names the file in messages; with 'mode_of' the file gets that file's mode bits.
  void Add(const std::string& name, const std::string& shown, const Bytes& bytes, const std::string& mode_of) {
    const std::string temporary = name + ".pack-partial";
    win::DeleteFile(temporary.c_str());  // one left over by a run that did not end
    pending_.push_back({name, temporary, shown});
    if (bytes.size() >= FILE_POSITION_ERROR) throw FileProblem{"cannot write " + shown + ": it would reach 4 GB"};
    if (!mode_of.empty() && !win::CopyFile(mode_of.c_str(), temporary.c_str(), win::FALSE)) {
      throw FileProblem{"cannot write " + shown + ": " + LastErrorText()};
    }
    // An existing file keeps its mode bits when it is truncated.
    FileHandle file = CreateFileHandle(temporary.c_str());
    if (file == win::INVALID_HANDLE_VALUE) throw FileProblem{"cannot write " + shown + ": " + LastErrorText()};
    const ResultCode written = WriteFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::string problem = LastErrorText();
    CloseFileHandle(file);
    if (written != RESULT_OK) throw FileProblem{"cannot write " + shown + ": " + problem};
  }

  void Commit() {
    for (const Pending& p : pending_) {
      if (!win::MoveFileEx(p.temporary.c_str(), p.name.c_str(), win::MOVEFILE_REPLACE_EXISTING)) {
        throw FileProblem{"cannot write " + p.shown + ": " + LastErrorText()};
      }
      placed_.push_back(p.name);
    }
    pending_.clear();
    committed_ = true;
  }

 private:
  struct Pending {
    std::string name, temporary, shown;
  };
  std::vector<Pending> pending_;
  std::vector<std::string> placed_;
  bool committed_ = false;
};

// The folder part of a Windows name, with its final separator.
std::string FolderOf(const std::string& name) { return name.substr(0, name.find_last_of('\\') + 1); }

// The folder of a host path ("." for a bare name).
std::string HostFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folders between 'base' (which exists) and the file 'name' below it.
void MakeFoldersFor(const std::string& base, const std::string& name) {
  for (std::size_t at = name.find('\\', base.size()); at != std::string::npos; at = name.find('\\', at + 1)) {
    win::CreateDirectory(name.substr(0, at).c_str(), nullptr);  // one that exists is fine
  }
}

// Whether two names lead to one file: the platform refuses to open a file for writing while this
// process holds it open for reading without sharing writes, whatever name leads to it.
bool SameFile(const std::string& a, const std::string& b) {
  win::HANDLE first = win::CreateFile(a.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                      win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (first == win::INVALID_HANDLE_VALUE) return false;
  win::HANDLE second = win::CreateFile(b.c_str(), win::GENERIC_WRITE, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                       nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool same = second == win::INVALID_HANDLE_VALUE && win::GetLastError() == win::ERROR_SHARING_VIOLATION;
  if (second != win::INVALID_HANDLE_VALUE) win::CloseHandle(second);
  win::CloseHandle(first);
  return same;
}

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareNoCase(a.c_str(), b.c_str()) < 0; }
};

}  // namespace

int RunPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string manifest_path, output_path, player_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      out << kUsage << kHelp;
      return 0;
    }
    if ((a == "-o" || a == "--player") && i + 1 < args.size()) {
      std::string& target = a == "-o" ? output_path : player_path;
      if (!target.empty()) {
        err << "marquee-pack: " << a << " is given twice\n" << kUsage;
        return 1;
      }
      target = args[++i];
    } else if (!a.empty() && a[0] != '-' && manifest_path.empty()) {
      manifest_path = a;
    } else {
      err << "marquee-pack: unexpected argument '" << a << "'\n" << kUsage;
      return 1;
    }
  }
  if (manifest_path.empty() || output_path.empty()) {
    err << kUsage;
    return 1;
  }

  std::string where = manifest_path;
  try {
    const Bytes text = ReadWhole(manifest_path);
    Manifest manifest = ParseManifest(std::string(text.begin(), text.end()), HostFolderOf(manifest_path));
    PackedContainer packed = WriteContainer(manifest);

    const std::string out_name = WindowsNameOf(output_path);
    if (out_name.empty() || out_name.back() == '\\') throw FileProblem{"cannot write " + output_path};
    Bytes output = std::move(packed.container);
    std::string player_name;
    if (!player_path.empty()) {
      where = player_path;
      player_name = WindowsNameOf(player_path);
      if (SameFile(player_name, out_name)) throw PackError(0, "the output would replace the player itself");
      Bytes player = ReadWhole(player_path);
      output = AppendToPlayer(player, output, manifest.form);
    }

    OutputSet files;
    const std::string out_folder = FolderOf(out_name);
    std::set<std::string, NoCaseLess> names = {out_name};
    for (const ExternalFile& file : packed.external_files) {
      std::string name = out_folder + file.name;
      for (char& c : name) c = c == '/' ? '\\' : c;
      name = WindowsNameOf(name);
      if (!names.insert(name).second) throw PackError(file.line, "the file " + file.name + " would be written twice");
      MakeFoldersFor(out_folder, name);
      files.Add(name, file.name, file.bytes, "");
    }
    files.Add(out_name, output_path, output, player_name);
    files.Commit();
    return 0;
  } catch (const PackError& e) {
    err << "marquee-pack: " << where;
    if (e.Line() > 0) err << ":" << e.Line();
    err << ": " << e.what() << "\n";
    return e.Status();
  } catch (const FileProblem& e) {
    err << "marquee-pack: " << e.message << "\n";
    return 3;
  } catch (const std::exception& e) {
    err << "marquee-pack: " << e.what() << "\n";
    return 3;
  }
}
