/*
 * Keeps offscreen pixel buffers and window ports in one set of live ports, and paints the current
 * video frame of a movie into either kind. An offscreen port is a DIB section selected into a
 * memory DC, and frames are written straight into its pixels; a window port holds only the window
 * and is painted through GDI. SetMovieGWorld and SetMovieBox store the target and ask for a
 * redraw. MoviesTask, which the program has to call repeatedly, then finds the frame for the
 * movie's time and draws it if it differs from the last one drawn.
 */
#include "platform/media/gworld.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/media/movie_model.h"
#include "platform/window/device_context.h"
#include "platform/window/window_rects.h"

namespace qt {

struct GDeviceRecord {
  int unused = 0;
};

// A non-null window marks a window port, whose dc, bitmap and pixmap stay empty. Code that needs
// pixels has to test it first.
struct GrafPortRecord {
  // An offscreen GWorld, or a window's port.
  win::HWND window = nullptr;
  win::HDC dc = nullptr;
  win::HBITMAP bitmap = nullptr;
  win::HGDIOBJ old_bitmap = nullptr;
  PixMap pixmap{};
  // A PixMapHandle is the address of this field, a pointer to a pointer, so the record must stay
  // at one address while handles to it exist.
  PixMap* master = &pixmap;
  int locks = 0;
  std::vector<RGBColor> palette;                         // 8 bits
  // Filled by Nearest as colours turn up. It stays valid because the palette does not change after
  // MakeWorld.
  std::unordered_map<std::uint32_t, std::uint8_t> nearest;  // 24-bit colour -> palette index
};

namespace {

GDeviceRecord g_device;
std::mutex g_lock;
// The set is allocated once and never freed, so ports can still be looked up while static objects
// are being destroyed at exit.
std::set<CGrafPtr>& Ports() {
  static auto* ports = new std::set<CGrafPtr>;
  return *ports;
}
// Each thread has its own current port and device, so SetGWorld on one thread does not redirect
// drawing set up on another.
thread_local CGrafPtr t_port = nullptr;
thread_local GDHandle t_device = &g_device;

// Compares the pointer with the live ports without dereferencing it, so a null or already disposed
// port simply gives false. It takes g_lock, which is not recursive, so it must not be called with
// the lock held.
bool IsPort(CGrafPtr port) {
  std::lock_guard<std::mutex> hold(g_lock);
  return port && Ports().count(port) != 0;
}

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

QDErr MakeWorld(GWorldPtr* offscreen, OSType format, int bits, const Rect* bounds, CTabHandle table) {
  if (!offscreen || !bounds || Width(*bounds) <= 0 || Height(*bounds) <= 0) return paramErr;
  *offscreen = nullptr;
  // ctSize is the entry count minus one: 0 to 255 stands for 1 to 256 colours.
  if (bits == 8 && (!table || !*table || (*table)->ctSize < 0 || (*table)->ctSize > 255)) return paramErr;
  // Stands in for a BITMAPINFO with room behind the header for either 256 palette entries or the
  // three colour masks.
  struct {
    win::BITMAPINFOHEADER header;
    win::DWORD extra[256];
  } info{};
  info.header.biSize = sizeof(win::BITMAPINFOHEADER);
  info.header.biWidth = Width(*bounds);
  // A negative height makes the bitmap top-down. DrawIntoWorld depends on this when it finds row y
  // at baseAddr + y * rowBytes.
  info.header.biHeight = -Height(*bounds);
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<win::WORD>(bits);
  info.header.biCompression = win::BI_RGB;
  auto world = std::unique_ptr<GrafPortRecord>(new (std::nothrow) GrafPortRecord);
  if (!world) return memFullErr;
  // Plain BI_RGB at 16 bits means 5-5-5, so 5-6-5 has to be spelled out with masks for red, green
  // and blue.
  if (format == k16LE565PixelFormat) {
    info.header.biCompression = win::BI_BITFIELDS;
    info.extra[0] = 0xF800;
    info.extra[1] = 0x07E0;
    info.extra[2] = 0x001F;
  }
  if (bits == 8) {
    const int count = (*table)->ctSize + 1;
    info.header.biClrUsed = static_cast<win::DWORD>(count);
    auto* colours = reinterpret_cast<win::RGBQUAD*>(info.extra);
    for (int i = 0; i < count; ++i) {
      // Colour components have 16 bits and the DIB takes the high byte, so 0xFFFF becomes 0xFF.
      // The full values are kept in the palette for Nearest.
      const RGBColor c = (*table)->ctTable[i].rgb;
      world->palette.push_back(c);
      colours[i] = win::RGBQUAD{static_cast<win::BYTE>(c.blue >> 8), static_cast<win::BYTE>(c.green >> 8),
                                static_cast<win::BYTE>(c.red >> 8), 0};
    }
  }
  void* bits_memory = nullptr;
  world->bitmap = win::CreateDIBSection(nullptr, reinterpret_cast<const win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS,
                                        &bits_memory, nullptr, 0, sizeof(info));
  if (!world->bitmap || !bits_memory) return memFullErr;
  world->dc = win::CreateCompatibleDC(nullptr);
  if (!world->dc) {
    // The record has no destructor that releases GDI objects, so the bitmap is deleted by hand;
    // unique_ptr frees only the record.
    win::DeleteObject(world->bitmap);
    return memFullErr;
  }
  // The previous bitmap is kept because DisposeGWorld must select it back before the new one can
  // be deleted.
  world->old_bitmap = win::SelectObject(world->dc, world->bitmap);
  PixMap& p = world->pixmap;
  p.baseAddr = static_cast<Ptr>(bits_memory);
  // DIB rows are padded to 4 bytes. A width of 5 at 24 bits is 120 bits, rounded up to 128, which
  // gives 16 bytes per row.
  p.rowBytes = ((Width(*bounds) * bits + 31) & ~31) / 8;
  // The bounds are moved to the origin: a request from 10 to 330 across becomes 0 to 320.
  p.bounds = Rect{0, 0, static_cast<std::int16_t>(Height(*bounds)), static_cast<std::int16_t>(Width(*bounds))};
  p.pixelSize = static_cast<std::int16_t>(bits);
  p.pixelFormat = format;
  // The caller's table handle is only borrowed; DisposeGWorld does not dispose of it.
  p.pmTable = bits == 8 ? table : nullptr;
  GWorldPtr w = world.release();
  std::lock_guard<std::mutex> hold(g_lock);
  Ports().insert(w);
  *offscreen = w;
  return noErr;
}

// Picks the palette entry with the smallest squared distance, the lowest index winning a tie. With
// black and white, grey 100 is 30000 from black and 72075 from white, so it becomes black. An
// empty palette gives 0.
std::uint8_t Nearest(GrafPortRecord* w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t key = (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
  const auto it = w->nearest.find(key);
  if (it != w->nearest.end()) return it->second;
  int best = 0;
  long best_distance = -1;
  for (std::size_t i = 0; i < w->palette.size(); ++i) {
    const long dr = static_cast<long>(w->palette[i].red >> 8) - r;
    const long dg = static_cast<long>(w->palette[i].green >> 8) - g;
    const long db = static_cast<long>(w->palette[i].blue >> 8) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
    }
  }
  // The cache stops growing at 65536 colours; later new colours are searched for each time.
  if (w->nearest.size() < (1u << 16)) w->nearest.emplace(key, static_cast<std::uint8_t>(best));
  return static_cast<std::uint8_t>(best);
}

// Scales the BGRA frame (nearest pixel) into `box` of the GWorld, clipped to its bounds.
void DrawIntoWorld(GrafPortRecord* w, const std::uint8_t* frame, int fw, int fh, const Rect& box) {
  const int bw = Width(box);
  const int bh = Height(box);
  if (bw <= 0 || bh <= 0 || fw <= 0 || fh <= 0) return;
  const PixMap& p = w->pixmap;
  const int x0 = std::max<int>(box.left, 0);
  const int x1 = std::min<int>(box.right, p.bounds.right);
  const int y0 = std::max<int>(box.top, 0);
  const int y1 = std::min<int>(box.bottom, p.bounds.bottom);
  std::vector<int> source_x(static_cast<std::size_t>(std::max(x1 - x0, 0)));
  // Source columns are worked out once for all rows, measured from the unclipped box edge so that
  // a partly hidden box shows the right part of the frame. With a 320 wide frame in a 640 wide box
  // at left 0, x = 101 reads column 50.
  for (int x = x0; x < x1; ++x) source_x[static_cast<std::size_t>(x - x0)] = static_cast<int>(static_cast<long long>(x - box.left) * fw / bw);
  for (int y = y0; y < y1; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y - box.top) * fh / bh);
    const std::uint8_t* row = frame + static_cast<std::size_t>(sy) * fw * 4;
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(p.baseAddr) + static_cast<std::size_t>(y) * p.rowBytes;
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* s = row + static_cast<std::size_t>(source_x[static_cast<std::size_t>(x - x0)]) * 4;
      const std::uint8_t b = s[0], g = s[1], r = s[2];
      switch (p.pixelFormat) {
        case k32BGRAPixelFormat: {
          std::uint8_t* d = out + static_cast<std::size_t>(x) * 4;
          d[0] = b;
          d[1] = g;
          d[2] = r;
          d[3] = 0xFF;
          break;
        }
        case k24BGRPixelFormat: {
          std::uint8_t* d = out + static_cast<std::size_t>(x) * 3;
          d[0] = b;
          d[1] = g;
          d[2] = r;
          break;
        }
        case k16LE555PixelFormat:
        case k16LE565PixelFormat: {
          // The low bits of each component are dropped to fit. Pure red, 255, becomes 31 and gives
          // 0x7C00 in 5-5-5 or 0xF800 in 5-6-5; the low byte is stored first.
          const std::uint16_t v = p.pixelFormat == k16LE555PixelFormat
                                      ? static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                                      : static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          out[static_cast<std::size_t>(x) * 2] = static_cast<std::uint8_t>(v & 0xFF);
          out[static_cast<std::size_t>(x) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        }
        // Only the 8-bit indexed format is left here, since MakeWorld's callers accept no others.
        default:
          out[x] = Nearest(w, r, g, b);
          break;
      }
    }
  }
}

