/*
 * Backs a surface with one heap block and works out where its rows start. CreateCompatible, Resize
 * and NewMemorySurface all go through AllocatePixels, which takes the depth from the descriptor,
 * so the depth must be set beforehand. The block pointer is kept for freeing, while topRow is the
 * aligned address inside it that the file transfers use.
 */
#include "graphics/surface/memory_surface.h"

#include <cstdint>
#include <new>

#include "engine/foundation/memory.h"
#include "graphics/surface/surface_limits.h"

cMemorySurface::~cMemorySurface() {
  FreeMemory(&m_desc.pixelBlock);
  m_desc.topRow = nullptr;
}

bool cMemorySurface::AllocatePixels(int width, int height) {
  std::int32_t pitch = 0;
  std::size_t bytes = 0;
  if (!SurfaceLayout(width, height, m_desc.bpp, &pitch, &bytes)) return false;
  void* block = nullptr;
  if (!AllocMemory(bytes + 7, &block)) return false;
  // Freed only after both steps that can fail, so the old pixels survive a false answer.
  FreeMemory(&m_desc.pixelBlock);
  m_desc.pixelBlock = block;
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
  // Rounds up to a multiple of 8: an address with remainder 3 moves on by 5, an aligned one by 0.
  // The shift is at most 7, which the 7 extra bytes cover.
  m_desc.topRow = static_cast<std::uint8_t*>(block) + ((8 - (address & 7)) & 7);
  m_desc.width = width;
  m_desc.height = height;
  m_desc.pitch = pitch;
  m_desc.signedPitch = pitch;
  m_desc.bottomUp = 0;
  ResetClipRect();
  return true;
}

cSurface* cMemorySurface::CreateCompatible(int width, int height) {
  if (!m_desc.ops) return nullptr;
  std::int32_t pitch = 0;
  std::size_t bytes = 0;
  if (!SurfaceLayout(width, height, m_desc.bpp, &pitch, &bytes)) return nullptr;
  cMemorySurface* surface = new (std::nothrow) cMemorySurface;
  if (!surface) return nullptr;
  surface->InitFromPrototype(this, width, height, pitch);
  if (!surface->AllocatePixels(width, height)) {
    delete surface;
    return nullptr;
  }
  return surface;
}

int cMemorySurface::Resize(int width, int height) {
  // The contents are not carried over.
  return m_desc.ops && AllocatePixels(width, height) ? 1 : 0;
}

int cMemorySurface::LoadBits(FileHandle file) {
  if (!m_desc.topRow) return 0;
  const auto bytes = static_cast<std::uint32_t>(static_cast<std::size_t>(m_desc.pitch) * static_cast<std::size_t>(m_desc.height));
  return ReadFileBlock(file, m_desc.topRow, bytes) == RESULT_OK ? 1 : 0;
}

int cMemorySurface::SaveBits(FileHandle file) {
  if (!m_desc.topRow) return 0;
  const auto bytes = static_cast<std::uint32_t>(static_cast<std::size_t>(m_desc.pitch) * static_cast<std::size_t>(m_desc.height));
  return WriteFileBlock(file, m_desc.topRow, bytes) == RESULT_OK ? 1 : 0;
}

cMemorySurface* NewMemorySurface(int width, int height, int bpp) {
  cMemorySurface* surface = new (std::nothrow) cMemorySurface;
  if (!surface) return nullptr;
  // Must precede AllocatePixels, which computes the pitch from the depth.
  surface->SetDepth(bpp);
  if (!surface->AllocatePixels(width, height)) {
    delete surface;
    return nullptr;
  }
  return surface;
}
