/*
 * Builds one Word section from a page's lines, pictures, tables and painted paths, settling for
 * each body line whether it keeps its place in a frame or flows as a paragraph. Page furniture and
 * a ruled title band are pinned first, kept lines inside regions become region lines, and what is
 * left is styled and reflowed. Each stage reads what the earlier ones left over, so the numbered
 * order has to hold. Styling also reports which paths it used up, and the drawings are emitted
 * from the remainder. Coordinates grow upwards, so a line's y1 is its top and y0 its bottom.
 */
#include "word/flowing_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "layout/bidi.h"
#include "word/drawings.h"
#include "word/flow_blocks.h"
#include "word/flowing_geometry.h"
#include "word/flowing_order.h"
#include "word/flowing_paths.h"
#include "word/flowing_regions.h"
#include "word/measures.h"
#include "word/path_box.h"
#include "word/rotated_text.h"
#include "word/runs.h"
#include "word/text_frames.h"

namespace tolvex {
namespace {

// What one flowing page is made of, stage by stage.
struct PageLines {
  std::vector<TextLine> pinned; // furniture-like lines framed where they stand
  std::vector<TextLine> kept;   // everything else
};

double line_width(const TextLine& line) { return line.x1 - line.x0; }

// Stage 2: lines that look like page furniture are pinned to their place.
PageLines triage_lines(std::span<const TextLine> body_lines,
                       const HeaderFooterTexts& repeated_line_texts, double body, double width,
                       double height) {
  // Every body line lands in exactly one of the two lists and keeps its input order there, so no
  // line is lost or doubled at this stage.
  PageLines lines;
  for (const TextLine& line : body_lines) {
    // The line's text is normalised before the lookup, so an entry matches only if it has the
    // normalised form.
    const bool repeated =
        !repeated_line_texts.empty() && repeated_line_texts.contains(normalize_text_key(line.text));
    // On a page 800 high this means a top at or below 120, or a bottom at or above 680.
    const bool band = line.y1 <= 0.15 * height || line.y0 >= 0.85 * height;
    // Contents lines and list items have wide gaps of their own, so they are ruled out before two
    // or more gap-separated pieces count as a sign of furniture.
    const bool banded_pieces = band && !is_toc_line(line.text) && !detect_list_marker(line.text) &&
                               split_line_at_gaps(line, true).size() >= 2;
    // The top right corner: on a 600 by 800 page the line starts at 720 or higher, ends at 510 or
    // further right and is at most 150 wide.
    const bool corner_number =
        line.y0 >= 0.9 * height && line.x1 >= 0.85 * width && line_width(line) <= 0.25 * width;
    // Repetition alone does not pin a line. It must also stand in the top tenth or lie wholly in
    // the bottom fifth, so a phrase repeated in mid-page still flows.
    const bool repeated_in_band = repeated && (line.y0 >= 0.9 * height || line.y1 <= 0.2 * height);
    const bool low = centre_y(line) <= 0.1 * height || line.y1 <= 0.1 * height;
    const bool small = line.size <= 1.08 * body;
    const bool top_left = line.y0 >= 0.94 * height && line.x0 <= 0.12 * width;
    bool pinned = false;
    // Lowness and a narrow line at the top left count only for text up to 1.08 times the body
    // size. Larger text needs one of the other three signs, so a heading near the foot of the page
    // is not pinned merely for its position.
    if (small && top_left) {
      pinned = banded_pieces || corner_number || repeated_in_band || low ||
               line_width(line) <= 0.3 * width;
    } else if (small) {
      pinned = low || repeated_in_band || banded_pieces || corner_number;
    } else {
      pinned = banded_pieces || corner_number || repeated_in_band;
    }
    (pinned ? lines.pinned : lines.kept).push_back(line);
  }
  return lines;
}

// Stage 3: a large centred title standing on a header rule near the top, with
// the line under the rule, stays where it is together with what lies between.
void pin_title_band(PageLines& lines, std::span<const TextLine> body_lines,
                    std::span<const PaintedPath> paths, std::span<const Table> tables, double body,
                    double width, double height) {
  // The title is judged against the body size, so without a positive one there is nothing to
  // compare with. The negated form also turns away NaN.
  if (!(body > 0) || paths.empty()) return;
  const TableBorders borders(tables);
  std::optional<Box> rule;
  // Of the rules that span at least half the page, are at most 6 tall and lie in the upper 35
  // percent, the lowest wins; on a tie the first one found stays. Table borders are skipped, or
  // the top edge of a table could pass for a header rule.
  for (const PaintedPath& path : paths) {
    if (!path.fill && !path.stroke) continue;
    const std::optional<Box> box = path_box(path);
    if (!box || !(box->width() >= 0.5 * width && box->height() <= 6 && box->y0 >= 0.65 * height))
      continue;
    if (rule && !(box->y0 < rule->y0)) continue;
    if (borders.is_border(path)) continue;
    rule = box;
  }
  if (!rule) return;
  const TextLine* title = nullptr;
  // The title is the largest line whose bottom lies within 12 above the rule; among equal sizes
  // the later line wins.
  for (const TextLine& line : body_lines) {
    if (!(line.y0 >= rule->y1 && line.y0 <= rule->y1 + 12)) continue;
    if (!title || line.size >= title->size) title = &line;
  }
  // With a body size of 10 on a page 600 wide, the title must be at least 15 in size and have its
  // centre between 252 and 348.
  if (!title || !(title->size >= 1.5 * body) ||
      !(std::fabs(centre_x(*title) - width / 2) <= 0.08 * width))
    return;
  const TextLine* below = nullptr;
  // The line under the rule is the one whose top is nearest to it, within 12. Without such a line
  // nothing is pinned.
  for (const TextLine& line : body_lines) {
    if (!(line.y1 >= rule->y0 - 12 && line.y1 <= rule->y0)) continue;
    if (!below || rule->y0 - line.y1 < rule->y0 - below->y1) below = &line;
  }
  if (!below) return;
  // The band runs from the bottom of the lower line to the top of the title, with half a unit of
  // slack for rounding. Both were searched among all body lines, so either may be pinned already;
  // only lines still in the kept list move.
  const double low = below->y0 - 0.5;
  const double high = title->y1 + 0.5;
  std::vector<TextLine> kept;
  for (TextLine& line : lines.kept) {
    if (line.y0 >= low && line.y1 <= high) {
      lines.pinned.push_back(std::move(line));
    } else {
      kept.push_back(std::move(line));
    }
  }
  lines.kept = std::move(kept);
}

// Stage 9: kept lines inside a formula, or narrower than the text and inside a
// page region, keep their place; the others flow.
void split_by_regions(std::span<const TextLine> kept, const PageRegions& regions,
                      const PageMargins& margins, double width, std::vector<TextLine>& region_lines,
                      std::vector<TextLine>& flow_lines) {
  // The right edge is held at least 1 beyond the left margin, so extreme margins cannot give a
  // zero or negative width. With a width of 600 and margins of 72 the result is 456.
  const double text =
      std::fmax(std::fmax(width - margins.right, margins.left + 1) - margins.left, 1);
  std::vector<Box> inner;
  inner.reserve(regions.regions.size());
  // Large regions are drawn in by 16, so a line whose centre lies just inside the border still
  // flows. Regions of 32 or less in either direction stay as they are, since so much shrinking
  // would leave nothing of them.
  for (const Box& region : regions.regions) {
    const bool large = region.x1 - region.x0 > 32 && region.y1 - region.y0 > 32;
    inner.push_back(large ? grown_box(region, -16) : region);
  }
  for (const TextLine& line : kept) {
    const double cx = centre_x(line);
    const double cy = centre_y(line);
    // Formulas hold a line of any width. Other regions hold it only below 90 percent of the text
    // width, which is 410.4 for a text width of 456, so full-width body text flows even across a
    // region.
    const bool in_region = point_in_any(cx, cy, regions.formulas) ||
                           (line_width(line) < 0.9 * text && point_in_any(cx, cy, inner));
    (in_region ? region_lines : flow_lines).push_back(line);
  }
}

// One run with right-to-left characters is enough to send the whole segment down the right-to-left
// path.
bool segment_is_rtl(const TextLineSegment& segment) {
  return std::any_of(segment.runs.begin(), segment.runs.end(),
                     [](const TextRun* run) { return has_rtl(run->text); });
}

// Stage 14: each piece of a pinned line in a frame of its own at its place.
void emit_pinned_frames(WordSection& section, std::span<const TextLine> pinned, double width,
                        double height, const EmbeddedFamilies& families) {
  for (const TextLine& line : pinned) {
    const double h = std::fmax(line.y1 - line.y0 + 3, 1);
    // Frames are placed from the top of the page, so the y axis is flipped, and the result is
    // limited to keep the frame on the page. With a height of 800 and a line from 778 to 790, h is
    // 15 and y is 10; a line from -2 to 10 would give 790 and is held at 785.
    const double y = std::fmin(std::fmax(height - h, 0), std::fmax(height - line.y1, 0));
    const bool word_spaces = !is_toc_line(line.text);
    for (const TextLineSegment& segment : split_line_at_gaps(line, true)) {
      const double spacing = std::fmax(1.15 * segment.size, 1);
      if (segment_is_rtl(segment)) {
        // The frame hangs from the segment's right edge, where right-aligned text begins, so the
        // spare 2 units go to the left. A segment from 400 to 500 gets a width of 102 and an x of
        // 398.
        const double fw = std::fmin(std::fmax(segment.x1 - segment.x0, 1) + 2, width);
        const double x = std::fmin(std::fmax(width - fw, 0), std::fmax(segment.x1 - fw, 0));
        WordParagraph& paragraph = add_frame_paragraph(section, x, y, fw, h);
        paragraph.bidi = true;
        paragraph.alignment = ParagraphAlignment::Right;
        paragraph.space_before = 0;
        paragraph.space_after = 0;
        paragraph.line_spacing = spacing;
        paragraph.line_rule = LineRule::Exact;
        emit_rtl_runs(paragraph, reorder_rtl_runs(segment.runs), families);
        continue;
      }
      const double w = std::fmax(segment.x1 - segment.x0, 1);
      // Spare room on the right keeps the text from wrapping when Word's font runs wider than the
      // page's. A piece 40 wide gets the minimum of 12 and becomes 52; one 200 wide gets 15
      // percent and becomes 230.
      const double fw = std::fmin(w + std::fmax(0.15 * w, 12), width);
      const double x = std::fmin(std::fmax(width - 1, 0), std::fmax(segment.x0, 0));
      WordParagraph& paragraph = add_frame_paragraph(section, x, y, fw, h);
      paragraph.space_before = 0;
      paragraph.space_after = 0;
      paragraph.line_spacing = spacing;
      paragraph.line_rule = LineRule::Exact;
      // The segment only points at its runs, while emit_line_runs is given a contiguous list of
      // runs, so they are copied.
      std::vector<TextRun> runs;
      runs.reserve(segment.runs.size());
      for (const TextRun* run : segment.runs)
        runs.push_back(*run);
      emit_line_runs(paragraph, runs, segment.x0, false, families, word_spaces,
                     std::span<const RuleSegment>());
    }
  }
}

// A line of a formula cut into the pieces that share a baseline (within 0.8 of
// the piece's first run), each rebuilt as a line; the line itself when no
// piece gives one.
std::vector<TextLine> baseline_pieces(const TextLine& line) {
  std::vector<TextLine> pieces;
  std::vector<TextRun> piece;
  // Ends the current piece. The vector has been moved from by then, and clearing it gives it a
  // known empty state before the next run is added. A piece that cannot be rebuilt is dropped.
  auto close = [&] {
    if (piece.empty()) return;
    if (std::optional<TextLine> rebuilt = build_text_line(std::move(piece)))
      pieces.push_back(std::move(*rebuilt));
    piece.clear();
  };
  for (const TextRun& run : line.runs) {
    // Runs are compared with the first run of the piece and not with their neighbour, so small
    // steps cannot add up. Baselines of 100, 100.5 and 101 break before the third run, which is 1
    // away from the first.
    if (!piece.empty() && !(std::fabs(run.y - piece.front().y) <= 0.8)) close();
    piece.push_back(run);
  }
  close();
  if (pieces.empty()) pieces.push_back(line);
  return pieces;
}

// Stage 15: region lines framed where they stand.
void emit_region_frames(WordSection& section, std::span<const TextLine> region_lines,
                        std::span<const Box> formulas, double width, double height,
                        const EmbeddedFamilies& families) {
  for (const TextLine& line : region_lines) {
    auto frame = [&](const TextLine& piece) {
      emit_text_block_frame(section, piece, width, height, false, families, 0, false,
                            std::span<const RuleSegment>());
    };
    // The same centre test as in split_by_regions, so a line held back by a formula is also framed
    // as one. Its baselines get separate frames, which keeps raised and lowered parts at their own
    // heights.
    if (point_in_any(centre_x(line), centre_y(line), formulas)) {
      for (const TextLine& piece : baseline_pieces(line))
        frame(piece);
    } else {
      frame(line);
    }
  }
}

} // namespace

// The returned count is the sum of what emit_drawings and emit_flow report; the frames and rotated
// text boxes add nothing to it. Image indices in the classes refer to positions in `images`.
std::uint64_t build_flowing_page(WordSection& section, std::span<const TextLine> body_lines,
                                 std::span<const TextLine> rotated_lines,
                                 std::span<const PlacedImage> images, std::span<const Table> tables,
                                 std::span<const PaintedPath> paths,
                                 const HeaderFooterTexts& repeated_line_texts, double width,
                                 double height, const EmbeddedFamilies& families) {
  // 1-3: the body size, and the lines pinned to their place as furniture.
  const double body = body_font_size(body_lines);
  PageLines lines = triage_lines(body_lines, repeated_line_texts, body, width, height);
  // This has to follow the triage and precede the region search, because it moves lines out of the
  // kept list that the region search and the margin estimate read.
  pin_title_band(lines, body_lines, paths, tables, body, width, height);

  // 4-7: regions that keep their layout, and the pictures in and out of the flow.
  const PageRegions regions =
      find_page_regions(paths, tables, images, body_lines, lines.kept, width, height);
  // The narrower list guides the sorting of pictures, the reserved areas and the margins. The full
  // list in `regions` still decides which lines keep their place.
  const std::vector<Box> kept_regions = rects_containing_items(regions.regions, lines.kept);
  const ImageClasses classes = classify_images(images, body_lines, kept_regions, width, height);
  const std::vector<PagePoint> centres = collect_body_centres(classes.anchored, images, height);
  const std::vector<Box> reserved =
      find_reserved_regions(regions.regions, kept_regions, centres, width, height, images);
  const std::vector<std::vector<std::size_t>> image_rows = group_image_rows(classes.flow, images);
  std::vector<PlacedImage> flow_images;
  flow_images.reserve(classes.flow.size());
  for (std::size_t i : classes.flow)
    flow_images.push_back(images[i]);

  // 8-11: margins, the lines that flow, and the section's margins.
  PageMargins margins =
      estimate_page_margins(lines.kept, tables, flow_images, kept_regions, width, height);
  std::vector<TextLine> region_lines;
  std::vector<TextLine> flow_lines;
  split_by_regions(lines.kept, regions, margins, width, region_lines, flow_lines);
  // Both lists are empty only when every line was pinned or there were none. With no pictures
  // either, the page would consist of frames alone, so all body lines flow instead. The pinned
  // list must be emptied as well, or each line would appear twice, and the margins are estimated
  // again from the lines that now flow.
  if (flow_lines.empty() && region_lines.empty() && images.empty()) {
    flow_lines.assign(body_lines.begin(), body_lines.end());
    lines.pinned.clear();
    margins = estimate_page_margins(flow_lines, tables, flow_images, kept_regions, width, height);
  }
  // With rotated text and at most 8 flowing lines, a left margin over 30 percent of the width,
  // such as 190 on a page 600 wide, is dropped along with the right one.
  if (!rotated_lines.empty() && flow_lines.size() < 9 && margins.left > 0.3 * width) {
    margins.left = 0;
    margins.right = 0;
  }
  section.margin_left = margins.left;
  section.margin_right = margins.right;
  section.margin_top = margins.top;
  // The bottom margin is capped at 4, which gives reflowed text that runs slightly longer than the
  // original room before it spills onto another page. The content height below uses the capped
  // value: 800 with a top margin of 72 leaves 724.
  section.margin_bottom = std::fmin(margins.bottom, 4);
  section.break_in_last_paragraph = true;
  // The text area is worked out afresh, since the two cases above may have changed the margins
  // after the lines were split.
  const double content_right = std::fmax(width - margins.right, margins.left + 1);
  const double text_width = std::fmax(content_right - margins.left, 1);
  const double content_height = std::fmax(height - margins.top - section.margin_bottom, 1);

  // 12-13: what the paths become, then the drawings and anchored pictures.
  const StyledFlow flow = style_flow_lines(
      flow_lines, paths, tables, FlowFrame{margins.left, text_width, body}, width, height);
  std::vector<bool> anchored(images.size(), false);
  for (std::size_t i : classes.anchored)
    anchored[i] = true;
  std::uint64_t placed =
      emit_drawings(section, paths, images, anchored, flow.consumed, tables, width, height);

  // 14-16: text kept in place.
  emit_pinned_frames(section, lines.pinned, width, height, families);
  emit_region_frames(section, region_lines, regions.formulas, width, height, families);
  for (const TextLine& line : rotated_lines)
    emit_rotated_text_box(section, line, height, false, BoxOrigin{margins.left, margins.top});

  // 17: the reflowed content.
  const FlowContent content{flow.lines, tables, image_rows, images, reserved, regions.formulas};
  // The pitch measured from the styled lines travels with the text area, where emit_paragraphs
  // needs it for the space after something that was not text.
  const FlowPage page{TextArea{margins.left, content_right, text_width, margins.right, flow.pitch},
                      content_height, height};
  placed += emit_flow(section, content, page, families);
  return placed;
}

} // namespace tolvex
