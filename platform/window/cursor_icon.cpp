/*
 * Draws the standard cursors and icons in code, hands them out as shared handles and paints icons
 * onto a DC. LoadCursor and LoadIcon draw a picture on a 32 x 32 canvas the first time an id is
 * asked for, turn it into an icon object and keep the handle in a table for later calls. SetCursor
 * and GetCursor keep the current cursor in the same shared record. One mutex guards that record
 * and is not recursive, so functions that take it must not call each other while holding it.
 */
#include "platform/window/cursor_icon.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/window/desktop_backend.h"

namespace platform {
namespace {

constexpr int kSide = 32;
// Colours here use only the low 24 bits, so a value in the top byte cannot be mistaken for one,
// black included.
constexpr std::uint32_t kClear = 0xFF000000u;  // marks a transparent pixel while drawing
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// A 32 x 32 picture; kClear where nothing is drawn.
struct Canvas {
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(kSide * kSide, kClear);
  bool In(int x, int y) const { return x >= 0 && y >= 0 && x < kSide && y < kSide; }
  // Points outside the canvas are ignored, so shapes may run over the edge.
  void Set(int x, int y, std::uint32_t c) {
    if (In(x, y)) px[static_cast<std::size_t>(y) * kSide + x] = c;
  }
  std::uint32_t At(int x, int y) const { return In(x, y) ? px[static_cast<std::size_t>(y) * kSide + x] : kClear; }
  // Steps along the longer axis and includes both ends. From (0, 0) to (4, 2) there are 4 steps
  // with y going 0, 0, 1, 1, 2; equal ends give 0 steps, where the guards avoid dividing by zero.
  void Line(int x0, int y0, int x1, int y1, std::uint32_t c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      Set(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0), c);
    }
  }
  // The right and bottom edges are exclusive: Box(4, 16, 7, 20) fills columns 4 to 6 and rows 16
  // to 19.
  void Box(int l, int t, int r, int b, std::uint32_t c) {
    for (int y = t; y < b; ++y) {
      for (int x = l; x < r; ++x) Set(x, y, c);
    }
  }
  // Every clear pixel next to a drawn one gets c: the outline that keeps a shape visible on any
  // background.
  void Outline(std::uint32_t c) {
    // Each row as a bit mask of its drawn pixels, widened by one pixel to each side; a pixel is
    // next to a drawn one when the widened rows above, at and below it have its bit.
    static_assert(kSide <= 32);
    // All masks are built before any pixel is written; otherwise the new outline would count as
    // drawn and keep growing.
    std::uint32_t drawn[kSide] = {}, wide[kSide] = {};
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if (px[static_cast<std::size_t>(y) * kSide + x] != kClear) drawn[y] |= std::uint32_t{1} << x;
      }
      // A pixel at x = 5 is bit 0x20 and widens to 0x70, columns 4 to 6. Bits shifted past either
      // end drop out, so nothing wraps round to the other side.
      wide[y] = drawn[y] | drawn[y] << 1 | drawn[y] >> 1;
    }
    for (int y = 0; y < kSide; ++y) {
      // Joining three widened rows makes diagonal neighbours count too; the next line leaves out
      // the drawn pixels themselves.
      const std::uint32_t near = wide[y] | (y > 0 ? wide[y - 1] : 0) | (y + 1 < kSide ? wide[y + 1] : 0);
      const std::uint32_t ring = near & ~drawn[y];
      for (int x = 0; x < kSide; ++x) {
        if (ring >> x & 1) px[static_cast<std::size_t>(y) * kSide + x] = c;
      }
    }
  }
  // The radius is inclusive: radius 13 around 15 covers 2 to 28.
  void Disc(int cx, int cy, int radius, std::uint32_t c) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
      for (int x = cx - radius; x <= cx + radius; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Set(x, y, c);
      }
    }
  }
};

// A double-headed arrow along (dx, dy) through the centre.
void SizeArrow(Canvas& c, int dx, int dy) {
  // dx and dy are each -1, 0 or 1, so a horizontal arrow runs from x = 8 to x = 22.
  const int cx = 15, cy = 15, reach = 7;
  c.Line(cx - dx * reach, cy - dy * reach, cx + dx * reach, cy + dy * reach, kBlack);
  for (int s : {-1, 1}) {
    const int tx = cx + s * dx * reach, ty = cy + s * dy * reach;
    // Each step back from the tip is wider by one on both sides. For the right tip (22, 15), i = 3
    // gives the column x = 19 from y = 12 to y = 18.
    for (int i = 1; i <= 3; ++i) {
      // The head's two sides, perpendicular steps back from the tip.
      const int bx = tx - s * dx * i, by = ty - s * dy * i;
      c.Set(bx - dy * i, by + dx * i, kBlack);
      c.Set(bx + dy * i, by - dx * i, kBlack);
      c.Line(bx - dy * i, by + dx * i, bx + dy * i, by - dx * i, kBlack);
    }
  }
}

