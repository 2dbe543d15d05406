// Table detection on interpreted pages: the input is that of fuzz_content_page
// (section 0 the resources, section 1 the content, then objects 1, 2, ...); the
// page is interpreted, laid out and given to the table detection of every
// converter. Every table must fit its grid.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/interpreter.h"
#include "core/file.h"
#include "layout/detect_tables.h"
#include "layout/layout.h"
#include "page_sections.h"

namespace {

void check(const std::vector<tolvex::Table>& tables) {
  for (const tolvex::Table& table : tables) {
    for (const tolvex::TableCell& cell : table.cells) {
      if (cell.row_span == 0 || cell.column_span == 0) __builtin_trap();
      if (cell.row + cell.row_span > table.row_heights.size()) __builtin_trap();
      if (cell.column + cell.column_span > table.column_widths.size()) __builtin_trap();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  fuzz::InterpretedPage interpreted = fuzz::interpret_sections(ByteView(data, size), false);
  ContentInterpreter& in = interpreted.interpreter;
  const PageLayout page =
      layout_page(in.output.runs.take_vector(), {}, std::move(in.output.paths), 0, 612, 792, 0);
  check(detect_tables_for_excel(page.paths, page.lines, page.width, page.height));
  check(detect_tables_for_word_flowing(page.paths, page.lines, page.width, page.height));
  check(detect_tables_for_word_precise(page.paths, page.lines, page.width, page.height));
  return 0;
}
