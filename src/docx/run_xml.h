// WordprocessingML run properties (`w:rPr`), the shading element shared by runs,
// paragraphs and table cells, and the colour texts every colour attribute uses.
#pragma once

#include <string>
#include <string_view>

#include "docx/model.h"

namespace tolvex {

// The colour written for a model colour: leading '#'s removed, then the six
// bytes left upper-cased, or "000000" when not exactly six bytes are left. The
// bytes are not checked for being hexadecimal digits.
std::string docx_color_text(std::string_view color);

// Appends the complete `w:rPr` element of a text run.
void write_run_properties(std::string& out, const WordRun& run);

// Appends `<w:shd w:val="clear" w:color="auto" w:fill="…" />` filled with the colour.
void write_shading(std::string& out, std::string_view color);

// Appends `<w:r>`, the run's properties, its text in a space-preserving `w:t`
// and `</w:r>`; a run with empty text appends nothing.
void write_text_run(std::string& out, const WordRun& run);

} // namespace tolvex
