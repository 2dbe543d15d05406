// The content interpreter over a page with resources. Section 0 is the page's
// resource dictionary in PDF syntax, section 1 the content stream's bytes as
// they stand; sections 2, 3, ... are objects 1 0 R, 2 0 R, ... (fonts, forms,
// images, colour spaces, patterns, shadings and ExtGStates the resources name).
// See object_sections.h. The page must finish within the interpreter's caps and
// budgets, and its records must keep what the records promise.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/interpreter.h"
#include "content/limits.h"
#include "core/file.h"
#include "page_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  // Pictures are decoded too: their decoders have harnesses of their own, but
  // their placement (clips, crops, the record budget) is reached only here.
  fuzz::InterpretedPage page = fuzz::interpret_sections(ByteView(data, size), true);
  ContentInterpreter& in = page.interpreter;

  if (in.state_stack.size() > kMaxSavedStates) __builtin_trap();
  if (in.record_bytes_left > kPageRecordBytes) __builtin_trap();
  if (in.paint_units_left > kPaintUnitsPerPage) __builtin_trap();
  std::uint64_t last_seq = 0;
  for (const PaintedPath& path : in.output.paths) {
    if (path.subpaths.empty() || path.seq <= last_seq) __builtin_trap();
    for (const Subpath& subpath : path.subpaths) {
      if (subpath.segments.empty()) __builtin_trap();
    }
    last_seq = path.seq;
  }
  for (const PlacedImage& image : in.output.images) {
    if (image.seq == 0 || image.seq > in.output.paint_seq) __builtin_trap();
    if (image.rotation != 0 && image.rotation != 90 && image.rotation != 270) __builtin_trap();
  }
  for (const TextRun& run : in.output.runs) {
    if (run.text.empty() || run.text.size() > kMaxRunTextBytes) __builtin_trap();
  }
  return 0;
}
