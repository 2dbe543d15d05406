// Pieces of text lines that wide gaps separate, and column boundaries found
// from the gaps that several lines share or from the ends of rule pieces. The
// table builders use them to recognise rows and columns laid out by text.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"

namespace tolvex {

// A piece of a line between two wide gaps.
struct LineSegment {
  double x0 = 0; // the left end of its first run
  double x1 = 0; // the greatest right end (x + width) of its runs
  // The line's non-blank runs in the piece, by ascending x. They point into the
  // line the segment was cut from and live as long as it.
  std::vector<const TextRun*> runs;
};

// The line's non-blank runs by ascending x, cut wherever a run starts more than
// max(0.9 x the line's size, 3) right of the farthest end reached so far, and
// after a row of at least four leader dots (a label's dots up to its value)
// before a run that starts no sooner than they end. Empty when the line has no
// non-blank run.
std::vector<LineSegment> line_segments(const TextLine& line);

// Column boundaries in left..right from the gaps of at least 6 between the
// segments of the lines: x positions where at least half of the lines with two
// or more segments (and at least 2 of them) have a gap, one per stretch of such
// positions, ascending and strictly between left + 4 and right - 4. Empty for a
// region under 60 wide, over 3999, or not finite.
std::vector<double> column_gaps_from_text(std::span<const TextLine* const> lines, double left,
                                          double right);

// The values sorted and grouped into clusters of neighbours at most 3 apart;
// the mean of each cluster with at least `minimum_count` members, ascending.
std::vector<double> cluster_means(std::span<const double> values, std::uint64_t minimum_count);

} // namespace tolvex
