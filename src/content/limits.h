// The caps and budgets of content interpretation: how deep content nests, what
// one page may record and run, and what the operand stack, paths, runs, tiling
// patterns and the document's content cache may hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex {

// ---- Nesting ------------------------------------------------------------------

// Content runs at most this many levels deep: the page content at 0, an
// annotation appearance at 1, each form one below the content that invokes it.
inline constexpr unsigned kMaxContentDepth = 11;
// Saved graphics states kept at once; a deeper q is ignored with its matching Q.
inline constexpr std::size_t kMaxSavedStates = 4096;

// ---- What one page may run and record -----------------------------------------

// The memory one page's records may take in all: text runs (the record and
// text beyond its inline buffer), painted paths (records, subpaths and
// segments) and placed pictures (record and file bytes). A record that would
// pass what is left is left out (a smaller one after it may still fit), so a
// page of millions of shown strings converts within a fixed budget.
inline constexpr std::uint64_t kPageRecordBytes = std::uint64_t{512} << 20;

// Nested contents (forms and appearances) one page may run, and their decoded
// bytes in all, so that forms invoking each other many times over cannot run
// without end.
inline constexpr std::uint64_t kNestedRunsPerPage = 100'000;
inline constexpr std::uint64_t kNestedBytesPerPage = std::uint64_t{256} << 20;
// What painted paths may record on one page, counted in segments, with each
// subpath costing one more and each path four more.
inline constexpr std::uint64_t kPaintUnitsPerPage = std::uint64_t{1} << 21;
// Segments the current path holds at most; further construction is ignored
// until the path ends.
inline constexpr std::size_t kMaxPathSegments = std::size_t{1} << 20;
// The most text one run collects. Real runs hold a line at most; the cap keeps
// ToUnicode entries mapping codes to long texts from multiplying a string's size
// without bound. Glyph texts that would pass it are left out.
inline constexpr std::size_t kMaxRunTextBytes = std::size_t{1} << 24;
// Colour spaces and tiling-pattern colours one page remembers by object number.
inline constexpr std::size_t kMaxRememberedResources = 4096;

// ---- Operands -----------------------------------------------------------------

// Arrays nested deeper than this are skipped and stand as Null: real content
// nests two or three levels, and the limit keeps the call stack small.
inline constexpr unsigned kMaxArrayDepth = 64;
// Objects (array elements included) the operand stack holds at most. When it is
// full the oldest operands go first, so every operator still sees its last ones.
inline constexpr std::size_t kOperandObjectBudget = std::size_t{1} << 20;
// Objects one value of an inline image dictionary (or one array operand read on
// its own) may hold.
inline constexpr std::size_t kInlineValueBudget = std::size_t{1} << 16;

// ---- Tiling patterns ----------------------------------------------------------

// The small reader of a coloured tiling pattern gives up after this many
// operators, keeps at most kMaxTilingOperands operands (no operator it knows
// takes more than six) and reads at most kMaxTilingContent decoded bytes, far
// more than the operators need and a bound on what each evaluation may cost.
inline constexpr std::size_t kMaxTilingOperators = 2048;
inline constexpr std::size_t kMaxTilingOperands = 16;
inline constexpr std::size_t kMaxTilingContent = std::size_t{16} << 20;

// ---- The document's content cache ---------------------------------------------

// Pictures and form contents a ContentCache keeps in all.
inline constexpr std::size_t kMaxContentCacheBytes = std::size_t{256} << 20;

} // namespace tolvex