void DrawIntoWindow(GrafPortRecord* port, const std::vector<std::uint8_t>& frame, int fw, int fh, const Rect& box) {
  win::HDC dc = win::GetDC(port->window);
  if (!dc) return;
  win::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = fw;
  // The frame's first row is its top row, hence the negative height.
  info.bmiHeader.biHeight = -fh;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win::BI_RGB;
  constexpr win::DWORD kSourceCopy = 0x00CC0020;
  win::StretchDIBits(dc, box.left, box.top, Width(box), Height(box), 0, 0, fw, fh, frame.data(), &info,
                     win::DIB_RGB_COLORS, kSourceCopy, sizeof(win::BITMAPINFOHEADER), frame.size());
  win::ReleaseDC(port->window, dc);
}

}  // namespace

CTabHandle NewColorTable(int count) {
  if (count < 1 || count > 256) return nullptr;
  // 8 bytes of header plus 8 per entry, so 256 colours take 2056 bytes. The caller fills in the
  // colours.
  Handle h = NewHandle(static_cast<Size>(8 + 8 * count));
  if (!h) return nullptr;
  auto table = reinterpret_cast<CTabHandle>(h);
  (*table)->ctSize = static_cast<std::int16_t>(count - 1);
  for (int i = 0; i < count; ++i) (*table)->ctTable[i].value = static_cast<std::int16_t>(i);
  return table;
}

