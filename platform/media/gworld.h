// Graphics ports of the movie library: offscreen GWorlds (pixel memory in a DIB section selected
// into a memory device context, so GDI and the surface layer reach the same pixels), ports
// associated with windows, the current port, and where a movie draws (SetMovieGWorld, MoviesTask).
//
// Pixel formats: 8 bits with a colour table; "L555" (16-bit little-endian 5-5-5), "L565" (5-6-5),
// "24BG" (bytes blue, green, red) and "BGRA" (bytes blue, green, red, alpha). Rows run top-down.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/base/win_types.h"
#include "platform/media/movie_engine.h"
#include "platform/media/movie_handles.h"
#include "platform/window/window_types.h"

namespace qt {

struct GrafPortRecord;
using CGrafPtr = GrafPortRecord*;
using GWorldPtr = GrafPortRecord*;
struct GDeviceRecord;
using GDHandle = GDeviceRecord*;
using QDErr = OSErr;
using GWorldFlags = std::uint32_t;

inline constexpr OSType k16LE555PixelFormat = FourCharCode('L', '5', '5', '5');
inline constexpr OSType k16LE565PixelFormat = FourCharCode('L', '5', '6', '5');
inline constexpr OSType k24BGRPixelFormat = FourCharCode('2', '4', 'B', 'G');
inline constexpr OSType k32BGRAPixelFormat = FourCharCode('B', 'G', 'R', 'A');
inline constexpr OSType k8IndexedPixelFormat = 8;
inline constexpr OSType k32ARGBPixelFormat = 32;

struct RGBColor {
  std::uint16_t red;
  std::uint16_t green;
  std::uint16_t blue;
};

struct ColorSpec {
  std::int16_t value;
  RGBColor rgb;
};

// QuickDraw's colour table: ctSize is the number of entries minus one.
struct ColorTable {
  std::int32_t ctSeed;
  std::int16_t ctFlags;
  std::int16_t ctSize;
  ColorSpec ctTable[1];
};
using CTabHandle = ColorTable**;

struct PixMap {
  Ptr baseAddr;
  std::int32_t rowBytes;
  Rect bounds;
  std::int16_t pixelSize;  // bits per pixel
  OSType pixelFormat;
  CTabHandle pmTable;
};
using PixMapHandle = PixMap**;

// A colour table handle of `count` entries (1 .. 256), entry i with value i, all black.
CTabHandle NewColorTable(int count);
void DisposeColorTable(CTabHandle table);

// Depth 8 needs a colour table of up to 256 entries; depths 16 (5-5-5), 24 and 32 take none.
QDErr NewGWorld(GWorldPtr* offscreen, std::int16_t depth, const Rect* bounds, CTabHandle table, GDHandle device,
                GWorldFlags flags);
QDErr QTNewGWorld(GWorldPtr* offscreen, OSType format, const Rect* bounds, CTabHandle table, GDHandle device,
                  GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
Boolean LockPixels(PixMapHandle pixels);
void UnlockPixels(PixMapHandle pixels);
Ptr GetPixBaseAddr(PixMapHandle pixels);
GDHandle GetGWorldDevice(GWorldPtr world);
void GetPortBounds(CGrafPtr port, Rect* bounds);
// The device context of a port: the GWorld's memory DC, or a window's DC while it draws.
win::HDC GetPortHDC(CGrafPtr port);

// A port that draws into a window through GDI.
CGrafPtr CreatePortAssociation(win::HWND window, Ptr storage, long flags);
void DestroyPortAssociation(CGrafPtr port);
// The window of a window's port, null for a GWorld.
win::HWND GetPortNativeWindow(CGrafPtr port);

void SetGWorld(CGrafPtr port, GDHandle device);
void GetGWorld(CGrafPtr* port, GDHandle* device);

// Where the movie draws (null: the current port), and the rectangle of the port it fills (its
// natural size at 0,0 until set).
void SetMovieGWorld(Movie movie, CGrafPtr port, GDHandle device);
void GetMovieGWorld(Movie movie, CGrafPtr* port, GDHandle* device);
void SetMovieBox(Movie movie, const Rect* box);
void GetMovieBox(Movie movie, Rect* box);
// Draws the movie's current frame into its port when it changed since the last draw; with no
// movie, does so for every movie.
void MoviesTask(Movie movie, long maxMilliSecToUseForThisMovie);
// Draws the frame again at the next MoviesTask.
void UpdateMovie(Movie movie);

}  // namespace qt
