// CISurface: the picture members: loading and saving images, copies and stretches between
// surfaces, scrolling, mirroring, rotation and screen capture.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/surface_members.h"
#include "engine/services/app_container.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "graphics/surface_owner.h"
#include "platform/gdi/device_context.h"
#include "platform/window/device_context.h"
#include "platform/window/window_rects.h"
#include "player/imagefiles/image_codec.h"
#include "system/binary_class.h"

namespace {

// Moves whole pictures between a surface and files, script objects, other surfaces and the screen.
// CallPictureMember picks the method; each one works out a target rectangle from its argument
// count and defaults, marks what will change and hands clamped coordinates to the surface handle.
// Loading and rotating build the new picture in a separate handle first, so a failure there leaves
// the old pixels alone. A surface without an owner may change its size by attaching new pixels to
// its existing handle, whereas one owned by a window keeps its size. Loading, saving and capturing
// report success through the result cell.
int Clamp32(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// A flag is an integer with 0xABCD in its upper half and the flag bits in its lower half, so
// 0xABCD0001 carries bit 1. The unsigned cast matters: such a value is negative as an int, and a
// signed shift would fill the top with ones and never match.
bool IsFlag(const CValue* value) {
  return value->GetKind() == ValueKind::Integer && (static_cast<std::uint32_t>(value->GetInt()) >> 16) == 0xABCD;
}

// An element taken from a bank for the length of a scope.
class LoadedElement {
 public:
  LoadedElement() = default;
  // Unloads only what Load took, so an unused or failed holder does nothing. Copying is deleted
  // because two holders would unload the same element twice.
  ~LoadedElement() {
    if (m_bank != nullptr) m_bank->UnloadElement(m_index);
  }
  LoadedElement(const LoadedElement&) = delete;
  LoadedElement& operator=(const LoadedElement&) = delete;
  // The bank is stored only after the load succeeded, which is what tells the destructor to
  // unload. Use a holder for one element: a second successful Load would forget the first.
  bool Load(CElement* element) {
    CBank* bank = element->GetBank();
    if (bank == nullptr || !bank->LoadElement(element->GetIndex(), 0)) return false;
    m_bank = bank;
    m_index = element->GetIndex();
    return true;
  }

 private:
  CBank* m_bank = nullptr;
  std::int32_t m_index = 0;
};

}  // namespace

// Accepts a Surface, or a Window if the window access function is installed, and raises an error
// for other values. The handle still belongs to that surface and can be this surface's own
// m_pixels, which CopyMember and StretchMember check for.
cSurfaceHandle* CISurface::SourceArgument(std::int32_t index) {
  if (index >= m_run.GetArgumentCount()) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* value = m_run.GetArgument(index);
  CIBaseClassImpl* object = value->GetKind() == ValueKind::Object ? value->GetObject() : nullptr;
  CISurface* surface = nullptr;
  if (object != nullptr && object->GetClassId() == kClassSurface) {
    surface = static_cast<CISurface*>(object);
  } else if (object != nullptr && object->GetClassId() == kClassWindow && GetWindowObjectAccess().surfaceOf != nullptr) {
    surface = GetWindowObjectAccess().surfaceOf(object);
  }
  if (surface == nullptr || surface->GetPixels() == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return surface->GetPixels();
}

// Works in three stages: sort the arguments, obtain an image from a bank element or a decoded
// stream, then place it according to the number of arguments that are not flags. An unusable image
// gives result 0, while a wrong argument or an image that is not found raises an error.
void CISurface::LoadImageMember() {
  CValue* result = m_run.ResultCell();
  const std::int32_t count = m_run.GetArgumentCount();
  std::uint32_t flags = 0;
  // Holds original argument positions, so flags may stand between the others: name, flag, 10, 20
  // gives {0, 2, 3} and is handled as the three-argument form with x from argument 2.
  std::vector<std::int32_t> rest;  // the arguments that are not flags
  for (std::int32_t i = 0; i < count; ++i) {
    if (IsFlag(m_run.GetArgument(i))) {
      flags |= static_cast<std::uint32_t>(m_run.GetArgument(i)->GetInt()) & 0xFFFF;
    } else {
      rest.push_back(i);
    }
  }
  // The first argument has to be the image itself; a flag in that place would make rest[0]
  // non-zero.
  if (rest.empty() || rest[0] != 0 || m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::NO_FILE_NAME, 1);
  // Flags count only when the image is the sole other argument, since the placed forms have no use
  // for them.
  if (rest.size() != 1) flags = 0;
  const CValue* first = m_run.GetArgument(0);
  m_run.SelectScriptModule();
  CAppContainer* container = m_run.GetContainer();

  cSurfaceHandle decoded;
  decoded.Create(4, 4, m_pixels);
  cSurfaceHandle* image = nullptr;
  // Lives until the method returns, because an element's image is still being drawn from in the
  // switch below.
  LoadedElement loaded;
  std::unique_ptr<CInputStream> stream;
  CElement* element = nullptr;
  if (first->GetKind() == ValueKind::Object) {
    CIBaseClassImpl* object = first->GetObject();
    if (object == nullptr || object->GetClassId() != kClassBinary) m_run.RaiseError(ScriptError::BAD_ARGUMENT, 1);
    auto* binary = static_cast<CIBinary*>(object);
    // An empty binary is reported as result 0, not as a script error.
    if (binary->GetSize() <= 0 || binary->GetData() == nullptr) {
      result->SetInt(0);
      return;
    }
    auto memory = std::make_unique<CMemoryInputStream>();
    memory->SetMemory(binary->GetData(), static_cast<std::uint32_t>(binary->GetSize()));
    stream = std::move(memory);
  } else if (first->GetKind() == ValueKind::String) {
    const char* name = first->GetStringOrEmpty();
    if (*name == '\0') m_run.RaiseError(ScriptError::NO_FILE_NAME, 1);
    if (container != nullptr) element = container->FindElement(name, 1, 1);
    // A name may match an element of another bank type. It is then dropped, so that the name is
    // tried as a resource, or as a file if there is no container, and the bank path below is not
    // taken.
    if (element == nullptr || element->GetBank() == nullptr || element->GetBank()->GetType() != 1) {
      element = nullptr;
      if (container != nullptr) {
        stream.reset(container->OpenResource(name, 1, 1));
      } else {
        auto file = std::make_unique<CFileInputStream>();
        if (file->OpenFile(name) == RESULT_OK) stream = std::move(file);
      }
      if (!stream) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
    }
  } else {
    if (container != nullptr) element = container->GetElement(m_run.GetIntArgument(0), 1, 1);
    if (element == nullptr || element->GetBank() == nullptr || element->GetBank()->GetType() != 1)
      m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
  }
  if (element != nullptr) {
    if (!loaded.Load(element)) {
      result->SetInt(0);
      return;
    }
    image = GetSurfaceClassServices().elementImage != nullptr ? GetSurfaceClassServices().elementImage(element)
                                                              : nullptr;
  } else if (LoadStreamInto(&decoded, stream.get(), flags)) {
    image = &decoded;
  }
  if (image == nullptr || !image->IsValid()) {
    result->SetInt(0);
    return;
  }
  const std::int64_t iw = image->GetSurface()->Width(), ih = image->GetSurface()->Height();
  int answer = 0;
  auto intOr = [&](std::size_t k, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(rest[k]) ? fallback : m_run.GetIntArgument(rest[k]);
  };
  switch (rest.size()) {
    case 1: {
      // Only a surface without an owner takes on the image's size. The new pixels are created
      // first, so if that fails the surface keeps its old picture.
      if ((flags & SURFACE_FLAG_AUTOSIZE) && m_owner == nullptr) {
        cSurfaceHandle fresh;
        fresh.Create(static_cast<int>(iw), static_cast<int>(ih), m_pixels);
        if (!fresh.IsValid()) {
          result->SetInt(0);
          return;
        }
        // The new pixels go into the same handle object: sprites keep pointers to it.
        m_pixels->Attach(fresh.Detach());
        ReadBack();
      }
      // Centres the image. If it is larger than the surface the offset is negative: width 100 and
      // image width 160 give -30, and the whole surface is marked. After an autosize the sizes
      // match, so the offset is set to 0.
      const std::int64_t x = (m_width - iw) / 2, y = (m_height - ih) / 2;
      const bool autosized = (flags & SURFACE_FLAG_AUTOSIZE) && m_owner == nullptr;
      const std::int64_t px = autosized ? 0 : x, py = autosized ? 0 : y;
      if (px < 0 || py < 0) {
        MarkWhole();
      } else {
        Mark(px, py, px + iw, py + ih);
      }
      answer = image->BlitTo(m_pixels, Clamp32(px), Clamp32(py), 0, 0, static_cast<int>(iw), static_cast<int>(ih), 0, 0,
                             0, 0);
      break;
    }
    case 3: {
      // A missing x or y takes the current position, which loading an image does not move.
      const std::int64_t x = intOr(1, m_x), y = intOr(2, m_y);
      Mark(x, y, x + iw, y + ih);
      answer = image->BlitTo(m_pixels, Clamp32(x), Clamp32(y), 0, 0, static_cast<int>(iw), static_cast<int>(ih), 0, 0,
                             0, 0);
      break;
    }
    case 5:
    case 6: {
      // A missing width or height keeps the image's own size in that direction, so one side can be
      // stretched alone.
      const std::int64_t x = intOr(1, m_x), y = intOr(2, m_y), w = intOr(3, iw), h = intOr(4, ih);
      const int filter = rest.size() == 6 ? m_run.GetIntArgument(rest[5]) : 0;
      Mark(x, y, x + w, y + h);
      answer = image->StretchTo(m_pixels, Clamp32(x), Clamp32(y), Clamp32(w), Clamp32(h), 0, 0, static_cast<int>(iw),
                                static_cast<int>(ih), 0, 0, 0, filter);
      break;
    }
    default:
      // Two or four arguments besides the flags end here, as do more than six; this is found out
      // only after the image has been loaded.
      m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  }
  result->SetInt(answer ? 1 : 0);
}

void CISurface::SaveImageMember() {
  CValue* result = m_run.ResultCell();
  // Failure is the default answer, so the early returns below need not set it.
  result->SetInt(0);
  if (m_run.IsArgumentMissing(0) || m_run.GetArgument(0)->GetKind() != ValueKind::String ||
      *m_run.GetArgument(0)->GetStringOrEmpty() == '\0')
    m_run.RaiseError(ScriptError::NO_FILE_NAME, 1);
  const char* name = m_run.GetArgument(0)->GetStringOrEmpty();
  const std::uint32_t format =
      m_run.IsArgumentMissing(1) ? 0x20504D42u : static_cast<std::uint32_t>(m_run.GetIntArgument(1));
  CImageCodec codec(Filters());
  if (!codec.UseFormat(format) || !codec.CanSave()) return;
  const std::uint32_t writable = codec.WritableDepths();
  // Translates the surface depth into the bit that the codec's mask uses for it; depths not listed
  // share 0x40.
  std::uint32_t bit = 0;
  switch (m_depth) {
    case 8: bit = 0x04; break;
    case 15: bit = 0x08; break;
    case 16: bit = 0x10; break;
    case 24: bit = 0x20; break;
    default: bit = 0x40; break;
  }
  cSurfaceHandle converted;
  cSurfaceHandle* pixels = m_pixels;
  // Depths 16 and 24 are converted even if the codec can write them. The target is the first
  // writable of 24, 15 and 8: a surface with bit 0x40 and a mask of 0x24 is saved at 24. If none
  // of the three is writable, nothing is saved.
  if ((writable & bit) == 0 || m_depth == 16 || m_depth == 24) {
    const int depth = (writable & 0x20) ? 24 : (writable & 0x08) ? 15 : (writable & 0x04) ? 8 : 0;
    if (depth == 0) return;
    cSurfaceHandle* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, 0, 1);
    if (prototype == nullptr) return;
    converted.Create(m_width, m_height, prototype);
    if (!converted.IsValid()) return;
    m_pixels->CopyTo(&converted);
    pixels = &converted;
  }
  cSurface* surface = pixels->GetSurface();
  // From here to Unlock there must be no early return, or the pixels would stay locked. The
  // converted handle is declared outside its block because it may be the one locked.
  auto* bits = static_cast<std::uint8_t*>(pixels->Lock());
  if (bits == nullptr) return;
  cPalette* palette = pixels->GetPaletteObject();
  const int saved = codec.Save(name, bits, surface->Width(), surface->Height(), surface->Bpp(), surface->SignedPitch(),
                               palette != nullptr ? &palette->log : nullptr, 0);
  pixels->Unlock();
  // The codec reports success as 0 and the script expects 1, so the answer is turned round.
  result->SetInt(saved == 0 ? 1 : 0);
}

// The argument count selects the form: source alone is centred, three add a position, five add a
// source offset and seven add a size. Transparency, draw mode and level apply here, unlike in
// LoadImageMember, which passes zeros for them.
void CISurface::CopyMember() {
  const std::int32_t count = m_run.GetArgumentCount();
  cSurfaceHandle* source = SourceArgument(0);
  cSurfaceHandle copy;
  if (source == m_pixels) {
    // A handle is never copied by value: the copy of itself goes through a temporary handle.
    copy.CopyFrom(m_pixels, -1, 0);
    source = &copy;
  }
  const std::int64_t sw = source->GetSurface()->Width(), sh = source->GetSurface()->Height();
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  std::int64_t x = 0, y = 0, sx = 0, sy = 0, w = sw, h = sh;
  switch (count) {
    case 1:
      x = (m_width - sw) / 2, y = (m_height - sh) / 2;
      if (x < 0 || y < 0) {
        MarkWhole();
      } else {
        Mark(x, y, x + sw, y + sh);
      }
      break;
    case 3:
      x = intOr(1, m_x), y = intOr(2, m_y);
      // A start beyond the right or bottom edge draws nothing and marks nothing. Negative
      // positions go on, since part of the picture may still be visible.
      if (x >= m_width || y >= m_height) return;
      Mark(x, y, x + sw, y + sh);
      break;
    case 5:
    case 7:
      x = intOr(1, m_x), y = intOr(2, m_y), sx = intOr(3, 0), sy = intOr(4, 0);
      // With five arguments the size stays that of the whole source even if an offset is given:
      // offset 30 in a source 100 wide still marks 100 columns, though only 70 remain to copy.
      if (count == 7) w = intOr(5, sw), h = intOr(6, sh);
      if (x >= m_width || y >= m_height || sx >= sw || sy >= sh || w <= 0 || h <= 0) return;
      Mark(x, y, x + w, y + h);
      break;
    default:
      m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  }
  source->BlitTo(m_pixels, Clamp32(x), Clamp32(y), Clamp32(sx), Clamp32(sy), Clamp32(w), Clamp32(h), m_transparent,
                 m_drawMode, static_cast<std::uint32_t>(m_drawLevel), 0);
}

// The source is fitted to the whole surface, stretched whole into a rectangle, or taken in part,
// with 1, 5 or 9 arguments. One more argument in each form is passed on as the last parameter of
// the stretch.
void CISurface::StretchMember() {
  const std::int32_t count = m_run.GetArgumentCount();
  cSurfaceHandle* source = SourceArgument(0);
  cSurfaceHandle copy;
  // As in CopyMember, a surface stretched onto itself is read from a copy; otherwise pixels
  // already overwritten could be read again as source.
  if (source == m_pixels) {
    copy.CopyFrom(m_pixels, -1, 0);
    source = &copy;
  }
  const std::int64_t sw = source->GetSurface()->Width(), sh = source->GetSurface()->Height();
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  const std::uint32_t level = static_cast<std::uint32_t>(m_drawLevel);
  switch (count) {
    case 1:
    case 2:
      MarkWhole();
      // This form passes no transparency, draw mode or level, so those settings have no effect on
      // it.
      source->StretchToFit(m_pixels, count == 2 ? m_run.GetIntArgument(1) : 0);
      return;
    case 5:
    case 6: {
      const std::int64_t x = intOr(1, m_x), y = intOr(2, m_y), w = intOr(3, m_width), h = intOr(4, m_height);
      Mark(x, y, x + w, y + h);
      source->StretchAllTo(m_pixels, Clamp32(x), Clamp32(y), Clamp32(w), Clamp32(h), m_transparent, m_drawMode, level,
                           count == 6 ? m_run.GetIntArgument(5) : 0);
      return;
    }
    case 9:
    case 10: {
      const std::int64_t x = intOr(1, m_x), y = intOr(2, m_y), w = intOr(3, m_width), h = intOr(4, m_height);
      const std::int64_t sx = intOr(5, 0), sy = intOr(6, 0), cw = intOr(7, sw), ch = intOr(8, sh);
      Mark(x, y, x + w, y + h);
      source->StretchTo(m_pixels, Clamp32(x), Clamp32(y), Clamp32(w), Clamp32(h), Clamp32(sx), Clamp32(sy), Clamp32(cw),
                        Clamp32(ch), m_transparent, m_drawMode, level, count == 10 ? m_run.GetIntArgument(9) : 0);
      return;
    }
    default:
      m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  }
}

// Moves a rectangle by dx, dy within the surface. It marks the bounds of the old and new places
// together, then trims the rectangle until both lie inside the surface. The strip left behind is
// not filled here.
void CISurface::ScrollMember() {
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  const std::int64_t dx = intOr(0, 0), dy = intOr(1, 0);
  std::int64_t x = intOr(2, 0), y = intOr(3, 0), w = intOr(4, m_width), h = intOr(5, m_height);
  // A negative size extends to the left or upwards: x 50 with width -20 becomes x 30 with width
  // 20. The trimming below needs sizes that are not negative.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  const std::int64_t W = m_width, H = m_height;
  const std::int64_t left = std::max<std::int64_t>(std::min(x, x + dx), 0);
  const std::int64_t top = std::max<std::int64_t>(std::min(y, y + dy), 0);
  const std::int64_t right = std::min(std::max(x + w, x + dx + w), W);
  const std::int64_t bottom = std::min(std::max(y + h, y + dy + h), H);
  if (right <= left || bottom <= top) return;
  Mark(left, top, right, bottom);
  if (x < 0) w += x, x = 0;
  // Trims columns that would land left of the surface, after x itself has been brought to 0 or
  // more. With dx -30, x 10 and width 50, the target would start at -20, so the width drops to 30
  // and x becomes 30, which lands at 0.
  if (x + dx < 0) w -= -dx - x, x = -dx;
  // Whichever of source and target lies further right sets the limit: surface width 100, x 10 and
  // dx 30 leave at most 60 columns.
  w = std::min(w, W - std::max(x, x + dx));
  if (y < 0) h += y, y = 0;
  if (y + dy < 0) h -= -dy - y, y = -dy;
  h = std::min(h, H - std::max(y, y + dy));
  if (w <= 0 || h <= 0) return;
  m_pixels->GetSurface()->CopyRectWithin(Clamp32(x + dx), Clamp32(y + dy), Clamp32(x), Clamp32(y), Clamp32(w),
                                         Clamp32(h));
}

// Without arguments the whole surface is mirrored; otherwise the arguments are two corners in
// either order. The far edges are exclusive, so x from 90 to 10 covers 80 columns starting at 10.
void CISurface::ReverseMember(bool horizontal) {
  if (m_run.GetArgumentCount() == 0) {
    MarkWhole();
    if (horizontal) {
      m_pixels->MirrorAllX();
    } else {
      m_pixels->FlipAllY();
    }
    return;
  }
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(index) ? fallback : m_run.GetIntArgument(index);
  };
  std::int64_t x1 = intOr(0, m_x), y1 = intOr(1, m_y), x2 = intOr(2, m_width), y2 = intOr(3, m_height);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  Mark(x1, y1, x2, y2);
  if (horizontal) {
    m_pixels->MirrorX(Clamp32(x1), Clamp32(y1), Clamp32(x2 - x1), Clamp32(y2 - y1));
  } else {
    m_pixels->FlipY(Clamp32(x1), Clamp32(y1), Clamp32(x2 - x1), Clamp32(y2 - y1));
  }
}