void DisposeColorTable(CTabHandle table) { DisposeHandle(reinterpret_cast<Handle>(table)); }

QDErr NewGWorld(GWorldPtr* offscreen, std::int16_t depth, const Rect* bounds, CTabHandle table, GDHandle, GWorldFlags) {
  OSType format = 0;
  switch (depth) {
    case 8: format = k8IndexedPixelFormat; break;
    // A depth of 16 always means 5-5-5; a caller that wants 5-6-5 has to use QTNewGWorld.
    case 16: format = k16LE555PixelFormat; break;
    case 24: format = k24BGRPixelFormat; break;
    case 32: format = k32BGRAPixelFormat; break;
    default:
      if (offscreen) *offscreen = nullptr;
      SetMoviesError(paramErr);
      return paramErr;
  }
  const QDErr error = MakeWorld(offscreen, format, depth, bounds, table);
  SetMoviesError(error);
  return error;
}

QDErr QTNewGWorld(GWorldPtr* offscreen, OSType format, const Rect* bounds, CTabHandle table, GDHandle, GWorldFlags) {
  int bits = 0;
  if (format == k16LE555PixelFormat || format == k16LE565PixelFormat) bits = 16;
  if (format == k24BGRPixelFormat) bits = 24;
  if (format == k32BGRAPixelFormat) bits = 32;
  if (format == k8IndexedPixelFormat) bits = 8;
  // Zero bits means that no supported format matched.
  if (!bits) {
    if (offscreen) *offscreen = nullptr;
    SetMoviesError(paramErr);
    return paramErr;
  }
  const QDErr error = MakeWorld(offscreen, format, bits, bounds, table);
  SetMoviesError(error);
  return error;
}

