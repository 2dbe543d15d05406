// Right-to-left text put into logical (reading) order.
//
// Lines are built in visual order: runs sorted by x, characters as the page
// shows them from left to right. For Hebrew, Arabic and the other right-to-left
// scripts that is the reverse of the reading order. A text that holds one
// right-to-left code point is taken as a right-to-left paragraph: it is cut into
// clusters (a base character with the marks and format controls after it), each
// cluster gets a direction, neutral clusters take theirs from their neighbours,
// runs of equal direction form groups, the groups are reversed, and so are the
// clusters inside every right-to-left group. Left-to-right groups (Latin words,
// numbers) keep their order, and a cluster never has its own code points moved.
// This is deliberately small: no embedding levels, no bracket mirroring.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "content/page_content.h"
#include "layout/layout.h"

namespace tolvex {

enum class Direction : std::uint8_t { RightToLeft = 0, LeftToRight = 1, Neutral = 2 };

// is_rtl_code_point and is_combining_mark live in base/unicode.h.

// True when the text holds a right-to-left code point.
bool has_rtl(std::string_view text);

// The clusters of a text in order; their concatenation is the text.
std::vector<std::string> split_clusters(std::string_view text);
// The direction of one cluster: right-to-left as soon as it holds a strong
// right-to-left letter, else left-to-right when it holds a letter or digit,
// else neutral.
Direction cluster_direction(std::string_view cluster);

// The text in logical order; an unchanged copy when it holds no right-to-left
// code point. Nothing is inserted or removed.
std::string reorder_rtl_text(std::string_view text);

// The non-empty runs sorted by x; when any of them holds right-to-left text,
// their texts in logical order, cut and regrouped into runs that carry the
// styles of the runs the pieces came from (neighbours of equal style merge), with
// White_Space trimmed at both ends of the whole and runs left empty dropped.
std::vector<TextRun> reorder_rtl_runs(std::span<const TextRun* const> runs);
std::vector<TextRun> reorder_rtl_runs(std::span<const TextRun> runs);

// True when the text of any run of the line holds a right-to-left code point.
bool line_has_rtl(const TextLine& line);

// The text of a line in logical order for plain-text output: the line's text
// when it holds no right-to-left run; otherwise its runs reordered, with the
// spaces that line building put between runs kept in place.
std::string line_text_logical_order(const TextLine& line);

} // namespace tolvex
