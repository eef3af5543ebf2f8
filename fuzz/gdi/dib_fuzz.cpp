// Bytes as a BITMAPINFO with its colour table and bits, through CreateDIBSection, SetDIBits,
// StretchDIBits, GetDIBits and the surface handle's DIB import. Nothing may crash, read or write
// out of bounds, or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"

namespace {

// Keeps every run short: images above this many pixels are refused before they reach the layer.
constexpr std::int64_t kMaxFuzzPixels = 1 << 18;

struct Target {
  Target() {
    AttachGraphicsThread();
    dc = win::CreateCompatibleDC(nullptr);
    win::BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 64;
    h.biHeight = -48;
    h.biPlanes = 1;
    h.biBitCount = 32;
    void* bits = nullptr;
    section = win::CreateDIBSection(dc, reinterpret_cast<const win::BITMAPINFO*>(&h), win::DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
    win::SelectObject(dc, section);
  }
  win::HDC dc = nullptr;
  win::HBITMAP section = nullptr;
};

std::int32_t Read32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Target target;
  if (size < 8 + 40) return 0;
  // Eight bytes of choices, then the BITMAPINFO and what follows it.
  const std::uint8_t* choices = data;
  const win::UINT usage = choices[0] & 1;
  const std::size_t info_length = size - 8;
  std::vector<std::uint64_t> aligned((info_length + 7) / 8);
  std::memcpy(aligned.data(), data + 8, info_length);
  auto* info = reinterpret_cast<win::BITMAPINFO*>(aligned.data());
  const std::int64_t width = info->bmiHeader.biWidth, height = info->bmiHeader.biHeight;
  if (width * (height < 0 ? -height : height) > kMaxFuzzPixels) return 0;
  // The bits start where choices[1] says, inside the same bytes.
  const std::size_t offset = std::min<std::size_t>(info_length, 40 + 4u * choices[1]);
  const std::uint8_t* bits = reinterpret_cast<const std::uint8_t*>(aligned.data()) + offset;
  const std::size_t bits_length = info_length - offset;

  void* section_bits = nullptr;
  if (win::HBITMAP section = win::CreateDIBSection(target.dc, info, usage, &section_bits, nullptr, 0, info_length)) {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, section);
    win::SetDIBits(dc, section, choices[2] & 7, choices[3], bits, info, usage, info_length, bits_length);
    win::BitBlt(target.dc, choices[4] % 70 - 3, choices[5] % 50 - 3, 70, 50, dc, 0, 0, 0x00CC0020u ^ (choices[6] << 16));
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(section);
  }
  win::StretchDIBits(target.dc, Read32(choices) % 100, choices[4] - 128, choices[5] - 100, choices[6] - 100,
                     choices[7] % 9 - 2, choices[2] % 9 - 2, choices[3] - 128, choices[1] - 128, bits, info, usage,
                     0x00CC0020u, info_length, bits_length);
  std::vector<std::uint8_t> out(1 << 16);
  win::GetDIBits(target.dc, target.section, choices[2], choices[3], out.data(), info, usage, info_length, out.size());
  // The same format at the target's size, so that the conversion runs.
  std::vector<std::uint64_t> resized(aligned);
  auto* same = reinterpret_cast<win::BITMAPINFO*>(resized.data());
  same->bmiHeader.biWidth = 64;
  same->bmiHeader.biHeight = choices[1] & 1 ? 48 : -48;
  win::GetDIBits(target.dc, target.section, choices[2] & 63, choices[3], out.data(), same, usage, info_length,
                 choices[4] & 1 ? out.size() : choices[5]);
  win::GetDIBits(target.dc, target.section, 0, 48, nullptr, same, usage, info_length, 0);

  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, choices[7] & 1 ? 8 : 32, 0, 0);
  cSurfaceHandle surface;
  surface.Create(8, 8, prototype);
  surface.ImportDIB(&info->bmiHeader, info_length, nullptr, 0, choices[0] & 5);
  return 0;
}
