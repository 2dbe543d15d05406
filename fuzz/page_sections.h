// Inputs of the harnesses that interpret a page: section 0 is the page's
// resource dictionary in PDF syntax, section 1 the content stream's bytes as
// they stand; sections 2, 3, ... are objects 1 0 R, 2 0 R, ... (see
// object_sections.h).
#pragma once

#include <memory>
#include <vector>

#include "content/interpreter.h"
#include "object_sections.h"

namespace tolvex::fuzz {

struct InterpretedPage {
  std::unique_ptr<PdfFile> file; // the interpreter refers to it
  ContentInterpreter interpreter;
};

// The page of the input, interpreted at depth 0; pictures are decoded only
// with `place_images`.
inline InterpretedPage interpret_sections(ByteView input, bool place_images) {
  const std::vector<ByteView> sections = split_sections(input);
  const Object resources = parse_section(sections[0]);
  const ByteView content = sections.size() > 1 ? sections[1] : ByteView();
  InterpretedPage page{std::make_unique<PdfFile>(file_with_objects(sections, 2)), {}};
  page.interpreter = ContentInterpreter(page.file.get(),
                                        resources.as_dict() ? *resources.as_dict() : Dictionary());
  page.interpreter.place_images = place_images;
  run_content(page.interpreter, content, 0);
  return page;
}

} // namespace tolvex::fuzz