// Rotates into a separate handle, as the old pixels are the source. A missing or non-finite angle,
// or a failed rotation, leaves the surface unchanged.
void CISurface::RotateMember() {
  if (m_run.IsArgumentMissing(0)) return;
  const double angle = m_run.GetFloatArgument(0);
  const int bilinear = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
  if (!std::isfinite(angle)) return;
  cSurfaceHandle rotated;
  if (!m_pixels->RotateRadians(&rotated, angle, bilinear, m_backgroundColour) || !rotated.IsValid()) return;
  if (m_owner == nullptr) {
    // The rotated picture goes into the same handle object: sprites keep pointers to it.
    m_pixels->Attach(rotated.Detach());
    ReadBack();
    return;
  }
  // A window's surface cannot grow, so it is cleared to the background colour, which shows
  // wherever the rotated picture does not reach.
  m_pixels->FillRect(0, 0, m_width, m_height, m_backgroundColour);
  MarkWhole();
  const std::int64_t rw = rotated.GetSurface()->Width(), rh = rotated.GetSurface()->Height();
  std::int64_t dx = (m_width - rw) / 2, dy = (m_height - rh) / 2, sx = 0, sy = 0;
  // A rotated picture that is too large is cropped evenly: width 260 on a surface of 200 gives dx
  // -30, which becomes source offset 30 and target 0, with 200 columns copied.
  if (dx < 0) sx = -dx, dx = 0;
  if (dy < 0) sy = -dy, dy = 0;
  const std::int64_t w = std::min<std::int64_t>(rw - sx, m_width), h = std::min<std::int64_t>(rh - sy, m_height);
  rotated.BlitTo(m_pixels, Clamp32(dx), Clamp32(dy), Clamp32(sx), Clamp32(sy), Clamp32(w), Clamp32(h), 0, 0, 0, 0);
}

