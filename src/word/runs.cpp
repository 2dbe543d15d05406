/*
 * Writes the runs of one text line into a Word paragraph, turning horizontal gaps into tabs or
 * spaces and drawn rules into underline or strike-through. emit_line_runs sorts the runs from left
 * to right, settles the facts that hold for the whole line, then walks the runs once to write
 * them. Rules come from a plain list or from a RuleIndex, whose lookups share one allowance of
 * visits. Right-to-left lines take a shorter path that keeps the given order and looks up no
 * rules, and merge_equal_runs joins neighbouring runs of the same look.
 */
#include "word/runs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {
namespace {

// Code points from here on are East Asian for spacing and word joins.
constexpr char32_t kEastAsianStart = 0x2E80;

// Offsets of a rule's centre line from the baseline, in font sizes.
constexpr double kUnderlineLow = -0.45;
constexpr double kUnderlineHigh = -0.02;
// Between the two bands a rule counts as neither. At size 10 an underline lies 0.2 to 4.5 below
// the baseline and a strike-through 1.8 to 5.5 above it.
constexpr double kStrikeLow = 0.18;
constexpr double kStrikeHigh = 0.55;

// -0 sorts before +0 in the total order; rules and queries compare them equal.
double positive_zero(double value) { return value + 0.0; }

// Widens a search window so that rounding in `y - baseline` cannot put a rule
// the exact test accepts outside it.
double window_slack(double a, double b) { return 1e-9 * (std::fabs(a) + std::fabs(b)) + 1e-12; }

// Code point counts of one text; cjk_fit_spacing takes the other characters as the difference of
// the two.
struct TextStats {
  std::size_t characters = 0;
  std::size_t east_asian = 0;
};

TextStats text_stats(std::string_view text) {
  TextStats stats;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    ++stats.characters;
    if (c >= kEastAsianStart) ++stats.east_asian;
  }
  return stats;
}

// A character of a drawn fill-in line.
bool is_fill_in_character(char32_t c) {
  // The first range holds the Unicode hyphens and dashes, the last two values the light and heavy
  // horizontal box-drawing lines.
  return c == '-' || c == '_' || (c >= 0x2010 && c <= 0x2015) || c == 0x2500 || c == 0x2501;
}

// An empty text passes too, so the caller asks for a minimum length first.
bool is_fill_in_line(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_fill_in_character(next_code_point(text, pos))) return false;
  }
  return true;
}

// The first character of a text that is not White_Space.
std::optional<char32_t> first_visible(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (!is_white_space(c)) return c;
  }
  return std::nullopt;
}

// The last character of a text that is not White_Space.
std::optional<char32_t> last_visible(std::string_view text) {
  // UTF-8 is decoded forward from the start, so the whole text is read and the latest hit kept.
  std::optional<char32_t> last;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (!is_white_space(c)) last = c;
  }
  return last;
}

bool is_one_of(char32_t c, std::u32string_view set) { return set.find(c) != set.npos; }

// Classifies the rule at `rule_y` against the run and adds its piece.
void add_decoration_piece(const RuleSegment& rule, double baseline, double s, double max_length,
                          std::vector<RulePiece>& under, std::vector<RulePiece>& through) {
  // A rule whose length is not a number is no rule.
  if (!(rule.x1 - rule.x0 <= max_length)) return;
  // Page y grows upward, so a rule below the baseline gives a negative distance.
  const double d = rule.y - baseline;
  if (d >= kUnderlineLow * s && d <= kUnderlineHigh * s) {
    under.push_back({rule.x0, rule.x1});
  } else if (d >= kStrikeLow * s && d <= kStrikeHigh * s) {
    through.push_back({rule.x0, rule.x1});
  }
}

// A width or size that is not a number fails its comparison, so such a run gets no decoration.
bool decoratable(double width, double size) { return width >= 3 && size >= 6; }

RuleDecorations decorations_from(std::vector<RulePiece> under, std::vector<RulePiece> through,
                                 double x, double width) {
  return {rules_cover_span(std::move(under), x, width),
          rules_cover_span(std::move(through), x, width)};
}

// The rules of one line: either a plain list or the page's index.
struct LineRules {
  // Read only when index is null.
  std::span<const RuleSegment> list;
  const RuleIndex* index = nullptr;

