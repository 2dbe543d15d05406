// Text lines prepared for flowing output: the edge runs trimmed of blanks,
// each run with its raised or lowered baseline, the shaded box behind it and
// the rules under or through it, and the shaded box behind the whole line. The
// flowing page builder groups these lines into blocks and the flowing
// paragraphs write them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "word/drawings.h"
#include "word/runs.h"

namespace tolvex {

// A filled box of a page that may shade text, in page points with y upwards.
struct ShadedBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Rgb color;

  friend bool operator==(const ShadedBox&, const ShadedBox&) = default;
};

// One run of a styled line.
struct StyledSpan {
  // A copy of the line's run; only its text may be trimmed (of leading
  // White_Space for the line's first non-blank run, of trailing White_Space for
  // its last), x and width stay the run's own.
  TextRun run;
  // The run's baseline minus the line's median baseline for a raised or
  // lowered run, else 0; positive raises.
  double baseline_shift = 0;
  std::optional<Rgb> highlight; // the shaded box behind the run
  bool underline = false;       // a rule lies under the run
  bool strike = false;          // a rule runs through the run
};

// One text line prepared for flowing output.
struct StyledLine {
  TextLine line;                 // a copy of the line
  std::vector<StyledSpan> spans; // in the order of the line's runs, blank edge runs left out
  std::optional<ParagraphBorder> border; // left absent here; the flowing builder sets it
  double baseline = 0;           // the median baseline of the runs (the line's y0 without runs)
  double size = 1;               // max(line size, 1)
  std::optional<Rgb> background; // the shaded box behind the whole line
  bool large = false;            // size above 1.15 times the page's body size
};

// The shaded boxes of a page indexed by height, so that the smallest box behind
// a line or run is found among the boxes near it. It copies the boxes.
class ShadedBoxIndex {
public:
  explicit ShadedBoxIndex(std::span<const ShadedBox> boxes);

  // The colour of the smallest box (the earliest on equal areas) that holds the
  // box x0..x1, y0..y1 within `tolerance` (at most 2) on every side and whose
  // area is at least `min_area`; nothing when no box qualifies.
  std::optional<Rgb> smallest_around(double x0, double y0, double x1, double y1, double tolerance,
                                     double min_area) const;

private:
  struct Entry {
    ShadedBox box;
    double area = 0;
  };
  std::size_t band_of(double y) const;

  std::vector<Entry> entries_;                  // sorted by area, equal areas in list order
  std::vector<std::vector<std::size_t>> bands_; // entries (ascending) reaching each height band
  std::vector<std::size_t> unbanded_;           // entries with a height that is not finite
  double band_low_ = 0;
  double band_height_ = 1;
};

// The decorations of one page, indexed once for all its lines: the body rules
// and the shaded boxes. It borrows the rule list (see RuleIndex).
struct PageDecorations {
  PageDecorations(std::span<const RuleSegment> page_rules, std::span<const ShadedBox> page_boxes)
      : rules(page_rules), boxes(page_boxes) {}

  RuleIndex rules;
  ShadedBoxIndex boxes;
};

// What build_styled_span needs of the line it belongs to.
struct StyledLineContext {
  double baseline = 0;         // the line's median baseline
  double size = 1;             // the line's size, at least 1
  double decoration_limit = 4; // the longest rule that may decorate a run of the line
  const PageDecorations& decorations;
};

// The styled line of `line` on a page of body font size `body_size`, with the
// page's rules and shaded boxes. A line whose runs are all blank keeps every
// run with text.
StyledLine build_styled_line(const TextLine& line, double body_size,
                             std::span<const RuleSegment> rules, std::span<const ShadedBox> boxes);
// The same over decorations indexed once per page; the flowing builder styles
// all lines of a page this way.
StyledLine build_styled_line(const TextLine& line, double body_size,
                             const PageDecorations& decorations);

// The span of the line's run at `index`, given the first and last runs with
// visible text: nothing for a run outside them or whose text, trimmed at the
// line's edges, is empty.
std::optional<StyledSpan> build_styled_span(const TextRun& run, std::size_t index,
                                            std::optional<std::size_t> first_non_blank,
                                            std::optional<std::size_t> last_non_blank,
                                            const StyledLineContext& context);

} // namespace tolvex
