// The caps and budgets of page analysis and table detection. Real pages spend a
// small fraction of each; a hostile page (tens of thousands of rulings, shapes,
// lines or tables) stops where a budget runs out, keeping what it has found, so
// that no step grows with the square of the page's paths or runs.
#pragma once

#include <cstddef>

namespace tolvex {

// ---- Rulings --------------------------------------------------------------------

// Tests of the strike-through filter and of the crossing search; the rulings not
// yet tested are kept (strike-through) or left unjoined (crossings).
inline constexpr std::size_t kStrikeThroughBudget = std::size_t{1} << 24;
inline constexpr std::size_t kCrossingBudget = std::size_t{1} << 26;

// ---- Table builders -----------------------------------------------------------

// Unit cells of one ruled grid. Real tables have a few thousand at most; a
// component drawing more is no table, which keeps every per-unit list small.
inline constexpr std::size_t kMaxGridUnits = std::size_t{1} << 18;
// Steps of the ruled grid's rectangle search and placement per ruling of the
// component (a fully ruled grid needs a few per unit cell), and at most this
// many in all, so a page of many large hostile grids costs in proportion to its
// rulings; then the steps of giving runs to its cells.
inline constexpr std::size_t kGridStepsPerRuling = std::size_t{1} << 13;
inline constexpr std::size_t kMaxGridSteps = std::size_t{1} << 26;
inline constexpr std::size_t kGridRunSteps = std::size_t{1} << 26;
// Steps of the fallback builder's tests whose work grows with a product of the
// component's rulings and the page's lines or boxes, per ruling and in all; then
// the paths it visits for cell shading.
inline constexpr std::size_t kFallbackStepsPerRuling = std::size_t{1} << 13;
inline constexpr std::size_t kMaxFallbackSteps = std::size_t{1} << 24;
inline constexpr std::size_t kFallbackFillSteps = std::size_t{1} << 26;
// Paths the rules-only builder visits for cell shading over all stacks of a
// page; past it no more tables are built.
inline constexpr std::size_t kRulesOnlyFillSteps = std::size_t{1} << 26;
// Rulings visited near the row boundaries of one borderless table, when
// snapping them and when setting the rule flags: the boundaries from there on
// keep their place and get no rule flag.
inline constexpr std::size_t kBoundaryRuleVisits = std::size_t{1} << 22;
// Tests of one cell against one filled shape inside a borderless table when
// looking for shading; a table under more shapes gets no shading at all.
inline constexpr std::size_t kShadingTests = std::size_t{1} << 25;
// Edge comparisons of one merge of repeated fills under a cell; past them
// further candidates are kept without looking for an earlier copy.
inline constexpr std::size_t kFillMergeComparisons = std::size_t{1} << 16;

// ---- The table-detection driver -----------------------------------------------

// The work of the driver itself and of the builders it calls once per ruling
// component or line block; once it is gone, a page gets no new tables (or
// clean-up).
inline constexpr std::size_t kDriverBudget = std::size_t{1} << 27;

} // namespace tolvex
