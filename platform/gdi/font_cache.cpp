/*
 * Resolves a logical font in two cached steps: name and style to an opened face, then face, pixel
 * size, style and quality to a FontInstance. Faces stay open for the life of the process,
 * remembered names are dropped all at once when too many gather, and instances leave one by one,
 * least recently used first. The caches have no lock of their own and depend on the caller holding
 * the engine mutex.
 */
#include "platform/gdi/font_cache.h"

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <tuple>

#include "platform/gdi/font_library.h"
#include "platform/gdi/font_mapping.h"

namespace platform::fonts {
namespace {

// Instances kept before the least recently used goes; names remembered before the memory of
// resolved names starts afresh.
constexpr std::size_t kMaxInstances = 64;
constexpr std::size_t kMaxResolvedNames = 1024;

// A null face is a valid answer and is remembered too, so a name that resolves to nothing is not
// searched for again until the names are cleared.
struct Resolved {
  FontFace* face = nullptr;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

using NameKey = std::tuple<std::string, bool, bool>;  // upper-cased name, bold, italic
using InstanceKey = std::tuple<FontFace*, int, bool, bool, bool>;

// Names and instances hold plain pointers to the faces owned here, so an entry of faces must not
// be removed while either refers to it.
struct Caches {
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces;  // by file and index
  std::map<NameKey, Resolved> names;
  std::list<std::pair<InstanceKey, std::unique_ptr<FontInstance>>> instances;  // most recent first
};

Caches& TheCaches() {
  // Never destroyed, like the FreeType library its faces belong to.
  static Caches* caches = new Caches;
  return *caches;
}

FontFace* OpenCachedFace(const FaceChoice& choice) {
  Caches& caches = TheCaches();
  auto key = std::make_pair(choice.file, choice.index);
  auto it = caches.faces.find(key);
  if (it != caches.faces.end()) return it->second.get();
  // A failed open yields null, which is stored like any other result and keeps the file from being
  // tried again.
  std::unique_ptr<FontFace> face = FontFace::OpenFile(choice.file, choice.index);
  FontFace* opened = face.get();
  // A file that cannot be opened is remembered as such.
  caches.faces.emplace(key, std::move(face));
  return opened;
}

Resolved Resolve(const win::LOGFONTA& font) {
  Caches& caches = TheCaches();
  std::string name = FaceNameOf(font);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Size and quality are not part of this key; they matter only when an instance is chosen.
  NameKey key{name, WantsBold(font), font.lfItalic != 0};
  auto it = caches.names.find(key);
  if (it != caches.names.end()) return it->second;
  Resolved resolved;
  // Candidates are tried in order and the first that opens wins, bringing along the bold or italic
  // that has to be imitated for it.
  for (const FaceChoice& choice : FaceCandidates(ProcessFontConfig(), font)) {
    if (FontFace* face = OpenCachedFace(choice)) {
      resolved.face = face;
      resolved.synthetic_bold = choice.synthetic_bold;
      resolved.synthetic_italic = choice.synthetic_italic;
      break;
    }
  }
  // Clearing discards only the answers; the faces stay open, so resolving a name again is cheap on
  // that side.
  if (caches.names.size() >= kMaxResolvedNames) caches.names.clear();
  caches.names.emplace(key, resolved);
  return resolved;
}

}  // namespace

int PpemForHeight(const FaceTables& tables, win::LONG height) {
  long long ppem;
  if (height < 0) {
    // Widened before negating, so the lowest LONG does not overflow.
    ppem = -static_cast<long long>(height);
  } else {
    const long long cell = height == 0 ? 16 : height;
    const long long units = static_cast<long long>(tables.cell_ascent) + tables.cell_descent;
    // The division rounds to nearest by adding half the divisor, with both sides doubled to stay
    // in integers. A cell of 16 with 2048 units per em and 2355 units of ascent plus descent gives
    // 67891 / 4710, which is 14. Without usable table values the cell height itself serves as the
    // size.
    if (tables.cell_from_tables && units > 0)
      ppem = (2 * cell * tables.units_per_em + units) / (2 * units);
    else
      ppem = cell;
  }
  return static_cast<int>(std::clamp<long long>(ppem, kMinPpem, kMaxPpem));
}

FontInstance* InstanceForLogFont(const win::LOGFONTA& font) {
  Resolved resolved = Resolve(font);
  if (resolved.face == nullptr) return nullptr;
  InstanceKey key{resolved.face, PpemForHeight(resolved.face->tables(), font.lfHeight), resolved.synthetic_bold,
                  resolved.synthetic_italic, IsMonoQuality(font.lfQuality)};
  auto& instances = TheCaches().instances;
  for (auto it = instances.begin(); it != instances.end(); ++it) {
    if (it->first != key) continue;
    // Splicing relinks the node without moving the instance, so pointers handed out earlier stay
    // valid.
    if (it != instances.begin()) instances.splice(instances.begin(), instances, it);
    return instances.front().second.get();
  }
  instances.emplace_front(key, MakeInstance(resolved.face, std::get<1>(key), resolved.synthetic_bold,
                                            resolved.synthetic_italic, std::get<4>(key)));
  while (instances.size() > kMaxInstances) instances.pop_back();
  // The cache keeps ownership. The pointer lasts until the entry falls off the end of the list,
  // which takes 64 other instances being used after it, so callers should not store it for long.
  return instances.front().second.get();
}

std::unique_ptr<FontInstance> MakeInstance(FontFace* face, int ppem, bool synthetic_bold, bool synthetic_italic,
                                           bool mono) {
  return std::make_unique<FontInstance>(face, ppem, synthetic_bold, synthetic_italic, mono);
}

}  // namespace platform::fonts
