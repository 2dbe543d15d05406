// What interpreting a page gives the layout analysis and the converters: text
// runs, painted paths and placed pictures in device space (user space after the
// current transformation), in content order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "font/embeddable.h"

namespace tolvex {

// One shown string.
struct TextRun {
  std::string text;      // the texts of the visible glyphs, UTF-8
  std::string font_name; // the font's BaseFont
  double x = 0, y = 0;   // device origin of the first visible glyph, rise included
  double width = 0;      // device advance of the visible glyphs
  double size = 0;       // device font size
  double char_spacing = 0;
  double angle = 0;            // direction of the text's x axis, degrees, -180..180
  double horizontal_scale = 1; // 1.0 = 100 %
  bool explicit_spacing = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Rgb color; // the fill colour, not blended by the fill opacity
};

// One painted path. Subpaths are in device space and each holds at least one
// segment, the first a move.
struct PaintedPath {
  std::vector<Subpath> subpaths;
  double line_width = 1; // device line width
  std::uint64_t seq = 0; // paint sequence number on the page, shared with images
  bool fill = false;
  bool stroke = false;
  bool even_odd = false;
  bool dashed = false;
  Rgb fill_color;   // blended towards white by the fill opacity
  Rgb stroke_color; // blended towards white by the stroke opacity
};

} // namespace tolvex