  RuleDecorations decorations(double x, double width, double baseline, double size,
                              double max_length) const {
    if (index) return detect_rule_decorations(x, width, baseline, size, *index, max_length);
    return detect_rule_decorations(x, width, baseline, size, list, max_length);
  }
};

// Blanks count as text here; only the empty string does not.
bool has_text(const TextRun& run) { return !run.text.empty(); }

// Shared body of both emit_line_runs overloads. Empty runs write nothing but keep their place in
// the order: the first pass ignores a gap that touches one, while the writing pass measures from
// the last run that held text.
void emit_line_runs_with(WordParagraph& paragraph, std::span<const TextRun> runs, double origin_x,
                         bool east_asian_by_range, const EmbeddedFamilies& families,
                         bool allow_word_spaces, const LineRules& rules) {
  std::vector<const TextRun*> order;
  order.reserve(runs.size());
  for (const TextRun& run : runs)
    order.push_back(&run);
  // Pointers are sorted, so the caller's runs stay as they are; runs at the same x keep their
  // given order.
  std::stable_sort(order.begin(), order.end(),
                   by_total_order([](const TextRun* run) { return run->x; }));

  // Gaps between neighbours that both hold text.
  bool word_gaps = allow_word_spaces;
  bool wide_gap = false;
  double wide_gap_sum = 0;
  std::size_t wide_gap_count = 0;
  double largest_size = 0;
  for (const TextRun* run : order)
    largest_size = std::fmax(largest_size, run->size);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const TextRun& prev = *order[i];
    const TextRun& next = *order[i + 1];
    if (!has_text(prev) || !has_text(next)) continue;
    const double gap = next.x - (prev.x + prev.width);
    // A single gap above half the following run's size rules out spaces for the whole line: at
    // size 12, any gap over 6.
    if (gap > 0.5 * std::fmax(next.size, 1)) word_gaps = false;
    if (gap > 2) {
      wide_gap = true;
      wide_gap_sum += gap;
      ++wide_gap_count;
    }
  }
  // The average can rule out spaces even when no single gap did: gaps of 4 and 5 at size 12
  // average 4.5, which exceeds 0.36 * 12 = 4.32.
  if (wide_gap_count > 0 &&
      wide_gap_sum / static_cast<double>(wide_gap_count) > 0.36 * std::fmax(largest_size, 1))
    word_gaps = false;

  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  bool any_text = false;
  for (const TextRun* run : order) {
    if (!has_text(*run)) continue;
    any_text = true;
    min_x = std::fmin(min_x, run->x);
    max_x = std::fmax(max_x, run->x + run->width);
  }
  // Rules much longer than the line's text are not its decoration: text 100 wide accepts rules up
  // to 124 long.
  const double decoration_limit = any_text ? std::fmax(max_x - min_x, 1) * 1.2 + 4 : 4;

  const TextRun* prev = nullptr;
  // The gap that stood in front of prev, not the one after it; it tells whether a lone character
  // was set close to its own predecessor.
  std::optional<double> prev_gap;
  std::string family;
  // Points into the caller's runs, which outlive the loop. Null forces the lookup for the first
  // run.
  const SharedText* family_font = nullptr;
  bool family_east_asian = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TextRun& run = *order[i];
    if (!has_text(run)) continue;

    std::optional<CjkFit> fit;
    if (wide_gap) {
      // A following run at most 2 away sets the width up to its own start: a run at 10 that is 40
      // wide, followed by one at 51, has 41 available. An overlapping neighbour shortens the
      // width, and a wider gap leaves the run its own.
      double available = run.width;
      if (i + 1 < order.size()) {
        const TextRun& next = *order[i + 1];
        if (has_text(next) && next.x > run.x && next.x - (run.x + run.width) <= 2)
          available = next.x - run.x;
      }
      fit = cjk_fit_spacing(run, available);
    }

    const bool east_asian =
        east_asian_by_range ? has_east_asian_code_point(run.text) : contains_cjk(run.text);
    // Neighbours mostly share their font: its family is looked up once.
    if (!family_font || *family_font != run.font_name || family_east_asian != east_asian) {
      family = font_family_for_name(families, run.font_name, east_asian);
      family_font = &run.font_name;
      family_east_asian = east_asian;
    }
    const auto [bold, italic] = font_style_for_run(run, families);
    const std::string color = color_text(run.color);
    const double s = std::fmax(run.size, 1);

    // A position that is not finite makes no tab stop.
    double indent = std::fmax(run.x - origin_x, 0);
    if (!std::isfinite(indent)) indent = 0;
    std::optional<double> gap;
    if (prev) gap = run.x - (prev->x + prev->width);

    // The first run needs only its indent to exceed 2; a later run also needs a gap over 2. The
    // gap is read only when prev is set, which is when it holds a value.
    if (indent > 2 && (!prev || *gap > 2)) {
      bool space = prev && word_gaps && *gap <= 0.5 * s && needs_word_space(prev->text, run.text);
      if (space) {
        // A lone character earns a space only if the gap before it was tight, at most 1 at size 10
        // and 1.5 from size 15 up. Otherwise the gap becomes a tab, as in a row of single
        // characters spread apart.
        const bool long_prev = code_point_count(prev->text) >= 2;
        const bool close_prev = prev_gap && *prev_gap <= std::fmin(1.5, std::fmax(0.5, 0.1 * s));
        space = (long_prev || close_prev) && !ends_with_white_space(prev->text) &&
                !starts_with_white_space(run.text);
      }
      if (space) {
        add_text_run(paragraph, " ", s, family, bold, italic, color);
      } else {
        // The stop holds the run's offset from origin_x, not the width of the gap, so differences
        // in the width of earlier text do not add up along the line.
        add_tab_stop(paragraph, indent);
        add_tab_run(paragraph);
      }
    }

    // Tells the steps below whether a run was really appended; without it they could change the
    // space or tab written just before.
    const std::size_t count_before = paragraph.runs.size();
    add_text_run(paragraph, run.text, s, family, bold, italic, color);
    apply_character_spacing(paragraph.runs, run, count_before);
    if (paragraph.runs.size() > count_before) {
      WordRun& added = paragraph.runs.back();
      // Fitted spacing gives way to spacing that apply_character_spacing has already set, so that
      // call has to come first.
      if (fit && fit->fits && added.spacing == 0) added.spacing = fit->spacing;
      const RuleDecorations found =
          rules.decorations(run.x, run.width, run.y, run.size, decoration_limit);
      // Either a rule on the page or the run's own flag is enough for an underline; strike-through
      // comes from rules alone.
      added.underline = found.underline || run.underline;
      added.strike = found.strike;
    }

    prev = &run;
    prev_gap = gap;
  }
}

} // namespace