void DisposeGWorld(GWorldPtr world) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The check and the removal happen under one lock, so a second dispose of the same world finds
    // nothing and returns. Window ports are refused and belong to DestroyPortAssociation.
    if (!world || world->window || !Ports().erase(world)) return;
  }
  // Only this thread's current port is cleared. GetGWorld checks the port again, which covers
  // other threads that still hold it.
  if (t_port == world) t_port = nullptr;
  // The order matters: a bitmap cannot be deleted while it is selected into a DC.
  win::SelectObject(world->dc, world->old_bitmap);
  win::DeleteDC(world->dc);
  win::DeleteObject(world->bitmap);
  delete world;
}

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return IsPort(world) && !world->window ? &world->master : nullptr; }

namespace {
// Finds the port by comparing addresses, so a handle to a disposed world gives null instead of
// being followed.
GrafPortRecord* OwnerOf(PixMapHandle pixels) {
  if (!pixels) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  for (CGrafPtr port : Ports()) {
    if (&port->master == pixels) return port;
  }
  return nullptr;
}
}  // namespace

Boolean LockPixels(PixMapHandle pixels) {
  GrafPortRecord* world = OwnerOf(pixels);
  if (!world) return 0;
  // The count is only bookkeeping, as the DIB memory does not move and GetPixBaseAddr works
  // without a lock.
  ++world->locks;
  return 1;
}

void UnlockPixels(PixMapHandle pixels) {
  GrafPortRecord* world = OwnerOf(pixels);
  if (world && world->locks > 0) --world->locks;
}

Ptr GetPixBaseAddr(PixMapHandle pixels) {
  GrafPortRecord* world = OwnerOf(pixels);
  return world ? world->pixmap.baseAddr : nullptr;
}

GDHandle GetGWorldDevice(GWorldPtr world) { return IsPort(world) ? &g_device : nullptr; }

void GetPortBounds(CGrafPtr port, Rect* bounds) {
  if (!bounds) return;
  *bounds = Rect{};
  if (!IsPort(port)) return;
  if (port->window) {
    win::RECT client{};
    win::GetClientRect(port->window, &client);
    *bounds = Rect{0, 0, static_cast<std::int16_t>(client.bottom), static_cast<std::int16_t>(client.right)};
  } else {
    *bounds = port->pixmap.bounds;
  }
}

win::HDC GetPortHDC(CGrafPtr port) { return IsPort(port) && !port->window ? port->dc : nullptr; }

CGrafPtr CreatePortAssociation(win::HWND window, Ptr, long) {
  if (!window) return nullptr;
  auto* port = new (std::nothrow) GrafPortRecord;
  if (!port) return nullptr;
  port->window = window;
  std::lock_guard<std::mutex> hold(g_lock);
  Ports().insert(port);
  return port;
}

void DestroyPortAssociation(CGrafPtr port) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!port || !port->window || !Ports().erase(port)) return;
  }
  if (t_port == port) t_port = nullptr;
  delete port;
}

win::HWND GetPortNativeWindow(CGrafPtr port) { return IsPort(port) ? port->window : nullptr; }

void SetGWorld(CGrafPtr port, GDHandle device) {
  t_port = IsPort(port) ? port : nullptr;
  t_device = device ? device : &g_device;
}

void GetGWorld(CGrafPtr* port, GDHandle* device) {
  if (port) *port = IsPort(t_port) ? t_port : nullptr;
  if (device) *device = t_device;
}

void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle) {
  if (!IsLiveMovie(movie)) return SetMoviesError(invalidMovie);
  // A null port means the calling thread's current port at this moment; later SetGWorld calls do
  // not change it.
  movie->port = port ? port : t_port;
  movie->redraw = true;
  SetMoviesError(noErr);
}

void GetMovieGWorld(Movie movie, CGrafPtr* port, GDHandle* device) {
  if (!IsLiveMovie(movie)) return SetMoviesError(invalidMovie);
  if (port) *port = movie->port;
  if (device) *device = &g_device;
  SetMoviesError(noErr);
}

void SetMovieBox(Movie movie, const Rect* box) {
  if (!IsLiveMovie(movie) || !box) return SetMoviesError(!box ? paramErr : invalidMovie);
  movie->box = *box;
  movie->has_box = true;
  movie->redraw = true;
  SetMoviesError(noErr);
}

