#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "layout/table_filters.h"
#include "support/tables.h"

namespace tolvex {
namespace {

using test::table_box;

TEST(TableFilters, DominatedByAnOverlappingTableWithAsManyCells) {
  const std::uint64_t big = std::uint64_t{1} << 33;
  struct Case {
    const char* name;
    Table kept;
    Table candidate;
    bool dominated;
  };
  const std::vector<Case> cases = {
      {"equal tables", table_box(0, 0, 100, 100, 3, 3), table_box(0, 0, 100, 100, 3, 3), true},
      // The candidate (100 x 100) lies 25 % inside a larger table.
      {"25 % of the smaller area", table_box(0, 0, 400, 400, 9, 9),
       table_box(350, 350, 450, 450, 2, 2), false},
      {"30 % of the smaller area", table_box(0, 0, 400, 400, 9, 9),
       table_box(370, 0, 470, 100, 2, 2), true},
      {"fewer cells", table_box(0, 0, 100, 100, 2, 2), table_box(0, 0, 100, 100, 3, 2), false},
      {"same cells in another shape", table_box(0, 0, 100, 100, 2, 3),
       table_box(0, 0, 100, 100, 3, 2), true},
      {"touching boxes", table_box(0, 0, 100, 100, 3, 3), table_box(100, 0, 200, 100, 1, 1), false},
      // Two zero-area boxes overlap by nothing.
      {"flat boxes", table_box(0, 50, 100, 50, 3, 3), table_box(0, 50, 100, 50, 1, 1), false},
      {"NaN box", table_box(0, 0, 100, 100, 3, 3),
       table_box(std::numeric_limits<double>::quiet_NaN(), 0, 100, 100, 1, 1), false},
      // 2^33 x 2^33 does not fit and counts as the largest value.
      {"cell product saturates", table_box(0, 0, 100, 100, big, big),
       table_box(0, 0, 100, 100, std::uint64_t{1} << 63, 1), true},
  };
  for (const Case& c : cases) {
    const std::vector<Table> kept = {c.kept};
    EXPECT_EQ(dominated_by_any(kept, c.candidate), c.dominated) << c.name;
  }
  EXPECT_FALSE(dominated_by_any({}, table_box(0, 0, 10, 10, 1, 1)));
}

TEST(TableFilters, DominationNeedsOneTableToPassEveryTest) {
  // One table overlaps enough but has fewer cells, the other has more cells
  // but lies elsewhere; then a third passes both.
  const Table candidate = table_box(0, 0, 100, 100, 2, 2);
  std::vector<Table> kept = {table_box(0, 0, 100, 100, 1, 1), table_box(500, 500, 600, 600, 5, 5)};
  EXPECT_FALSE(dominated_by_any(kept, candidate));
  kept.push_back(table_box(10, 10, 90, 90, 2, 2));
  EXPECT_TRUE(dominated_by_any(kept, candidate));
}

TEST(TableFilters, InsideATableWithRuledColumns) {
  Table ruled = table_box(0, 0, 200, 200, 4, 2);
  ruled.column_rules = {false, true, false};
  Table unruled = table_box(0, 0, 200, 200, 4, 2);
  unruled.column_rules = {false, false, false};
  struct Case {
    const char* name;
    Table table;
    Table candidate;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"wholly inside", ruled, table_box(10, 10, 110, 110, 1, 1), true},
      {"75 % inside", ruled, table_box(125, 0, 225, 100, 1, 1), true},
      {"70 % inside", ruled, table_box(130, 0, 230, 100, 1, 1), false},
      {"no ruled column line", unruled, table_box(10, 10, 110, 110, 1, 1), false},
      // The candidate's area counts as at least 1: 0.5 inside is not enough.
      {"tiny candidate", ruled, table_box(10, 10, 11, 10.5, 1, 1), false},
      {"candidate of area 1", ruled, table_box(10, 10, 11, 11, 1, 1), true},
      {"NaN candidate", ruled,
       table_box(10, 10, std::numeric_limits<double>::quiet_NaN(), 11, 1, 1), false},
  };
  for (const Case& c : cases) {
    const std::vector<Table> tables = {c.table};
    EXPECT_EQ(inside_column_ruled_table(tables, c.candidate), c.inside) << c.name;
  }
}

TableCell cell_at(std::uint64_t row, std::uint64_t column, std::uint64_t span, std::size_t lines) {
  TableCell cell;
  cell.row = row;
  cell.column = column;
  cell.column_span = span;
  cell.lines.assign(lines, std::vector<CellRun>(1));
  return cell;
}

// A 3-column table over 90 % of a 600 x 800 page: `frame_lines` full-width
// rows at the top (one entry per row: its line count), then two rows of three
// cells, then `bottom_lines` full-width rows at the bottom.
Table framed(const std::vector<std::size_t>& frame_lines,
             const std::vector<std::size_t>& bottom_lines) {
  Table table = table_box(30, 40, 570, 760, 0, 3);
  auto add_full = [&](std::size_t lines) {
    table.cells.push_back(cell_at(table.rows++, 0, 3, lines));
  };
  for (std::size_t lines : frame_lines)
    add_full(lines);
  for (int r = 0; r < 2; ++r) {
    for (std::uint64_t c = 0; c < 3; ++c)
      table.cells.push_back(cell_at(table.rows, c, 1, 1));
    ++table.rows;
  }
  for (std::size_t lines : bottom_lines)
    add_full(lines);
  return table;
}

TEST(TableFilters, PageFrameOfFullWidthRows) {
  struct Case {
    const char* name;
    Table table;
    double width;
    double height;
    bool frame;
  };
  Table split_heading = framed({2, 2, 2}, {});
  split_heading.cells.at(1) = cell_at(1, 0, 2, 2); // no longer spans every column
  Table two_cells_in_heading = framed({2, 2, 2}, {});
  two_cells_in_heading.cells.push_back(cell_at(1, 2, 1, 0)); // a second cell in row 1
  Table small = framed({2, 2, 2}, {});
  small.x1 = 530; // 500 of 600 wide: under 85 %
  const std::vector<Case> cases = {
      {"three headings of 2 lines", framed({2, 2, 2}, {}), 600, 800, true},
      {"five lines in all", framed({2, 2, 1}, {}), 600, 800, false},
      {"a fourth heading", framed({2, 2, 1, 0}, {}), 600, 800, true},
      {"counted from the bottom", framed({}, {1, 5}), 600, 800, true},
      {"four rows at the bottom", framed({1}, {0, 0, 0, 0}), 600, 800, true},
      {"one heading at each end", framed({3}, {3}), 600, 800, false},
      {"a heading that does not span", split_heading, 600, 800, false},
      {"a heading row with two cells", two_cells_in_heading, 600, 800, false},
      {"table under 85 % of the page", small, 600, 800, false},
      {"page width 0", framed({2, 2, 2}, {}), 0, 800, false},
      {"page height NaN", framed({2, 2, 2}, {}), 600, std::numeric_limits<double>::quiet_NaN(),
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_page_frame_table(c.table, c.width, c.height), c.frame) << c.name;
}

TEST(TableFilters, PageFrameWalkIsBoundedByTheCells) {
  // A row count far beyond the cells: the walks end at the first row without a
  // cell, from either end.
  Table table = framed({1, 1, 1, 1}, {});
  table.rows = std::numeric_limits<std::uint64_t>::max();
  EXPECT_TRUE(is_page_frame_table(table, 600, 800));
  table.cells.erase(table.cells.begin());
  EXPECT_FALSE(is_page_frame_table(table, 600, 800));
}

} // namespace
} // namespace tolvex