// The rules stay where they are and only their positions are sorted by y, so what a lookup returns
// can be used to index rules().
RuleIndex::RuleIndex(std::span<const RuleSegment> rules) : rules_(rules) {
  by_y_.reserve(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i)
    by_y_.push_back(i);
  std::stable_sort(by_y_.begin(), by_y_.end(),
                   by_total_order([&](std::size_t i) { return positive_zero(rules_[i].y); }));
}

// Finds the rules from low to high, both ends included, by two binary searches. The result depends
// on earlier lookups, because each one reduces the allowance although the method is const.
std::span<const std::size_t> RuleIndex::positions_by_y_between(double low, double high) const {
  // Also refuses bounds that are not numbers.
  if (!(low <= high)) return {};
  const double lo = positive_zero(low);
  const double hi = positive_zero(high);
  auto first = std::lower_bound(by_y_.begin(), by_y_.end(), lo, [&](std::size_t i, double key) {
    return total_order_less(positive_zero(rules_[i].y), key);
  });
  auto last = std::upper_bound(first, by_y_.end(), hi, [&](double key, std::size_t i) {
    return total_order_less(key, positive_zero(rules_[i].y));
  });
  const auto found = static_cast<std::uint64_t>(last - first);
  // Visits are charged before the caller makes them. A lookup that asks for too many gets nothing
  // and uses up the allowance: with 10 left, a find of 12 comes back empty, and so does a later
  // find of 1.
  if (found > visits_left_) {
    visits_left_ = 0;
    return {};
  }
  visits_left_ -= found;
  return {first, last};
}

std::vector<std::size_t> RuleIndex::positions_between(double low, double high) const {
  const std::span<const std::size_t> found = positions_by_y_between(low, high);
  std::vector<std::size_t> positions(found.begin(), found.end());
  // Restores the order of the rule list, which the sort by y had lost.
  std::sort(positions.begin(), positions.end());
  return positions;
}

