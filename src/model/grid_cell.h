// What one cell of a page grid shows: its text, background colour and alignment. The pages'
// grids are computed cell by cell by plain functions that return these, so that what a grid shows
// can be tested without a window; the window only paints them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

struct Rgb {
  uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours the grids share: the role colours and the header rows' sky blue.
inline constexpr Rgb kColourCV{224, 255, 224};
inline constexpr Rgb kColourMV{255, 255, 188};
inline constexpr Rgb kColourDV{255, 236, 235};
inline constexpr Rgb kColourPOV{240, 240, 240};
inline constexpr Rgb kColourSkyBlue{166, 202, 240};
inline constexpr Rgb kColourWhite{255, 255, 255};

enum class CellAlign : uint8_t { Left, Center, Right };

struct GridCell {
  std::string text;
  std::optional<Rgb> background;  // none: the grid's own background
  CellAlign align = CellAlign::Left;
  bool bold = false;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

}  // namespace vantrel