// Draws standard cursor `id`; answers its hot spot.
win::POINT DrawCursor(int id, Canvas& c) {
  // Cases that return have added their own outline; the size arrows break out and share the one at
  // the end. The hot spot is the pixel that does the pointing, such as an arrow's tip, or the
  // centre.
  switch (id) {
    case 32512:  // arrow
      // Rows grow from 1 pixel to 11 at y = 10 and then stay at 11; the box after the loop is the
      // tail.
      for (int y = 0; y < 16; ++y) c.Box(0, y, std::min(y, 10) + 1, y + 1, kWhite);
      c.Box(4, 16, 7, 20, kWhite);
      c.Outline(kBlack);
      return {0, 0};
    case 32514:  // wait: an hourglass
      for (int y = 0; y < 20; ++y) {
        // The half width shrinks from 8 at the top to 2 at y = 9, is 1 at y = 10 and grows back to
        // 7 at y = 19. Each row is 2 * half + 1 pixels wide.
        const int half = y < 10 ? 8 - y * 7 / 10 : 1 + (y - 10) * 7 / 10;
        c.Box(15 - half, y + 6, 16 + half, y + 7, kWhite);
      }
      c.Box(6, 4, 26, 6, kBlack);
      c.Box(6, 26, 26, 28, kBlack);
      c.Outline(kBlack);
      return {15, 15};
    case 32513:  // I-beam
      c.Line(15, 7, 15, 23, kBlack);
      c.Line(12, 6, 14, 6, kBlack);
      c.Line(16, 6, 18, 6, kBlack);
      c.Line(12, 24, 14, 24, kBlack);
      c.Line(16, 24, 18, 24, kBlack);
      c.Outline(kWhite);
      return {15, 15};
    case 32515:  // cross
      c.Line(15, 5, 15, 25, kBlack);
      c.Line(5, 15, 25, 15, kBlack);
      c.Outline(kWhite);
      return {15, 15};
    case 32516:  // up arrow
      // Row i is 2i + 1 pixels wide, from the single pixel of the tip, which is also the hot spot,
      // to 13.
      for (int i = 0; i < 7; ++i) c.Box(15 - i, 4 + i, 16 + i, 5 + i, kWhite);
      c.Box(13, 11, 18, 26, kWhite);
      c.Outline(kBlack);
      return {15, 4};
    case 32642: SizeArrow(c, 1, 1); break;
    case 32643: SizeArrow(c, 1, -1); break;
    case 32644: SizeArrow(c, 1, 0); break;
    case 32645: SizeArrow(c, 0, 1); break;
    // Both arrows are drawn before the shared outline, so no white line cuts through the crossing.
    case 32646:
      SizeArrow(c, 1, 0);
      SizeArrow(c, 0, 1);
      break;
    case 32648:  // no: a ring with a bar across
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const int d = (x - 15) * (x - 15) + (y - 15) * (y - 15);
          // Squared distances, so the ring lies between a radius of about 6.5 and 9.
          if (d <= 81 && d >= 42) c.Set(x, y, kBlack);
        }
      }
      c.Line(10, 10, 20, 20, kBlack);
      // The same line one pixel further right, to thicken the bar.
      c.Line(11, 10, 21, 20, kBlack);
      c.Outline(kWhite);
      return {15, 15};
    default: break;
  }
  c.Outline(kWhite);
  return {15, 15};
}

