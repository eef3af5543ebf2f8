// The Clipboard class's pictures and sounds: Surfaces as packed DIBs (CF_DIB; CF_BITMAP handles
// read through GetDIBits), Sounds as RIFF/WAVE images (CF_WAVE). Here because only the player
// sees the Surface, the Sound and the clipboard together.
#include "player/clipboard_objects.h"

#include <cstring>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/memory_output_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/interpreter.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "media/sound/sound_voice.h"
#include "media/sound_class.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/system/clipboard.h"
#include "system/clipboard_class.h"

namespace {

// SetClipboardData wants movable memory, so the writers below lock the block to fill it and unlock
// it before handing it over.
constexpr win::UINT kBlockFlags = win::GMEM_MOVEABLE | win::GMEM_DDESHARE;

// Replaces the whole clipboard content with this one block; the clipboard must already be open.
// After a successful SetClipboardData the system owns the block, so it is freed here only when the
// call fails.
void PutBlock(win::UINT format, win::HGLOBAL block) {
  win::EmptyClipboard();
  if (!win::SetClipboardData(format, block)) win::GlobalFree(block);
}

void PutSurface(CISurface* surface) {
  cSurfaceHandle* pixels = surface->GetPixels();
  // This return and the ones below leave the old clipboard content in place, because the clipboard
  // is emptied only in PutBlock, once a block is completely filled.
  if (pixels == nullptr || !pixels->IsValid()) return;
  const std::size_t size = pixels->GetDIBSize();
  if (size == 0) return;
  win::HGLOBAL block = win::GlobalAlloc(kBlockFlags, size);
  if (block == nullptr) return;
  auto* header = static_cast<win::BITMAPINFOHEADER*>(win::GlobalLock(block));
  const int exported = pixels->ExportDIB(header, size, nullptr, 0, 0);
  win::GlobalUnlock(block);
  if (!exported) {
    win::GlobalFree(block);
    return;
  }
  PutBlock(win::CF_DIB, block);
}

// A playing or paused Sound puts nothing.
void PutSound(CISound* sound) {
  cSoundVoice* voice = sound->voice();
  if (voice == nullptr || voice->IsPlaying() || voice->paused()) return;
  cSoundSourceHolder& holder = voice->holder();
  // Measuring and writing use the voice's own holder, whose reading place they share with
  // playback; that is why a playing or paused voice is turned away first.
  holder.Rewind();
  const std::uint64_t size = GetWaveFileSize(holder);
  // The output stream takes a 32-bit size, so a larger image is refused before the casts could cut
  // it short.
  if (size == 0 || size > 0xFFFFFFFFu) return;
  win::HGLOBAL block = win::GlobalAlloc(kBlockFlags, static_cast<std::size_t>(size));
  if (block == nullptr) return;
  CMemoryOutputStream out;
  out.SetBuffer(win::GlobalLock(block), static_cast<std::uint32_t>(size));
  const int written = WriteWaveFile(&out, holder);
  win::GlobalUnlock(block);
  if (!written) {
    win::GlobalFree(block);
    return;
  }
  PutBlock(win::CF_WAVE, block);
}

// True means that the type was recognised, not that something reached the clipboard: a Surface
// without pixels or a playing Sound also answers true. False is left for objects of other classes.
bool PutObject(CInterpretor&, CIBaseClassImpl* object) {
  if (auto* surface = dynamic_cast<CISurface*>(object)) {
    PutSurface(surface);
    return true;
  }
  if (auto* sound = dynamic_cast<CISound*>(object)) {
    PutSound(sound);
    return true;
  }
  return false;
}

CIBaseClassImpl* SurfaceFromDib(CInterpretor& run, const void* block, const platform::clipboard::DibLayout& layout) {
  auto* surface = new (std::nothrow) CISurface(run);
  if (surface == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
  // A negative biHeight marks a DIB stored from the top row down, while the surface needs a plain
  // size: -480 becomes 480. ImportDIB still gets the original header and so can see the sign.
  const win::LONG height = layout.header.biHeight < 0 ? -layout.header.biHeight : layout.header.biHeight;
  surface->CreateSurface(layout.header.biWidth, height, layout.header.biBitCount, 0);
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  if (!surface->GetPixels()->ImportDIB(static_cast<const win::BITMAPINFOHEADER*>(block), layout.header_length,
                                       bytes + layout.bits_offset, layout.bits_length, 0)) {
    surface->Destroy();
    return nullptr;
  }
  return surface;
}

// A 40-byte header with the bitmap's size, planes and bits, room for a colour table of
// 4 << bits bytes at 8 bits or less, and the rows; GetDIBits fills table and rows.
bool DibOfBitmap(win::HANDLE handle, std::vector<std::uint8_t>* dib) {
  auto bitmap = static_cast<win::HBITMAP>(handle);
  win::BITMAP bm{};
  if (win::GetObjectA(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  // At 8 bits the table takes 4 << 8 = 1024 bytes, four for each of 256 colours; above 8 bits
  // there is none.
  const std::size_t table = bm.bmBitsPixel <= 8 ? (std::size_t{4} << bm.bmBitsPixel) : 0;
  // DIB rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 units, so 16 bytes.
  const std::size_t row = (static_cast<std::size_t>(bm.bmWidth) * bm.bmBitsPixel + 31) / 32 * 4;
  const std::size_t header_length = sizeof(win::BITMAPINFOHEADER) + table;
  try {
    dib->assign(header_length + row * static_cast<std::size_t>(bm.bmHeight), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  win::BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = bm.bmWidth;
  header.biHeight = bm.bmHeight;
  header.biPlanes = bm.bmPlanes;
  header.biBitCount = bm.bmBitsPixel;
  // The header has to be in the buffer before GetDIBits runs, since the call reads the wanted
  // format from it. The positive height asks for rows from the bottom up.
  std::memcpy(dib->data(), &header, sizeof header);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  const int lines = win::GetDIBits(dc, bitmap, 0, static_cast<win::UINT>(bm.bmHeight), dib->data() + header_length,
                                   reinterpret_cast<win::BITMAPINFO*>(dib->data()), win::DIB_RGB_COLORS, header_length,
                                   dib->size() - header_length);
  win::DeleteDC(dc);
  // GetDIBits returns the number of rows copied, and 0 on failure.
  return lines > 0;
}

CIBaseClassImpl* SoundFromWave(CInterpretor& run, const void* image, std::size_t length) {
  auto* sound = new (std::nothrow) CISound(run, run.GetClassDescriptor(kClassSound));
  if (sound == nullptr) run.RaiseError(ScriptError::NO_MEMORY);
  sound->CreateFromMemory(image, static_cast<std::uint32_t>(length));
  return sound;
}

// A CF_BITMAP handle is a GDI object and not a global memory block, so it has to go through
// DeleteObject.
void ReleaseBitmap(win::HANDLE bitmap) { win::DeleteObject(static_cast<win::HGDIOBJ>(bitmap)); }

}  // namespace

// Connects both directions: putObject serves copying to the clipboard, the other three hooks serve
// reading from it. The releaser is registered for CF_BITMAP alone.
void InstallClipboardObjects() {
  ClipboardObjectHooks hooks;
  hooks.putObject = &PutObject;
  hooks.surfaceFromDib = &SurfaceFromDib;
  hooks.dibOfBitmap = &DibOfBitmap;
  hooks.soundFromWave = &SoundFromWave;
  SetClipboardObjectHooks(hooks);
  platform::clipboard::SetHandleReleaser(win::CF_BITMAP, &ReleaseBitmap);
}
