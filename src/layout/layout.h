// The analysed page that every converter reads, and how it is built from what
// content interpretation found: text runs grouped into text lines, curves that
// trace text removed, and a rotated page without text turned upright.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/page_content.h"
#include "font/embeddable.h"
#include "layout/tables.h"

namespace tolvex {

// A run or line counts as unrotated when |angle| is below this many degrees.
inline constexpr double kUnrotatedAngle = 1.0;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// One line of text built from text runs.
struct TextLine {
  // The cleaned run texts along the line, single spaces at gaps, trimmed of
  // White_Space; never empty.
  std::string text;
  // Copies of the line's runs ordered along the line, texts unchanged; runs
  // whose cleaned text is empty are included.
  std::vector<TextRun> runs;
  // Device-space box, y upwards. Unrotated: from baseline - 0.25 size to
  // baseline + 0.85 size, the baseline being the leftmost run's y. Rotated: the
  // axis-aligned box around the same band along the line.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double size = 1;  // the largest run size, at least 1
  double angle = 0; // 0 when unrotated, else the angle the line was built with
};

struct PageLayout {
  // Horizontal lines from the top of the page down, then rotated lines. They
  // hold invisible runs only when interpretation was asked for them (the text
  // conversion asks); such runs trace no curve.
  std::vector<TextLine> lines;
  std::vector<PlacedImage> images; // content order
  std::vector<PaintedPath> paths;  // content order, without those tracing text
  std::vector<EmbeddedFont> fonts; // set by page extraction
  std::vector<Table> tables;       // only OCR results fill it
  // The media box size; exchanged when a page with rotation 90 or 270 was
  // turned upright. Otherwise coordinates are unrotated device coordinates.
  double width = 0;
  double height = 0;
  std::uint64_t failed_images = 0;
  // The page had rotation 90, 180 or 270, no text line, and its images and
  // paths were turned upright.
  bool rotation_normalised = false;
};

// ---- Page assembly ---------------------------------------------------------------

// Builds the page's record from its content. `width` and `height` are the
// unrotated media box size, `rotation` the page's rotation in 0..359. `fonts`
// and `tables` stay empty.
PageLayout layout_page(std::vector<TextRun> runs, std::vector<PlacedImage> images,
                       std::vector<PaintedPath> paths, std::uint64_t failed_images, double width,
                       double height, std::int32_t rotation);

// True when the path is a curved outline (at least one cubic segment, box at
// least 4 by 4) whose box spans the extent of text on one of the lines: from a
// run's start to the end of the same or a later run, within 2.5 points at both
// ends, overlapping the line's box widened by 3 points up and down.
bool path_traces_text(const PaintedPath& path, std::span<const TextLine> lines);

// The mappings of a page turned upright as it is displayed: 90 turns the content
// clockwise, 270 counter-clockwise, 180 half round, with the origin again at the
// bottom-left. `width` and `height` are the unrotated page size. Any other
// rotation leaves the element unchanged.
PaintedPath turn_path_upright(PaintedPath path, std::int32_t rotation, double width, double height);
// Maps the box and sets `page_rotation`; the picture itself is not touched.
PlacedImage turn_image_upright(PlacedImage image, std::int32_t rotation, double width,
                               double height);

// ---- Text lines --------------------------------------------------------------------

// All lines of a page: runs painted twice on top of each other are dropped,
// horizontal runs are grouped into rows by baseline (from the top down),
// rotated runs into rows and segments within groups of equal angle; horizontal
// lines come first, then rotated ones.
std::vector<TextLine> group_runs_into_lines(std::vector<TextRun> runs);

// One line from runs a caller assembled: rotated when the first run's |angle| is
// at least 1 degree, else horizontal. Nothing when the line has no text.
std::optional<TextLine> build_text_line(std::vector<TextRun> runs);
std::optional<TextLine> build_horizontal_line(std::vector<TextRun> runs);
// `angle` in degrees; `cos` and `sin` of it. The runs are ordered along
// (cos, sin).
std::optional<TextLine> build_rotated_line(std::vector<TextRun> runs, double angle, double cos,
                                           double sin);

// TAB, LF and CR become a space; other controls below U+0020 and U+007F..U+009F
// are removed; everything else is kept.
std::string clean_run_text(std::string_view text);
// The same appended to `out`.
void append_clean_run_text(std::string& out, std::string_view text);

} // namespace tolvex