// Copies from the screen or a window through device contexts, scaling if the source and target
// sizes differ. Arguments run source x, y, width, height, then the same for the target.
void CISurface::CaptureMember(bool window) {
  CValue* result = m_run.ResultCell();
  result->SetInt(0);
  win::HWND hwnd = nullptr;
  std::int32_t base = 0;
  if (window) {
    // The window form has the window as its first argument, so the other arguments are shifted by
    // one.
    base = 1;
    CIBaseClassImpl* object = nullptr;
    if (m_run.IsArgumentMissing(0)) {
      object = m_run.GetCurrentWindow();
    } else {
      const CValue* value = m_run.GetArgument(0);
      object = value->GetKind() == ValueKind::Object ? value->GetObject() : nullptr;
      if (object == nullptr || object->GetClassId() != kClassWindow) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
    if (object != nullptr && GetWindowObjectAccess().handleOf != nullptr) hwnd = GetWindowObjectAccess().handleOf(object);
    if (hwnd == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  auto intOr = [&](std::int32_t index, std::int64_t fallback) -> std::int64_t {
    return m_run.IsArgumentMissing(base + index) ? fallback : m_run.GetIntArgument(base + index);
  };
  const std::int64_t sx = intOr(0, 0), sy = intOr(1, 0), dx = intOr(4, 0), dy = intOr(5, 0);
  // The default target size reaches from the offset to the surface's far edge: offset 40 on width
  // 200 gives 160.
  const std::int64_t dw = intOr(6, m_width - dx), dh = intOr(7, m_height - dy);
  if (dx > m_width || dy > m_height || dx + dw <= 0 || dy + dh <= 0) return;
  MarkWhole();
  win::HDC own = m_pixels->GetDC();
  if (own == nullptr) return;
  win::HDC source = window ? win::GetWindowDC(hwnd) : win::GetDC(nullptr);
  if (source == nullptr) {
    // The surface's own context is already held at this point and has to be given back before
    // leaving.
    m_pixels->ReleaseDC(own);
    return;
  }
  std::int64_t width = 0, height = 0;
  // GetWindowDC covers the frame as well as the client area, so the size comes from GetWindowRect
  // to match.
  if (window) {
    win::RECT rect{};
    win::GetWindowRect(hwnd, &rect);
    width = std::int64_t{rect.right} - rect.left, height = std::int64_t{rect.bottom} - rect.top;
  } else {
    width = win::GetDeviceCaps(source, win::HORZRES), height = win::GetDeviceCaps(source, win::VERTRES);
  }
  int answer = 0;
  // A source area wholly outside skips the copy but not the releases below, and the answer stays
  // 0. The source size is read only now because its default depends on the measured width and
  // height.
  if (!(sx > width || sy > height || sx + width <= 0 || sy + height <= 0)) {
    const std::int64_t sw = intOr(2, width - sx), sh = intOr(3, height - sy);
    answer = CopyDCThroughDIB(source, own, Clamp32(sx), Clamp32(sy), Clamp32(dx), Clamp32(dy), Clamp32(sw), Clamp32(sh),
                              Clamp32(dw), Clamp32(dh), 1, 0);
  }
  // The context must be released with the same window it was obtained for, which is null for the
  // screen.
  win::ReleaseDC(window ? hwnd : nullptr, source);
  m_pixels->ReleaseDC(own);
  result->SetInt(answer);
}

// Reached from CallDrawingMember for the picture members; an id not handled here goes to the base
// class.
void CISurface::CallPictureMember(std::int32_t member_id) {
  switch (static_cast<SurfaceMember>(member_id)) {
    case SurfaceMember::LoadImage:
      LoadImageMember();
      return;
    case SurfaceMember::SaveImage:
      SaveImageMember();
      return;
    case SurfaceMember::Copy:
      CopyMember();
      return;
    case SurfaceMember::Stretch:
      StretchMember();
      return;
    case SurfaceMember::Scroll:
      ScrollMember();
      return;
    case SurfaceMember::ReverseX:
      ReverseMember(true);
      return;
    case SurfaceMember::ReverseY:
      ReverseMember(false);
      return;
    case SurfaceMember::Rotate:
      RotateMember();
      return;
    case SurfaceMember::CaptureScreen:
      CaptureMember(false);
      return;
    case SurfaceMember::CaptureWindow:
      CaptureMember(true);
      return;
    default:
      CIBaseClassImpl::CallMember(member_id);
  }
}
