// Fill styles: the brushes with which the brush forms of the drawing operations paint the inside
// or the outline of a shape, one solid colour or a two-colour linear gradient of solid bands.
#pragma once

#include <cstdint>

#include "platform/base/gdi_types.h"

class cSurfaceHandle;

class cFillStyle {
 public:
  cFillStyle() = default;
  virtual ~cFillStyle() = default;
  cFillStyle(const cFillStyle&) = delete;
  cFillStyle& operator=(const cFillStyle&) = delete;

  // Answers the previous origin packed as y << 16 | (x & 0xFFFF); styles without an origin answer 0.
  virtual std::uint32_t SetOrigin(int x, int y);
  // Paints the whole surface of the handle; the base paints its own size and ignores width and height.
  virtual int FillSurface(cSurfaceHandle* handle, int width, int height, int avoidBlack);
  // Paints (left, top) to (right, bottom), right and bottom exclusive.
  virtual int FillArea(cSurfaceHandle* handle, int left, int top, int right, int bottom, int avoidBlack) = 0;
};

class cSolidFill final : public cFillStyle {
 public:
  // A colour of 0 is kept as 0x000008, so that it survives the transparent copies of the brush forms.
  explicit cSolidFill(win::COLORREF colour);
  int FillArea(cSurfaceHandle* handle, int left, int top, int right, int bottom, int avoidBlack) override;
  win::COLORREF colour() const { return m_colour; }

 private:
  win::COLORREF m_colour;
};

class cGradientFill final : public cFillStyle {
 public:
  // Colour arguments of 0 are kept as 0x000008; direction 0 runs left to right, any other top to bottom.
  cGradientFill(win::COLORREF colour1, win::COLORREF colour2, int direction, int originX, int originY);
  std::uint32_t SetOrigin(int x, int y) override;
  int FillSurface(cSurfaceHandle* handle, int width, int height, int avoidBlack) override;
  int FillArea(cSurfaceHandle* handle, int left, int top, int right, int bottom, int avoidBlack) override;

  // Direct writes (0 stays 0).
  void SetColours(win::COLORREF colour1, win::COLORREF colour2) {
    m_colour1 = colour1;
    m_colour2 = colour2;
  }
  void SetDirection(int direction) { m_direction = direction; }
  win::COLORREF colour1() const { return m_colour1; }
  win::COLORREF colour2() const { return m_colour2; }
  int direction() const { return m_direction; }

 private:
  std::int32_t m_originX;
  std::int32_t m_originY;
  win::COLORREF m_colour1;
  win::COLORREF m_colour2;
  std::int32_t m_direction;
};
