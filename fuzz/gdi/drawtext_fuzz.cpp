// Random text, format flags, rectangle, tab length and margins through DrawTextExA and ExtTextOutA
// on a small DIB section.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

// Hands out the input in order, so which setting a byte drives depends on how many bytes earlier
// reads took. Byte gives 0 once the input is used up, so a short input still fills every setting.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The first byte is the highest: 00 00 01 02 gives 258. Shifting in an unsigned value avoids
  // signed overflow.
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<std::int32_t>(v);
  }
  // A coordinate near the bitmap, sometimes far outside it.
  std::int32_t Coordinate() {
    const std::uint8_t kind = Byte();
    // Kinds 0 to 15 take four more bytes for a full 32-bit value; 16 to 255 map straight to -84 to
    // 155.
    if (kind < 16) return Int();
    return static_cast<std::int32_t>(kind) - 100;
  }
  std::vector<char> Rest() {
    // at_ never passes size_, so the range is valid and may be empty.
    std::vector<char> rest(data_ + at_, data_ + size_);
    at_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Built on the first run and kept for the later ones, with the bitmap left selected in dc. State
// set on dc therefore outlives a run unless it is set again or put back.
struct Canvas {
  Canvas() {
    win::BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = 64;
    header.biHeight = -32;
    header.biPlanes = 1;
    header.biBitCount = 32;
    void* bits = nullptr;
    bitmap = win::CreateDIBSection(nullptr, reinterpret_cast<const win::BITMAPINFO*>(&header), win::DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    dc = win::CreateCompatibleDC(nullptr);
    win::SelectObject(dc, bitmap);
  }
  win::HBITMAP bitmap;
  win::HDC dc;
};

const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New", "Verdana", "No Such Face"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Canvas canvas;
  Reader in(data, size);
  win::LOGFONTA log = {};
  const std::uint8_t choice = in.Byte();
  std::strcpy(log.lfFaceName, kFaces[choice % 5]);
  log.lfHeight = static_cast<std::int8_t>(in.Byte()) / 2;  // sizes of up to 64 pixels
  log.lfWeight = (choice & 0x08) != 0 ? 700 : 400;
  log.lfItalic = (choice >> 4) & 1;
  log.lfUnderline = (choice >> 5) & 1;
  log.lfStrikeOut = (choice >> 6) & 1;
  log.lfQuality = (choice & 0x80) != 0 ? win::ANTIALIASED_QUALITY : win::NONANTIALIASED_QUALITY;
  win::HFONT font = win::CreateFontIndirectA(&log);
  win::HGDIOBJ previous = win::SelectObject(canvas.dc, font);
  win::SetBkMode(canvas.dc, (in.Byte() & 1) != 0 ? win::OPAQUE : win::TRANSPARENT);
  win::SetTextAlign(canvas.dc, in.Byte() & 0x1F);
  win::SetWindowOrgEx(canvas.dc, in.Coordinate(), in.Coordinate(), nullptr);

  const win::UINT format = static_cast<win::UINT>(in.Int()) & 0x3FFF;
  // A braced list is evaluated left to right, so the input fills left, top, right and bottom in
  // that order.
  win::RECT rect = {in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate()};
  win::DRAWTEXTPARAMS params = {sizeof(win::DRAWTEXTPARAMS), static_cast<std::int8_t>(in.Byte()),
                                static_cast<std::int8_t>(in.Byte()), static_cast<std::int8_t>(in.Byte()), 0};
  const std::int32_t x = in.Coordinate();
  const std::int32_t y = in.Coordinate();
  const win::UINT options = in.Byte() & (win::ETO_CLIPPED | win::ETO_OPAQUE);
  std::vector<char> text = in.Rest();

  // DT_CALCRECT writes the measured size into its rectangle, so it works on a copy and the drawing
  // calls below get the rectangle from the input.
  win::RECT measure = rect;
  win::DrawTextExA(canvas.dc, text.data(), static_cast<int>(text.size()), &measure, format | win::DT_CALCRECT, &params);
  win::DrawTextExA(canvas.dc, text.data(), static_cast<int>(text.size()), &rect, format & ~win::DT_CALCRECT, &params);
  win::ExtTextOutA(canvas.dc, x, y, options, &rect, text.data(), static_cast<win::UINT>(text.size()), nullptr);
  win::SIZE extent;
  win::GetTextExtentPoint32A(canvas.dc, text.data(), static_cast<int>(text.size()), &extent);

  win::SetWindowOrgEx(canvas.dc, 0, 0, nullptr);
  // The font has to leave the dc before DeleteObject, since GDI does not delete an object that is
  // still selected.
  win::SelectObject(canvas.dc, previous);
  win::DeleteObject(font);
  return 0;
}
