// Colour operators, colour spaces, shadings and patterns.
#include <algorithm>

#include "base/numeric.h"
#include "content/interpreter.h"
#include "content/tiling.h"
#include "core/file.h"
#include "core/function.h"

namespace tolvex {

namespace {

Rgb grey(double v) {
  const std::uint8_t c = color_channel(v);
  return {c, c, c};
}

// One, three or four numbers as grey, RGB or CMYK.
std::optional<Rgb> color_by_count(std::span<const double> v) {
  // Other counts, zero included, give no colour. The callers in the colour operators then leave
  // the current colour as it is, while fill_clip_with_shading falls back to black.
  switch (v.size()) {
  case 1: return grey(v[0]);
  case 3: return Rgb{color_channel(v[0]), color_channel(v[1]), color_channel(v[2])};
  case 4: return cmyk_to_rgb(v[0], v[1], v[2], v[3]);
  default: return std::nullopt;
  }
}

// The numbers of the longest run of Number operands that ends just before
// `end`, in written order.
std::vector<double> trailing_numbers(std::span<const Object> operands, std::size_t end) {
  // Walks back from `end` until an operand is not a number. With operands 1 /P 0.5 0.2 and end 4,
  // start stops at 2 and the result is {0.5, 0.2}.
  std::size_t start = end;
  while (start > 0 && operands[start - 1].as_number())
    --start;
  std::vector<double> out;
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i)
    out.push_back(*operands[i].as_number());
  return out;
}

// The reference points into the interpreter's graphics state, so assigning to it changes the
// current colour at once.
Rgb& color_of(ContentInterpreter& in, bool stroke) {
  return stroke ? in.state.stroke_color : in.state.fill_color;
}

// The colour space of a shading, when it is one whose colours the number of
// values alone does not tell (Lab, a palette, a tint space).
std::shared_ptr<const ColorSpace> shading_space(const ContentInterpreter& in,
                                                const Dictionary& shading) {
  const Object* space = shading.get("ColorSpace");
  if (!space) return nullptr;
  std::shared_ptr<const ColorSpace> loaded =
      load_color_space_object(*in.file, *space, &in.resources);
  // Null sends the caller on to color_by_count, which suits spaces decided by operand count. A
  // Pattern space has no components to convert, so it is turned away as well.
  if (!loaded || loaded->by_operand_count() || loaded->kind == ColorSpace::Kind::Pattern) {
    return nullptr;
  }
  return loaded;
}

// The values of a shading through its colour space when they fit it.
std::optional<Rgb> through_space(const ContentInterpreter& in, const Dictionary& shading,
                                 const std::vector<double>& values) {
  std::shared_ptr<const ColorSpace> space = shading_space(in, shading);
  // The count must match exactly. A function that yields one value for a three-component space is
  // not forced through it; the caller then reads the value as grey.
  if (!space || space->components != values.size()) return std::nullopt;
  return space->to_rgb(values);
}

} // namespace

// Selects the space for later colour operands and resets the current colour to the initial one of
// that space. A null target means that operands are read by their count alone.
void set_color_space(ContentInterpreter& in, std::string_view name, bool stroke) {
  std::shared_ptr<const ColorSpace>& target = stroke ? in.state.stroke_space : in.state.fill_space;
  std::shared_ptr<const ColorSpace> space;
  if (in.file) {
    // Indirect resources are read once per page.
    std::optional<std::uint32_t> number;
    if (std::optional<Dictionary> spaces = dict_get_dict(*in.file, in.resources, "ColorSpace")) {
      if (const Object* entry = spaces->get(name)) {
        if (std::optional<ObjectRef> ref = entry->as_ref()) number = ref->number;
      }
    }
    // Only an entry given as a reference has a number to look up; a direct entry is loaded on each
    // use. A remembered null is a hit too, so a space that could not be loaded is not parsed
    // again.
    if (auto cached = number ? in.color_spaces.find(*number) : in.color_spaces.end();
        cached != in.color_spaces.end()) {
      space = cached->second;
    } else {
      space = load_color_space(*in.file, in.resources, name);
      // Once the map is full, further spaces still work but are loaded again each time they are
      // selected.
      if (number && in.color_spaces.size() < kMaxRememberedResources)
        in.color_spaces.emplace(*number, space);
    }
  } else {
    // Without a file there are no resources to search, so only the built-in device names can be
    // found.
    space = device_color_space(name);
  }
  // An unknown space keeps the current colour but drops the previous space, so that later operands
  // are not converted through a space no longer selected.
  if (!space) {
    target.reset();
    return;
  }
  // Must come before the move below, which empties `space`. A Pattern space has no initial colour,
  // so the old one stays until a pattern is set.
  if (std::optional<Rgb> initial = space->initial_color()) color_of(in, stroke) = *initial;
  // The device spaces decide by operand count, which a null space stands for.
  if (space->by_operand_count()) {
    target.reset();
  } else {
    target = std::move(space);
  }
}