// Icon ids reuse the cursor numbers for other pictures. Shapes are painted in order, later ones
// covering earlier ones, so backgrounds come first.
void DrawIconPicture(int id, Canvas& c) {
  switch (id) {
    case 32512:  // application: a window
      c.Box(2, 4, 30, 28, kBlack);
      c.Box(3, 5, 29, 9, 0x000080);
      c.Box(3, 10, 29, 27, kWhite);
      break;
    case 32513:  // error: a red disc with a white cross
      c.Disc(15, 15, 13, 0xFF0000);
      // Each step puts a 2 x 2 block on both diagonals, which gives the cross its thickness.
      for (int i = -6; i <= 6; ++i) {
        c.Box(15 + i - 1, 15 + i - 1, 15 + i + 1, 15 + i + 1, kWhite);
        c.Box(15 + i - 1, 15 - i - 1, 15 + i + 1, 15 - i + 1, kWhite);
      }
      break;
    case 32514:  // question: a white disc with a blue question mark
      c.Disc(15, 15, 13, kWhite);
      c.Box(11, 7, 20, 9, 0x0000FF);
      c.Box(18, 9, 20, 14, 0x0000FF);
      c.Box(14, 14, 20, 16, 0x0000FF);
      c.Box(14, 16, 16, 19, 0x0000FF);
      c.Box(14, 21, 16, 23, 0x0000FF);
      c.Outline(kBlack);
      break;
    case 32515:  // exclamation: a yellow triangle with a black mark
      for (int y = 3; y < 29; ++y) {
        // Widens by two pixels every second row, from 2 at y = 3 to 26 at y = 28.
        const int half = (y - 3) / 2 + 1;
        c.Box(16 - half, y, 16 + half, y + 1, 0xFFFF00);
      }
      c.Box(15, 10, 17, 21, kBlack);
      c.Box(15, 23, 17, 26, kBlack);
      c.Outline(kBlack);
      break;
    case 32516:  // information: a white disc with a blue i
      c.Disc(15, 15, 13, kWhite);
      c.Box(14, 7, 17, 10, 0x0000FF);
      c.Box(14, 12, 17, 23, 0x0000FF);
      c.Outline(kBlack);
      break;
    case 32517:  // logo: four coloured panes
      c.Box(4, 4, 15, 15, 0xFF0000);
      c.Box(17, 4, 28, 15, 0x00FF00);
      c.Box(4, 17, 15, 28, 0x0000FF);
      c.Box(17, 17, 28, 28, 0xFFFF00);
      break;
    default:  // the program: a lit marquee, a dark frame with a row of lights
      c.Box(1, 6, 31, 26, 0x800000);
      c.Box(3, 8, 29, 24, 0x000080);
      // Places lights at x = 5, 9, 13, 17, 21 and 25, six in each row.
      for (int x = 5; x < 28; x += 4) {
        c.Box(x, 10, x + 2, 12, 0xFFFF00);
        c.Box(x, 20, x + 2, 22, 0xFFFF00);
      }
      c.Box(6, 14, 26, 18, kWhite);
      break;
  }
}

// An icon or cursor object of the GDI layer from a canvas: drawn pixels opaque, clear ones not.
win::HICON MakeIcon(const Canvas& c, bool is_icon, win::POINT hot) {
  gdi::IconImage image;
  image.is_icon = is_icon;
  image.width = image.height = kSide;
  image.hot_x = hot.x;
  image.hot_y = hot.y;
  image.argb.resize(c.px.size());
  // The meaning of the top byte turns round here: clear pixels become 0, and drawn ones get full
  // alpha. Black thus becomes 0xFF000000, the very value that meant clear on the canvas.
  for (std::size_t i = 0; i < c.px.size(); ++i) image.argb[i] = c.px[i] == kClear ? 0 : 0xFF000000u | c.px[i];
  return gdi::CreateIconFromImage(image);
}

// State shared by all threads and guarded by lock. Cursors and icons need separate tables because
// the same id names a picture in each; cursor_ids leads from a handle back to its id.
struct Shared {
  std::mutex lock;
  std::unordered_map<int, win::HICON> cursors;
  std::unordered_map<int, win::HICON> icons;
  std::unordered_map<win::HCURSOR, int> cursor_ids;
  win::HCURSOR current = nullptr;
  bool set = false;  // before the first SetCursor the desktop shows the arrow
};

Shared& TheShared() {
  // Never deleted, so it remains usable by calls made while static objects are being destroyed.
  static Shared* shared = new Shared;
  return *shared;
}

win::HICON AsIcon(win::HCURSOR cursor) { return reinterpret_cast<win::HICON>(cursor); }

// Asks the GDI layer for the image to learn whether the handle still names an icon; a null handle
// is not alive.
bool Alive(win::HICON icon) {
  gdi::IconImage image;
  return icon && gdi::GetIconImage(icon, &image);
}

