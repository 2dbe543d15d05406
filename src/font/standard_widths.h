// Width estimates for simple fonts without a Widths array whose base-font name
// points to one of the standard families, from the core-font metrics of
// Times-Roman, Times-Bold, Helvetica and Helvetica-Bold.
#pragma once

#include <cstdint>
#include <string_view>

namespace tolvex {

// Family classes: 0 none, 1 serif (Times), 2 sans serif (Helvetica), 3 fixed
// pitch (Courier).
inline constexpr std::uint8_t kNoStandardFamily = 0;
inline constexpr std::uint8_t kSerifFamily = 1;
inline constexpr std::uint8_t kSansSerifFamily = 2;
inline constexpr std::uint8_t kFixedPitchFamily = 3;

// The class of a base-font name: the first of "courier"/"mono" (3),
// "helps"/"helvetica"/"arial" (2) and "times"/"roman"/"serif" (1) that the
// lower-cased name contains, else 0.
std::uint8_t classify_standard_family(std::string_view base_font);

// The summed width, in thousandths of an em, of the characters of `text` for the
// given class; `base_font` decides between the regular and the bold metrics.
// An empty text gives 0.
double estimate_standard_width(std::uint8_t family, std::string_view base_font,
                               std::string_view text);
// The two halves of estimate_standard_width, for callers that estimate many texts
// of one font: whether the name selects the bold metrics, and the estimate with
// that choice made.
bool standard_width_bold(std::string_view base_font);
double estimate_standard_width_with(std::uint8_t family, bool bold, std::string_view text);

} // namespace tolvex
