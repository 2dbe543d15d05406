// Colour operators, shadings and patterns.
#include "base/numeric.h"
#include "content/interpreter.h"

namespace tolvex {

std::uint8_t color_channel(double component) {
  return static_cast<std::uint8_t>(clamp_or_low(round_ties_away(component * 255.0), 0, 255));
}

Rgb cmyk_to_rgb(double c, double m, double y, double k) {
  return {color_channel((1 - c) * (1 - k)), color_channel((1 - m) * (1 - k)),
          color_channel((1 - y) * (1 - k))};
}

// The colour operators of colour spaces, patterns and shadings come with the
// shading functions; until then they leave the colours as they are.
void set_color_from_operands(ContentInterpreter&, std::span<const Object>, bool) {}

void set_pattern_color(ContentInterpreter&, std::string_view, bool) {}

void fill_clip_with_shading(ContentInterpreter&, std::string_view) {}

} // namespace tolvex
