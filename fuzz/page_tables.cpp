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
#include "object_sections.h"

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
  const std::vector<ByteView> sections = fuzz::split_sections(ByteView(data, size));
  const Object resources_object = fuzz::parse_section(sections[0]);
  const Dictionary* resources = resources_object.as_dict();
  const ByteView content = sections.size() > 1 ? sections[1] : ByteView();
  const PdfFile file = fuzz::file_with_objects(sections, 2);

  ContentInterpreter in(&file, resources ? *resources : Dictionary());
  in.place_images = false;
  run_content(in, content, 0);
  const PageLayout page =
      layout_page(in.output.runs.take_vector(), {}, std::move(in.output.paths), 0, 612, 792, 0);
  check(detect_tables_for_excel(page.paths, page.lines, page.width, page.height));
  check(detect_tables_for_word_flowing(page.paths, page.lines, page.width, page.height));
  check(detect_tables_for_word_precise(page.paths, page.lines, page.width, page.height));
  return 0;
}
