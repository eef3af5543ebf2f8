#include "tools/pack/pack_tool.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "tools/common/host_files.h"
#include "tools/pack/container_writer.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/player_image.h"

namespace fs = std::filesystem;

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

// Files written under temporary names and put in place together; whatever is not committed is
// removed when the set goes.
class OutputSet {
 public:
  ~OutputSet() {
    std::error_code ignored;
    for (const Pending& p : pending_) fs::remove(p.temporary, ignored);
    if (!committed_) {
      for (const fs::path& done : placed_) fs::remove(done, ignored);
    }
  }

  void Add(const fs::path& path, const Bytes& bytes, std::optional<fs::perms> mode) {
    fs::path temporary = path;
    temporary += ".pack-partial";
    pending_.push_back({path, temporary});
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw FileProblem{"cannot write " + path.string()};
    if (mode) {
      std::error_code error;
      fs::permissions(temporary, *mode, error);
      if (error) throw FileProblem{"cannot set the file mode of " + path.string() + ": " + error.message()};
    }
  }

  void Commit() {
    for (const Pending& p : pending_) {
      std::error_code error;
      fs::rename(p.temporary, p.path, error);
      if (error) throw FileProblem{"cannot write " + p.path.string() + ": " + error.message()};
      placed_.push_back(p.path);
    }
    pending_.clear();
    committed_ = true;
  }

 private:
  struct Pending {
    fs::path path, temporary;
  };
  std::vector<Pending> pending_;
  std::vector<fs::path> placed_;
  bool committed_ = false;
};

// An external file's stored name ('\' or '/' between folders) as a path beside the output.
fs::path ExternalPath(const fs::path& folder, const std::string& name) {
  std::string host = name;
  for (char& c : host) c = c == '\\' ? '/' : c;
  return folder / host;
}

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
    std::string folder = fs::path(manifest_path).parent_path().string();
    Manifest manifest = ParseManifest(std::string(text.begin(), text.end()), folder.empty() ? "." : folder);
    PackedContainer packed = WriteContainer(manifest);

    Bytes output = std::move(packed.container);
    std::optional<fs::perms> mode;
    if (!player_path.empty()) {
      where = player_path;
      std::error_code same_error;
      if (fs::equivalent(player_path, output_path, same_error)) {
        throw PackError(0, "the output would replace the player itself");
      }
      Bytes player = ReadWhole(player_path);
      output = AppendToPlayer(player, output, manifest.form);
      std::error_code error;
      fs::file_status status = fs::status(player_path, error);
      if (!error) mode = status.permissions();
    }

    OutputSet files;
    const fs::path out_path(output_path);
    const fs::path out_folder = out_path.parent_path().empty() ? fs::path(".") : out_path.parent_path();
    std::set<fs::path> names = {fs::absolute(out_path).lexically_normal()};
    for (const ExternalFile& file : packed.external_files) {
      fs::path path = ExternalPath(out_folder, file.name);
      if (!names.insert(fs::absolute(path).lexically_normal()).second) {
        throw PackError(file.line, "the file " + file.name + " would be written twice");
      }
      std::error_code ignored;
      if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), ignored);
      files.Add(path, file.bytes, std::nullopt);
    }
    files.Add(out_path, output, mode);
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