RuleDecorations detect_rule_decorations(double x, double width, double baseline, double size,
                                        std::span<const RuleSegment> rules, double max_length) {
  if (!decoratable(width, size)) return {};
  const double s = std::fmax(size, 1);
  // Pieces are gathered for each band before measuring, so a rule drawn in several short parts can
  // still cover the run.
  std::vector<RulePiece> under;
  std::vector<RulePiece> through;
  for (const RuleSegment& rule : rules)
    add_decoration_piece(rule, baseline, s, max_length, under, through);
  return decorations_from(std::move(under), std::move(through), x, width);
}

// Gives the same result as the list overload while the index has visits left. The index only
// narrows the candidates, from the lowest underline to the highest strike-through, and
// add_decoration_piece still decides on each.
RuleDecorations detect_rule_decorations(double x, double width, double baseline, double size,
                                        const RuleIndex& rules, double max_length) {
  if (!decoratable(width, size)) return {};
  const double s = std::fmax(size, 1);
  const double slack = window_slack(baseline, s);
  std::vector<RulePiece> under;
  std::vector<RulePiece> through;
  // The pieces are sorted before they are measured, so the order met does not
  // matter.
  for (std::size_t i : rules.positions_by_y_between(baseline + kUnderlineLow * s - slack,
                                                    baseline + kStrikeHigh * s + slack))
    add_decoration_piece(rules.rules()[i], baseline, s, max_length, under, through);
  return decorations_from(std::move(under), std::move(through), x, width);
}

// Measures the union of the pieces within the run, so pieces that overlap or repeat are not
// counted twice. The merging below relies on the sort by left end.
bool rules_cover_span(std::vector<RulePiece> pieces, double x, double width) {
  if (pieces.empty()) return false;
  std::stable_sort(pieces.begin(), pieces.end(),
                   by_total_order([](const RulePiece& piece) { return piece.x0; }));
  const double end = x + width;
  double covered = 0;
  auto add = [&](const RulePiece& piece) {
    // Clips the piece to the run; one wholly outside gives a negative length and adds 0.
    covered += std::fmax(0, std::fmin(piece.x1, end) - std::fmax(piece.x0, x));
  };
  RulePiece current = pieces.front();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const RulePiece& piece = pieces[i];
    // Breaks of up to 0.5 are bridged: pieces 0 to 10 and 10.4 to 30 become one piece of length
    // 30.
    if (piece.x0 <= current.x1 + 0.5) {
      current.x1 = std::fmax(current.x1, piece.x1);
    } else {
      add(current);
      current = piece;
    }
  }
  add(current);
  // A run 100 wide needs 55 covered, whether by one piece or by several apart.
  return covered >= 0.55 * width;
}

void emit_line_runs(WordParagraph& paragraph, std::span<const TextRun> runs, double origin_x,
                    bool east_asian_by_range, const EmbeddedFamilies& families,
                    bool allow_word_spaces, std::span<const RuleSegment> rules) {
  emit_line_runs_with(paragraph, runs, origin_x, east_asian_by_range, families, allow_word_spaces,
                      LineRules{rules, nullptr});
}

void emit_line_runs(WordParagraph& paragraph, std::span<const TextRun> runs, double origin_x,
                    bool east_asian_by_range, const EmbeddedFamilies& families,
                    bool allow_word_spaces, const RuleIndex& rules) {
  emit_line_runs_with(paragraph, runs, origin_x, east_asian_by_range, families, allow_word_spaces,
                      LineRules{{}, &rules});
}

// Finds the spacing per character that brings a run with East Asian text to the available width,
// taking each East Asian character as one font size wide. Ten such characters at size 10 with 105
// available are estimated at 100, so the remaining 5 gives a spacing of 0.5.
CjkFit cjk_fit_spacing(const TextRun& run, double available) {
  const TextStats stats = text_stats(run.text);
  // An available width that is not a positive finite number fits nothing.
  if (stats.characters == 0 || !(available > 0) || !std::isfinite(available) ||
      stats.east_asian == 0)
    return {};
  const double n = static_cast<double>(stats.characters);
  const double k = static_cast<double>(stats.east_asian);
  // Other characters are given the average width. With 4 characters, 2 of them East Asian at size
  // 10, and 36 available, this is 9, the estimate is 38 and the spacing -0.5.
  const double other_width = stats.east_asian < stats.characters ? available / n : 0;
  const double estimated = (n - k) * other_width + k * std::fmax(run.size, 1);
  const double limit = 0.15 * available;
  // The correction is held to 15 % of the available width either way, so a poor estimate cannot
  // push the characters far apart or together.
  const double extra = std::clamp(available - estimated, -limit, limit);
  const double spacing = extra / n;
  if (!std::isfinite(spacing)) return {};
  // A spacing under 0.05 is still returned but marked as not fitting, so callers check fits before
  // using it.
  return {std::fabs(spacing) >= 0.05, spacing};
}

