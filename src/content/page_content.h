// What interpreting a page gives the layout analysis and the converters: text
// runs, painted paths and placed pictures in device space (user space after the
// current transformation), in content order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/shared_text.h"
#include "font/embeddable.h"
#include "image/encoded_image.h"

namespace tolvex {

// One shown string.
struct TextRun {
  std::string text; // the texts of the visible glyphs, UTF-8
  // The font's BaseFont, shared by the runs of one font.
  SharedText font_name;
  double x = 0, y = 0; // device origin of the first visible glyph, rise included
  double width = 0;    // device advance of the visible glyphs
  double size = 0;     // device font size
  double char_spacing = 0;
  double angle = 0;            // direction of the text's x axis, degrees, -180..180
  double horizontal_scale = 1; // 1.0 = 100 %
  bool explicit_spacing = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // Shown in an invisible render mode (3 or 7), as the recognised text over a
  // scanned page is. Interpretation records such runs only when its caller asks
  // (InterpretOptions::invisible_text); every other run has this false.
  bool invisible = false;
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

// One placed picture.
struct PlacedImage {
  EncodedImage image;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // device box after clipping
  // Fractions 0..1 of the picture cut away by the clip at each of its own edges.
  double crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
  std::uint64_t seq = 0; // paint sequence number, shared with painted paths
  std::int32_t page_rotation = 0;
  std::int32_t rotation = 0; // 0, 90 or 270: quarter turn of the picture on the page
  bool flip_x = false;
  bool flip_y = false;
};

// The result of interpreting one page: page content first, then the annotation
// appearances in their order.
struct PageContent {
  std::vector<TextRun> runs;
  std::vector<PlacedImage> images;
  std::vector<PaintedPath> paths;
  // One per base-font name among the embeddable fonts the page's own content
  // selected.
  std::vector<EmbeddedFont> fonts;
  std::uint64_t failed_images = 0;
};

} // namespace tolvex
