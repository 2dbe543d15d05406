// WordprocessingML tables (`w:tbl`): table properties, the column grid and one
// `w:tc` per grid position, each holding exactly one paragraph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "docx/model.h"

namespace tolvex {

// From a table cell (by address) to the position of its picture in the media
// list. Only looked up, never iterated.
using CellPictureMap = std::unordered_map<const WordTableCell*, std::size_t>;

// Points to twentieths of a point, rounded half to even and saturating (NaN
// gives 0); the clamped form writes negative lengths as 0.
std::int64_t twips_signed(double points);
std::int64_t twips_clamped(double points);

// Appends the whole `w:tbl` element of a table block.
void write_table(std::string& out, const WordTable& table, const CellPictureMap& cell_pictures,
                 const std::vector<MediaItem>& media);

// Appends one `w:tc` for grid position (row, column): `cell` is the cell that
// occupies it, or null for a position no cell covers. Only the cell's first row
// carries its content.
void write_table_cell(std::string& out, const WordTable& table, std::uint64_t row,
                      std::uint64_t column, const WordTableCell* cell,
                      const CellPictureMap& cell_pictures, const std::vector<MediaItem>& media);

} // namespace tolvex