void set_color_from_operands(ContentInterpreter& in, std::span<const Object> operands,
                             bool stroke) {
  const ColorSpace* space = (stroke ? in.state.stroke_space : in.state.fill_space).get();
  // A name as last operand selects a pattern. Only the numbers before it matter here; the pattern
  // itself is handled by set_pattern_color.
  if (!operands.empty() && operands.back().as_name()) {
    // The components of an uncoloured pattern, in the pattern space's base.
    if (!space || space->kind != ColorSpace::Kind::Pattern || !space->base) return;
    std::vector<double> numbers = trailing_numbers(operands, operands.size() - 1);
    const std::size_t n = space->base->components;
    if (numbers.size() < n) return;
    // Keeps the last n numbers, those nearest the name. Four numbers over a three-component base
    // lose the first one.
    numbers.erase(numbers.begin(), numbers.end() - static_cast<std::ptrdiff_t>(n));
    if (std::optional<Rgb> color = space->base->to_rgb(numbers)) color_of(in, stroke) = *color;
    return;
  }
  const std::vector<double> numbers = trailing_numbers(operands, operands.size());
  // A wrong number of operands, or a failed conversion, falls through to the reading by count: a
  // Lab space given a single number ends up with grey.
  if (space && space->kind != ColorSpace::Kind::Pattern && numbers.size() == space->components) {
    if (std::optional<Rgb> color = space->to_rgb(numbers)) {
      color_of(in, stroke) = *color;
      return;
    }
  }
  if (std::optional<Rgb> color = color_by_count(numbers)) color_of(in, stroke) = *color;
}

std::optional<std::vector<double>> eval_shading_function(const PdfFile& file,
                                                         const Dictionary& shading) {
  const Object* function = shading.get("Function");
  if (!function) return std::nullopt;
  const Object resolved = resolve(file, *function);
  // A single function supplies all the components by itself; an array is taken apart below.
  if (resolved.as_dict() || resolved.as_stream()) return eval_function(file, resolved);
  const Array* array = resolved.as_array();
  if (!array || array->empty()) return std::nullopt;
  // One function per colour component: their values in order.
  std::vector<double> values;
  for (const Object& element : *array) {
    // Tested before each function is evaluated, so a long array cannot make the list grow without
    // end.
    if (values.size() > kMaxFunctionOutputs) return std::nullopt;
    std::optional<std::vector<double>> part = eval_function(file, resolve(file, element));
    // One failed component discards the whole result, since leaving it out would shift the later
    // values into the wrong components.
    if (!part) return std::nullopt;
    values.insert(values.end(), part->begin(), part->end());
  }
  return values;
}

// Reduces a pattern to one flat colour. Each early return leaves the current colour untouched, as
// does a pattern for which no colour is found.
void set_pattern_color(ContentInterpreter& in, std::string_view name, bool stroke) {
  if (!in.file) return;
  const PdfFile& file = *in.file;
  const std::optional<Dictionary> patterns = dict_get_dict(file, in.resources, "Pattern");
  if (!patterns) return;
  const Object* entry = patterns->get(name);
  if (!entry) return;
  const Object resolved = resolve(file, *entry);
  // A pattern may be a stream or a plain dictionary. The pointer refers into `resolved`, which
  // must therefore outlive it.
  const Dictionary* dict =
      resolved.as_stream() ? &resolved.as_stream()->dictionary : resolved.as_dict();
  if (!dict) return;

  std::optional<Rgb> color;
  switch (dict_get_int(file, *dict, "PatternType").value_or(0)) {
  case 2: {
    const std::optional<Dictionary> shading = dict_get_dict(file, *dict, "Shading");
    if (!shading) return;
    const std::optional<std::vector<double>> values = eval_shading_function(file, *shading);
    if (!values) return;
    color = through_space(in, *shading, *values);
    if (!color) color = color_by_count(*values);
    break;
  }
  case 1: {
    const std::optional<ObjectRef> ref = entry->as_ref();
    // Tiling colours are remembered by object number, including the result that there is none, so
    // the pattern's content need not be examined again.
    if (auto cached = ref ? in.tiling_colors.find(ref->number) : in.tiling_colors.end();
        cached != in.tiling_colors.end()) {
      color = cached->second;
      break;
    }
    color = tiling_pattern_color(file, *entry);
    if (ref && in.tiling_colors.size() < kMaxRememberedResources)
      in.tiling_colors.emplace(ref->number, color);
    break;
  }
  default: break;
  }
  if (color) color_of(in, stroke) = *color;
}

// Paints the whole clip area in one colour taken from the shading, recorded as an ordinary filled
// path.
void fill_clip_with_shading(ContentInterpreter& in, std::string_view name) {
  if (!in.file) return;
  const PdfFile& file = *in.file;
  const std::optional<Dictionary> shadings = dict_get_dict(file, in.resources, "Shading");
  if (!shadings) return;
  const Object* entry = shadings->get(name);
  if (!entry) return;
  const std::optional<Dictionary> shading = resolve_dict(file, *entry);
  if (!shading) return;
  // The clip is the only outline available here, so without one there is nothing to record.
  if (!in.state.clip_path || in.state.clip_path->empty()) return;
  const std::optional<std::vector<double>> values = eval_shading_function(file, *shading);
  if (!values) return;

  std::optional<Rgb> color = through_space(in, *shading, *values);
  if (!color) {
    const std::vector<double>& v = *values;
    // More lenient than color_by_count: with five or more values the first four are read as CMYK,
    // and with none or two the area becomes black, so that it is still recorded.
    if (v.size() >= 4) {
      color = cmyk_to_rgb(v[0], v[1], v[2], v[3]);
    } else {
      color = color_by_count(v).value_or(Rgb{0, 0, 0});
    }
  }

  PaintedPath path;
  // Copies the clip, because the graphics state goes on using it after this path is recorded.
  path.subpaths = *in.state.clip_path;
  path.line_width = 1.0;
  path.fill = true;
  // The fill opacity is worked into the colour itself at this point.
  path.fill_color = blend_towards_white(*color, in.state.fill_alpha);
  path.stroke_color = Rgb{0, 0, 0};
  record_painted_path(in, std::move(path));
}

} // namespace tolvex
