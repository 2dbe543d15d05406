// Text runs of the analysed page written as runs of a Word paragraph, the
// pieces both Word page builders share: horizontal gaps become tab stops or
// word spaces, East Asian text is fitted to the width it had on the page,
// meaningful character spacing is kept, thin rules under or through a run
// become underline and strike-through, right-to-left runs are written in the
// order given, and neighbouring runs of one format are joined.
//
// Positions are page points with y upwards; a run's y is its baseline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/page_content.h"
#include "docx/model.h"
#include "word/drawings.h"
#include "word/fonts.h"

namespace tolvex {

// Underline and strike-through found for a run.
struct RuleDecorations {
  bool underline = false;
  bool strike = false;

  friend bool operator==(const RuleDecorations&, const RuleDecorations&) = default;
};

// A horizontal piece of a rule, from x0 to x1.
struct RulePiece {
  double x0 = 0;
  double x1 = 0;

  friend bool operator==(const RulePiece&, const RulePiece&) = default;
};

// The rules of a page sorted once by their centre line, so that the rules near
// one baseline are found by a search instead of a walk over the page. It borrows
// the list it is built from: the list must outlive the index and stay unchanged.
class RuleIndex {
public:
  explicit RuleIndex(std::span<const RuleSegment> rules);

  // The list the index was built from.
  std::span<const RuleSegment> rules() const { return rules_; }

  // Positions in rules() of the rules whose y lies in [low, high], ascending
  // by position (the list's order). Nothing when low or high is not a number.
  std::vector<std::size_t> positions_between(double low, double high) const;
  // The same positions in the order of their rules' y, without a copy; valid
  // while the index lives.
  std::span<const std::size_t> positions_by_y_between(double low, double high) const;

  // How many positions the searches of one index may hand out in all. A page
  // of thousands of runs over thousands of rules at one height would otherwise
  // cost their product; past the budget every search finds nothing, so such a
  // page loses its decorations instead of its time. Real pages stay far below.
  static constexpr std::uint64_t kVisitBudget = std::uint64_t{1} << 25;

private:
  std::span<const RuleSegment> rules_;
  std::vector<std::size_t> by_y_; // positions sorted by y (total order, -0 as +0)
  mutable std::uint64_t visits_left_ = kVisitBudget;
};

// The decorations of a run at `x` of `width` on the baseline `baseline` with
// font size `size`: rules not longer than `max_length` lying 0.02..0.45 sizes
// below the baseline make underline pieces, those 0.18..0.55 sizes above it
// strike-through pieces; each decoration holds when its pieces cover 55 % of
// the run (rules_cover_span). Runs narrower than 3 or smaller than 6 points are
// never decorated. The table cells and both page builders use it.
RuleDecorations detect_rule_decorations(double x, double width, double baseline, double size,
                                        std::span<const RuleSegment> rules, double max_length);
// The same answer over an index of the page's rules; use it when many runs of
// one page are tested.
RuleDecorations detect_rule_decorations(double x, double width, double baseline, double size,
                                        const RuleIndex& rules, double max_length);

// Whether the pieces, sorted by x0 and merged where they lie at most 0.5
// apart, cover at least 55 % of x .. x + width. False without pieces.
bool rules_cover_span(std::vector<RulePiece> pieces, double x, double width);

// Appends the runs of one line or line segment to the paragraph: sorted by x,
// each run with text becomes a text run in the Word family of its font (East
// Asian by code-point range when `east_asian_by_range`, else by script),
// preceded by a word space or by a left tab stop at its distance from
// `origin_x` and a tab run where the page shows a gap. Word spaces are used only
// when `allow_word_spaces` and the line's gaps are word gaps. East Asian runs
// are fitted to their page width with character spacing, meaningful character
// spacing is kept (apply_character_spacing), and rules under or through a run
// (detect_rule_decorations) underline or strike it; the run's own underline
// flag underlines it too. Tab stops are not de-duplicated. Callers: the framed
// text blocks of precise placement and the pinned lines of flowing pages (which
// pass no rules).
void emit_line_runs(WordParagraph& paragraph, std::span<const TextRun> runs, double origin_x,
                    bool east_asian_by_range, const EmbeddedFamilies& families,
                    bool allow_word_spaces, std::span<const RuleSegment> rules);
// The same over an index of the page's rules, for callers writing many
// segments of one page.
void emit_line_runs(WordParagraph& paragraph, std::span<const TextRun> runs, double origin_x,
                    bool east_asian_by_range, const EmbeddedFamilies& families,
                    bool allow_word_spaces, const RuleIndex& rules);

// Character spacing that stretches or squeezes an East Asian run to the width
// `available`: ideographs (U+2E80 and above) are taken a font size wide, other
// characters share what is left; the difference, clamped to 15 % of
// `available`, is spread over the characters. `fits` when the spacing is at
// least 0.05 in magnitude. (false, 0) for an empty text, a text without
// ideographs, or an `available` that is not a positive number.
struct CjkFit {
  bool fits = false;
  double spacing = 0;

  friend bool operator==(const CjkFit&, const CjkFit&) = default;
};
CjkFit cjk_fit_spacing(const TextRun& run, double available);

// Sets the character spacing and horizontal scale of the run that the text of
// `run` just became: `runs` are the paragraph's runs and `count_before` their
// number before the text was added; when nothing was added nothing changes.
// The spacing is kept only for texts of at least two characters whose spacing
// is at least 5 % of the size, and then only when the run's spacing is explicit
// or the text is a drawn fill-in line (three or more dashes, underscores or box
// rules); the horizontal scale is always taken.
void apply_character_spacing(std::vector<WordRun>& runs, const TextRun& run,
                             std::size_t count_before);

// Appends right-to-left runs, already in logical order, as right-to-left text
// runs of the paragraph: no tab stops, spaces, decorations or fitting.
void emit_rtl_runs(WordParagraph& paragraph, std::span<const TextRun> runs,
                   const EmbeddedFamilies& families);

// The runs with empty non-tab runs dropped and each text run joined to the
// text run before it when both agree in family, size, bold, italic, underline,
// strike-through, raised position, colour and highlight; the earlier run keeps
// its other fields. Tab runs are never joined.
std::vector<WordRun> merge_equal_runs(std::vector<WordRun> runs);

// Whether a word space belongs between two texts that meet: false when either
// has no visible character, when the characters that meet include an East Asian
// one (U+2E80 and above), after an opening quote, bracket, hyphen, slash or
// dash, or before closing punctuation.
bool needs_word_space(std::string_view before, std::string_view after);

} // namespace tolvex