// The shared object for id, made again when someone destroyed it.
template <class Make>
win::HICON SharedObject(std::unordered_map<int, win::HICON>& table, int id, Make make) {
  // The caller holds the shared lock, so two threads cannot both make the object for one id. A
  // failed make is not stored, and the next call tries again.
  auto it = table.find(id);
  if (it != table.end() && Alive(it->second)) return it->second;
  win::HICON made = make();
  if (made) table[id] = made;
  return made;
}

bool IsStandardCursor(int id) {
  return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || id == 32648;
}

}  // namespace

int StandardCursorId(win::HCURSOR cursor) {
  Shared& s = TheShared();
  std::lock_guard guard(s.lock);
  auto it = s.cursor_ids.find(cursor);
  // A destroyed cursor may still be in the map, so the entry counts only while its handle is
  // alive. The answer 0 stands for no standard cursor.
  return it != s.cursor_ids.end() && Alive(AsIcon(cursor)) ? it->second : 0;
}

}  // namespace platform

namespace win {

HCURSOR LoadCursor(HINSTANCE instance, const CHAR* name) {
  // The pointer itself carries a number in the manner of MAKEINTRESOURCE and is never read as a
  // string.
  const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  if (instance || !platform::IsStandardCursor(id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  platform::Shared& s = platform::TheShared();
  std::lock_guard guard(s.lock);
  HCURSOR cursor = reinterpret_cast<HCURSOR>(platform::SharedObject(s.cursors, id, [id] {
    platform::Canvas c;
    const POINT hot = platform::DrawCursor(id, c);
    return platform::MakeIcon(c, false, hot);
  }));
  // Recorded on each load, so a cursor made anew under another handle is known as well.
  if (cursor) s.cursor_ids[cursor] = id;
  return cursor;
}

HICON LoadIcon(HINSTANCE instance, const CHAR* name) {
  const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  // Standard icons require a null instance; the program's own icon is given out for any instance.
  const bool standard = !instance && id >= 32512 && id <= 32517;
  if (!standard && id != kProgramIconId) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  platform::Shared& s = platform::TheShared();
  std::lock_guard guard(s.lock);
  return platform::SharedObject(s.icons, id, [id] {
    platform::Canvas c;
    platform::DrawIconPicture(id, c);
    return platform::MakeIcon(c, true, {16, 16});
  });
}

HCURSOR SetCursor(HCURSOR cursor) {
  platform::Shared& s = platform::TheShared();
  HCURSOR old;
  {
    std::lock_guard guard(s.lock);
    // The first call answers null, although the desktop was showing the arrow until then.
    old = s.set ? s.current : nullptr;
    s.current = cursor;
    s.set = true;
  }
  // Sent after the lock is released: a receiver that asks for the cursor takes the same mutex.
  if (old != cursor) platform::NotifyCursorChanged();
  return old;
}

HCURSOR GetCursor() {
  platform::Shared& s = platform::TheShared();
  {
    // The inner block frees the mutex before LoadCursor locks it again; holding it would deadlock.
    std::lock_guard guard(s.lock);
    if (s.set) return s.current;
  }
  return LoadCursor(nullptr, IDC_ARROW);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  platform::gdi::IconImage image;
  // DI_NORMAL combines DI_IMAGE and DI_MASK, so either flag alone is enough to go on.
  if (!dc || !platform::gdi::GetIconImage(icon, &image) || !(flags & DI_NORMAL)) return FALSE;
  if (width <= 0) width = image.width;
  if (height <= 0) height = image.height;
  for (int row = 0; row < height; ++row) {
    // Picks the nearest source row by integer scaling: drawing 32 rows into 16 takes row 10 for
    // row 5, and into 64 takes row 2. The product is 64 bits wide to avoid overflow.
    const int sy = static_cast<int>(static_cast<long long>(row) * image.height / height);
    for (int col = 0; col < width; ++col) {
      const int sx = static_cast<int>(static_cast<long long>(col) * image.width / width);
      const std::uint32_t pixel = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
      const bool opaque = (pixel >> 24) != 0;
      // With the mask, transparent pixels leave the background as it is; without it they are
      // painted too.
      if (!opaque && (flags & DI_MASK)) continue;
      // Stays black when only the mask is asked for, which draws the icon as a silhouette.
      COLORREF colour = 0;
      if (flags & DI_IMAGE) {
        // The image keeps red in bits 16 to 23 while a COLORREF has it in the lowest byte, so the
        // channels are taken apart and put together again.
        colour = RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
      }
      SetPixel(dc, x + col, y + row, colour);
    }
  }
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

}  // namespace win