// Changes only the last run, and only if the list has grown since count_before was taken; call it
// right after adding the run.
void apply_character_spacing(std::vector<WordRun>& runs, const TextRun& run,
                             std::size_t count_before) {
  if (runs.size() <= count_before) return;
  WordRun& added = runs.back();
  const double spacing = run.char_spacing;
  const std::size_t characters = code_point_count(run.text);
  // Only finite spacing reaches the model: the writer turns it into twips.
  if (characters >= 2 && std::isfinite(spacing) && spacing != 0 &&
      std::fabs(spacing) >= 0.05 * std::fmax(run.size, 1)) {
    // Without the explicit_spacing flag, spacing is kept only for fill-in lines of at least three
    // characters. Both cases have already passed the size test above, which at size 12 asks for at
    // least 0.6.
    if (run.explicit_spacing || (characters >= 3 && is_fill_in_line(run.text)))
      added.spacing = spacing;
  }
  // Set whether or not spacing was applied; a scale that is not finite becomes 1.
  added.scale = std::isfinite(run.horizontal_scale) ? run.horizontal_scale : 1.0;
}

// Writes the runs in the order given, without sorting by x and without tabs or added spaces, so
// the caller's order is the order in the paragraph.
void emit_rtl_runs(WordParagraph& paragraph, std::span<const TextRun> runs,
                   const EmbeddedFamilies& families) {
  for (const TextRun& run : runs) {
    if (!has_text(run)) continue;
    const std::string family =
        font_family_for_name(families, run.font_name, contains_cjk(run.text));
    const auto [bold, italic] = font_style_for_run(run, families);
    const std::size_t count_before = paragraph.runs.size();
    add_text_run(paragraph, run.text, std::fmax(run.size, 1), family, bold, italic,
                 color_text(run.color));
    apply_character_spacing(paragraph.runs, run, count_before);
    if (paragraph.runs.size() > count_before) paragraph.runs.back().rtl = true;
  }
}

// Joins text runs into the run before them when their look agrees. Dropping empty text first lets
// two equal runs meet across an empty one, while a picture or shape between them keeps them apart.
std::vector<WordRun> merge_equal_runs(std::vector<WordRun> runs) {
  std::vector<WordRun> merged;
  merged.reserve(runs.size());
  for (WordRun& run : runs) {
    // Pictures and shapes have no text but are kept as they are.
    if (run.is_text() && run.text().empty()) continue;
    if (!merged.empty() && run.is_text() && merged.back().is_text()) {
      WordRun& last = merged.back();
      // The comparison is with the first run of the joined group, so small differences cannot
      // build up: of sizes 10, 10.008 and 10.016 the second joins and the third starts a new run.
      const bool same = last.font == run.font && std::fabs(last.size - run.size) < 0.01 &&
                        last.bold == run.bold && last.italic == run.italic &&
                        last.underline == run.underline && last.strike == run.strike &&
                        std::fabs(last.baseline_shift - run.baseline_shift) < 0.01 &&
                        last.color == run.color && last.highlight == run.highlight;
      if (same) {
        last.text_mut() += run.text();
        continue;
      }
    }
    merged.push_back(std::move(run));
  }
  return merged;
}

// Looks past blanks on both sides to the characters that decide. A side with nothing but blanks
// needs no space; callers check separately whether a blank is already there.
bool needs_word_space(std::string_view before, std::string_view after) {
  const std::optional<char32_t> a = last_visible(before);
  const std::optional<char32_t> b = first_visible(after);
  if (!a || !b) return false;
  if (*a >= kEastAsianStart || *b >= kEastAsianStart) return false;
  // Nothing is added after an opening bracket, quote, slash or dash, nor before closing
  // punctuation: "(" then "a" stays joined, while "," then "a" gets a space.
  if (is_one_of(*a, U"\"'(-/[{\u2010\u2013\u2014")) return false;
  if (is_one_of(*b, U"!\"%'),.:;?]}")) return false;
  return true;
}

} // namespace tolvex
