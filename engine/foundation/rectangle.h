// CRectangle: {left, top, right, bottom}, four signed 32-bit fields in the platform's RECT layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct CRectangle {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;

  // Leaves the fields unset, like the platform's RECT.
  CRectangle() = default;
  constexpr CRectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : left(l), top(t), right(r), bottom(b) {}

  void Set(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  // right = x + width and bottom = y + height, wrapping like the 32-bit sums they are.
  void SetPositionSize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    left = x;
    top = y;
    right = Wrap(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(width));
    bottom = Wrap(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(height));
  }
  std::int32_t Width() const { return Wrap(static_cast<std::uint32_t>(right) - static_cast<std::uint32_t>(left)); }
  std::int32_t Height() const { return Wrap(static_cast<std::uint32_t>(bottom) - static_cast<std::uint32_t>(top)); }

 private:
  static constexpr std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
};

static_assert(sizeof(CRectangle) == 16, "CRectangle keeps the RECT layout");
static_assert(std::is_trivially_copyable_v<CRectangle> && std::is_standard_layout_v<CRectangle>);
static_assert(offsetof(CRectangle, left) == 0 && offsetof(CRectangle, top) == 4 &&
              offsetof(CRectangle, right) == 8 && offsetof(CRectangle, bottom) == 12);
