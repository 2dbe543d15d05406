// Text state and text showing.
#include "content/interpreter.h"

namespace tolvex {

void next_line(ContentInterpreter& in, double tx, double ty) {
  Matrix& lm = in.line_matrix;
  lm.e += tx * lm.a + ty * lm.c;
  lm.f += tx * lm.b + ty * lm.d;
  in.text_matrix = lm;
}

// Showing text needs the font record; until it is built no font loads, so no
// font is ever selected and nothing is shown.
void show_text(ContentInterpreter&, ByteView) {}

void show_text_array(ContentInterpreter&, std::span<const Object>) {}

std::shared_ptr<const Font> load_font(ContentInterpreter&, std::string_view) { return nullptr; }

void apply_ext_gstate(ContentInterpreter&, std::string_view) {}

} // namespace tolvex