void GetMovieBox(Movie movie, Rect* box) {
  if (!IsLiveMovie(movie) || !box) return SetMoviesError(!box ? paramErr : invalidMovie);
  if (movie->has_box) {
    *box = movie->box;
  } else {
    Fixed w = 0, h = 0;
    // Without a box of its own the movie uses the size of its first enabled video track, or an
    // empty box if it has none. Sizes are 16.16 fixed point, so the shift leaves whole pixels.
    if (Track t = GetMovieIndTrackType(movie, 1, VideoMediaType, movieTrackMediaType | movieTrackEnabledOnly)) {
      w = t->width;
      h = t->height;
    }
    *box = Rect{0, 0, static_cast<std::int16_t>(h >> 16), static_cast<std::int16_t>(w >> 16)};
  }
  SetMoviesError(noErr);
}

void UpdateMovie(Movie movie) {
  if (IsLiveMovie(movie)) movie->redraw = true;
}

namespace {

// A frame of recorded media, drawn when it is not the one drawn last.
void DrawRecordedFrame(Movie movie, CGrafPtr port, const TrackRecord& track, TimeValue64 at) {
  TimeValue64 start = 0;
  const MediaSample* sample = nullptr;
  // Walks the edits while adding up their lengths. With edits of 600 and 300, time 700 falls 100
  // into the second. An edit without media leaves sample null and nothing is drawn.
  for (const Segment& s : track.edits) {
    if (at < start + s.duration) {
      if (s.media) sample = MediaSampleAt(*s.media, s.source_start + (at - start), nullptr);
      break;
    }
    start += s.duration;
  }
  if (!sample || (!movie->redraw && movie->drawn_source == sample && movie->drawn_time == 0)) return;
  std::vector<std::uint8_t> bgra;
  int width = 0;
  int height = 0;
  if (!MovieFrameAt(movie, at, bgra, &width, &height)) return;
  Rect box{};
  GetMovieBox(movie, &box);
  if (port->window) {
    DrawIntoWindow(port, bgra, width, height, box);
  } else {
    DrawIntoWorld(port, bgra.data(), width, height, box);
  }
  movie->drawn_source = sample;
  movie->drawn_time = 0;
  movie->redraw = false;
}

}  // namespace

void MoviesTask(Movie movie, long maxMilliSecToUseForThisMovie) {
  // No movie: every movie is serviced.
  if (movie == nullptr) {
    for (Movie m : LiveMovies()) MoviesTask(m, maxMilliSecToUseForThisMovie);
    return SetMoviesError(noErr);
  }
  if (!IsLiveMovie(movie)) return SetMoviesError(invalidMovie);
  SetMoviesError(noErr);
  // Sound comes before the port check, so a movie with no live port is still serviced.
  ServiceMovieSound(*movie);
  CGrafPtr port = movie->port;
  if (!IsPort(port)) return;
  const TimeValue64 now = movie->Now();
  Track track = GetMovieIndTrackType(movie, 1, VideoMediaType, movieTrackMediaType | movieTrackEnabledOnly);
  if (!track) return;
  // At the very end the last frame stays.
  const TimeValue64 length = track->Duration();
  // With a length of 600, any time from 600 on is drawn as 599, inside the last frame.
  const TimeValue64 at = now >= length && length > 0 ? length - 1 : now;
  TimeValue64 source_time = 0;
  const Segment* s = track->SegmentAt(at, &source_time);
  if (!s) {
    DrawRecordedFrame(movie, port, *track, at);
    return;
  }
  // At least 1, so the division below cannot be by zero. With a frame length of 100, source time
  // 250 is frame 2, and calls within that frame draw nothing new.
  const TimeValue64 frame_length = std::max<TimeValue64>(s->source->FrameDuration(), 1);
  const TimeValue64 frame_time = source_time / frame_length;
  if (!movie->redraw && movie->drawn_source == s->source.get() && movie->drawn_time == frame_time) return;
  // A failed decode leaves the redraw flag and the last drawn frame as they were, so the next call
  // tries again.
  if (!s->source->DecodeAt(source_time)) return;
  Rect box{};
  GetMovieBox(movie, &box);
  if (port->window) {
    DrawIntoWindow(port, s->source->Pixels(), s->source->Width(), s->source->Height(), box);
  } else {
    DrawIntoWorld(port, s->source->Pixels().data(), s->source->Width(), s->source->Height(), box);
  }
  movie->drawn_source = s->source.get();
  movie->drawn_time = frame_time;
  movie->redraw = false;
}

}  // namespace qt
