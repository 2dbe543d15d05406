/*
 * Reads colour-space values into small trees of ColorSpace nodes and turns component values into
 * Rgb. Both loaders enter parse, which picks a reader by name or array family; the readers call
 * parse again for bases and alternates with a greater depth, so circular definitions end. Nodes
 * are filled while they are built and then handed out as pointers to const, to be shared
 * unchanged. to_rgb walks down the tree: a palette entry or a tint result becomes components of
 * the base, whose own to_rgb finishes the colour. Many malformed spaces fall back to a simpler
 * space instead of failing.
 */
#include "image/color_space.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "core/file.h"
#include "core/filters.h"
#include "image/limits.h"

namespace tolvex {

namespace {

using Kind = ColorSpace::Kind;

// The count is passed apart from the kind because an ICC profile of two components is kept as Rgb
// with components 2.
std::shared_ptr<ColorSpace> device(Kind kind, std::size_t components) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = kind;
  space->components = components;
  return space;
}

std::shared_ptr<ColorSpace> pattern(std::shared_ptr<const ColorSpace> base) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = Kind::Pattern;
  // Read before `base` is moved from below; in the other order the pointer would be empty and the
  // count 0.
  space->components = base ? base->components : 0;
  space->base = std::move(base);
  return space;
}

// Matches whole names, case included. The Cal families become plain device spaces, so the white
// point and gamma in their dictionaries have no effect.
std::shared_ptr<const ColorSpace> device_name(std::string_view name) {
  if (name == "DeviceGray" || name == "G" || name == "Gray" || name == "CalGray")
    return device(Kind::Gray, 1);
  if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB") return device(Kind::Rgb, 3);
  if (name == "DeviceCMYK" || name == "CMYK" || name == "CalCMYK") return device(Kind::Cmyk, 4);
  if (name == "Pattern") return pattern(nullptr);
  return nullptr;
}

// A base that palettes, alternates and patterns may use: not itself a palette
// or a pattern.
bool usable_base(const std::shared_ptr<const ColorSpace>& base) {
  // Keeps the recursion of to_rgb short: below a palette there can be at most one Separation node
  // and then a device or Lab space.
  return base && base->kind != Kind::Indexed && base->kind != Kind::Pattern;
}

std::shared_ptr<const ColorSpace> parse(const PdfFile& file, const Object& value,
                                        const Dictionary* resources, unsigned depth);

// Starts from the default white point and ranges and replaces either only when its array yields
// the full count of numbers, so a damaged dictionary still gives a usable space.
std::shared_ptr<const ColorSpace> lab(const PdfFile& file, const Array& array) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = Kind::Lab;
  space->components = 3;
  const std::optional<Dictionary> dict =
      array.size() > 1 ? resolve_dict(file, array.at(1)) : std::nullopt;
  if (!dict) return space;
  if (std::optional<Array> white = dict_get_array(file, *dict, "WhitePoint")) {
    if (std::optional<std::vector<double>> v = number_array(file, *white, 3); v && v->size() == 3) {
      // The white point's Y is 1 by definition; X and Z must be positive.
      if (v->at(0) > 0 && v->at(2) > 0) space->white_point = {v->at(0), 1.0, v->at(2)};
    }
  }
  if (std::optional<Array> range = dict_get_array(file, *dict, "Range")) {
    if (std::optional<std::vector<double>> v = number_array(file, *range, 4); v && v->size() == 4) {
      // The order is a* low, a* high, b* low, b* high. A reversed pair is stored as it is; to_rgb
      // sorts each pair before clamping.
      space->lab_range = {v->at(0), v->at(1), v->at(2), v->at(3)};
    }
  }
  return space;
}

// An ICC profile by its component count /N: 1, 3 and 4 are the device spaces.
// With another count the profile's Alternate serves; without one the count
// decides, held to 1..4 (none read gives 3; 2 is kept, its components shown as
// they stand).
std::shared_ptr<const ColorSpace> icc_based(const PdfFile& file, const Array& array,
                                            const Dictionary* resources, unsigned depth) {
  // Only the stream's dictionary is consulted; the profile data itself is not decoded.
  const std::optional<Stream> profile =
      array.size() > 1 ? resolve_stream(file, array.at(1)) : std::nullopt;
  if (!profile) return device(Kind::Rgb, 3);
  const std::optional<std::int32_t> n = dict_get_int(file, profile->dictionary, "N");
  if (n == 1) return device(Kind::Gray, 1);
  if (n == 3) return device(Kind::Rgb, 3);
  if (n == 4) return device(Kind::Cmyk, 4);
  if (const Object* alternate = profile->dictionary.get("Alternate")) {
    // Reached when /N is missing or is not 1, 3 or 4. The alternate's own component count then
    // holds, even where it differs from /N.
    if (std::shared_ptr<const ColorSpace> space = parse(file, *alternate, resources, depth + 1)) {
      return space;
    }
  }
  if (!n) return device(Kind::Rgb, 3);
  // Zero and negative counts give grey, 5 and more give CMYK, which leaves only 2 for the last
  // line.
  if (*n < 2) return device(Kind::Gray, 1);
  if (*n > 4) return device(Kind::Cmyk, 4);
  return device(Kind::Rgb, static_cast<std::size_t>(*n));
}

// A palette. Without a usable base or a readable table it has no base (and no
// colours of its own): images then show its indices as grey levels.
std::shared_ptr<const ColorSpace> indexed(const PdfFile& file, const Array& array,
                                          const Dictionary* resources, unsigned depth) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = Kind::Indexed;
  space->components = 1;
  if (array.size() < 4) return space;
  std::shared_ptr<const ColorSpace> base = parse(file, array.at(1), resources, depth + 1);
  if (!usable_base(base)) return space;
  // An unreadable value keeps the default 255. The clamp holds hival + 1 to 1..256, which bounds
  // the table size computed below.
  if (const std::optional<double> hival = resolve_number(file, array.at(2))) {
    space->hival = std::clamp(saturating_cast<std::int32_t>(*hival), 0, 255);
  }
  const Object table = resolve(file, array.at(3));
  if (const Bytes* bytes = table.as_string()) {
    space->palette = *bytes;
  } else if (const Stream* stream = table.as_stream()) {
    Result<Bytes> data = decode_stream_data(file, *stream, kMaxPaletteBytes);
    if (!data) return space;
    space->palette = std::move(*data);
  } else {
    return space;
  }
  // With hival 15 and an RGB base the table needs 16 × 3 = 48 bytes. Surplus bytes are cut; a
  // shorter table stays short, and to_rgb shows the entries it lacks as black.
  const std::size_t needed = static_cast<std::size_t>(space->hival + 1) * base->components;
  if (space->palette.size() > needed) space->palette.resize(needed);
  // Set last, because a present base is the sign of a usable palette: the early returns above
  // leave it empty.
  space->base = std::move(base);
  return space;
}

// Separation and DeviceN. A DeviceN space without a usable list of names counts
// one colorant, like a Separation space; without a usable alternate space its
// tints show as grey.
std::shared_ptr<const ColorSpace> tint_space(const PdfFile& file, const Array& array,
                                             const Dictionary* resources, unsigned depth,
                                             bool device_n) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = Kind::Separation;
  space->components = 1;
  if (device_n && array.size() > 1) {
    const std::optional<Array> names = resolve_array(file, array.at(1));
    // The upper bound matters to to_rgb, which copies the tints into an array of kMaxColorants; a
    // longer list counts as one colorant.
    if (names && !names->empty() && names->size() <= kMaxColorants) {
      space->components = names->size();
    }
  }
  if (array.size() > 2) {
    std::shared_ptr<const ColorSpace> alternate = parse(file, array.at(2), resources, depth + 1);
    // An alternate that is a tint space itself is refused too, so evaluating one tint never leads
    // into a second transform.
    if (usable_base(alternate) && alternate->kind != Kind::Separation) {
      space->base = std::move(alternate);
    }
  }
  if (array.size() > 3) {
    // Both forms are kept: the resolved object for a caller with its own evaluator, the loaded
    // function for to_rgb.
    space->tint_function = resolve(file, array.at(3));
    space->tint = Function::load(file, array.at(3));
  }
  return space;
}

std::shared_ptr<const ColorSpace> parse(const PdfFile& file, const Object& value,
                                        const Dictionary* resources, unsigned depth) {
  // Each nested call adds one to depth. A resource /CS0 that is defined as the name /CS0 would
  // otherwise recurse forever; here it ends with nothing.
  if (depth >= kMaxColorSpaceDepth) return nullptr;
  const Object space = resolve(file, value);
  if (const std::string* name = space.as_name()) {
    // Built-in names win over the resources, so a resource entry called "RGB" or "G" is not
    // consulted.
    if (std::shared_ptr<const ColorSpace> known = device_name(*name)) return known;
    if (!resources) return nullptr;
    const std::optional<Dictionary> spaces = dict_get_dict(file, *resources, "ColorSpace");
    const Object* entry = spaces ? spaces->get(*name) : nullptr;
    return entry ? parse(file, *entry, resources, depth + 1) : nullptr;
  }
  const Array* array = space.as_array();
  if (!array || array->empty()) return nullptr;
  const std::optional<std::string> family = resolve_name(file, array->at(0));
  if (!family) return nullptr;
  if (*family == "Lab") return lab(file, *array);
  if (*family == "ICCBased") return icc_based(file, *array, resources, depth);
  if (*family == "Indexed" || *family == "I") return indexed(file, *array, resources, depth);
  if (*family == "Separation") return tint_space(file, *array, resources, depth, false);
  if (*family == "DeviceN") return tint_space(file, *array, resources, depth, true);
  // An unusable base is dropped and the pattern kept. The array [/Pattern] alone goes on to
  // device_name, which gives a pattern without a base.
  if (*family == "Pattern" && array->size() > 1) {
    std::shared_ptr<const ColorSpace> base = parse(file, array->at(1), resources, depth + 1);
    return pattern(usable_base(base) ? std::move(base) : nullptr);
  }
  // The device families, CalGray, CalRGB and CalCMYK with their dictionaries.
  return device_name(*family);
}

// Clamping comes first because std::pow of a negative number with a fractional exponent is NaN. A
// linear 0.5 becomes 1.055 × 0.749 − 0.055 ≈ 0.735.
double srgb_gamma(double linear) {
  const double v = clamp_or_low(linear, 0, 1);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

} // namespace

// Expects values already held to their ranges, as to_rgb does. L* = 100 with a* = b* = 0 makes fx,
// fy and fz 1, so XYZ is the white point itself, which adapts to D65 and comes out as 255, 255,
// 255. L* = 0 gives fy = 4/29, whose inverse is 0, hence black.
Rgb lab_to_rgb(double l, double a, double b, const std::array<double, 3>& white_point) {
  // L*a*b* to XYZ relative to the space's white point.
  const double fy = (l + 16) / 116;
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  auto inverse = [](double t) {
    constexpr double delta = 6.0 / 29;
    // The straight line meets the cube at delta, where both give delta³, so there is no jump
    // between dark and light tones.
    return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29);
  };
  const double x = white_point[0] * inverse(fx);
  const double y = white_point[1] * inverse(fy);
  const double z = white_point[2] * inverse(fz);

  // Bradford adaptation from that white point to D65, the white of sRGB.
  constexpr double kBradford[3][3] = {
      {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  constexpr double kBradfordInverse[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                             {0.4323053, 0.5183603, 0.0492912},
                                             {-0.0085287, 0.0400428, 0.9684867}};
  constexpr double kD65[3] = {0.95047, 1.0, 1.08883};
  auto cone = [&](const double(&m)[3][3], const double(&v)[3], double(&out)[3]) {
    for (int i = 0; i < 3; ++i)
      out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  };
  double source_white[3], target_white[3], lms[3];
  cone(kBradford, {white_point[0], white_point[1], white_point[2]}, source_white);
  cone(kBradford, kD65, target_white);
  cone(kBradford, {x, y, z}, lms);
  // Each cone response is scaled by target white over source white. A source response of 0 would
  // divide by zero, so that one keeps its value.
  for (int i = 0; i < 3; ++i)
    lms[i] *= source_white[i] != 0 ? target_white[i] / source_white[i] : 1;
  double xyz[3];
  cone(kBradfordInverse, lms, xyz);

  // XYZ (D65) to linear sRGB, then the sRGB transfer curve.
  const double r = 3.2404542 * xyz[0] - 1.5371385 * xyz[1] - 0.4985314 * xyz[2];
  const double g = -0.9692660 * xyz[0] + 1.8760108 * xyz[1] + 0.0415560 * xyz[2];
  const double bl = 0.0556434 * xyz[0] - 0.2040259 * xyz[1] + 1.0572252 * xyz[2];
  return {color_channel(srgb_gamma(r)), color_channel(srgb_gamma(g)),
          color_channel(srgb_gamma(bl))};
}

// The exact size check is what lets the cases below index v and loop over `components` without
// further checks.
std::optional<Rgb> ColorSpace::to_rgb(std::span<const double> v) const {
  if (v.size() != components) return std::nullopt;
  switch (kind) {
  case Kind::Gray: {
    const std::uint8_t c = color_channel(v[0]);
    return Rgb{c, c, c};
  }
  case Kind::Rgb: {
    // Two components (an ICC profile of two) stand as red and green.
    const double blue = v.size() > 2 ? v[2] : 0;
    return Rgb{color_channel(v[0]), color_channel(v[1]), color_channel(blue)};
  }
  case Kind::Cmyk: return cmyk_to_rgb(v[0], v[1], v[2], v[3]);
  case Kind::Lab: {
    const double l = clamp_or_low(v[0], 0, 100);
    // fmin and fmax put a reversed range in order, since a clamp needs its low end first.
    const double a = clamp_or_low(v[1], std::fmin(lab_range[0], lab_range[1]),
                                  std::fmax(lab_range[0], lab_range[1]));
    const double b = clamp_or_low(v[2], std::fmin(lab_range[2], lab_range[3]),
                                  std::fmax(lab_range[2], lab_range[3]));
    return lab_to_rgb(l, a, b, white_point);
  }
  case Kind::Indexed: {
    if (!base) return std::nullopt;
    // Rounds to the nearest index and holds it to the table: 3.6 becomes 4, and 300 with hival 15
    // becomes 15.
    const auto index =
        static_cast<std::size_t>(std::clamp(round_ties_away_to<std::int32_t>(v[0]), 0, hival));
    const std::size_t n = base->components;
    // Entry 5 of an RGB palette needs 6 × 3 = 18 bytes; when the table is shorter the colour is
    // black, not nothing.
    if (n == 0 || n > kMaxColorants || (index + 1) * n > palette.size()) return Rgb{0, 0, 0};
    const std::uint8_t* bytes = palette.data() + index * n;
    // Lab entries span the L*, a* and b* ranges instead of 0..1, so dividing by 255 would give
    // wrong values.
    if (base->kind == Kind::Lab) {
      const std::array<double, 3> lab =
          base->lab_values(std::span<const std::uint8_t, 3>(bytes, 3));
      return base->to_rgb(lab);
    }
    std::array<double, kMaxColorants> entry{};
    for (std::size_t i = 0; i < n; ++i)
      entry[i] = bytes[i] / 255.0;
    return base->to_rgb(std::span(entry.data(), n));
  }
  case Kind::Separation: {
    std::array<double, kMaxColorants> tints{};
    for (std::size_t i = 0; i < components; ++i)
      tints[i] = clamp_or_low(v[i], 0, 1);
    const std::span<const double> input(tints.data(), components);
    if (tint && base) {
      std::vector<double> out;
      if (tint->evaluate(input, out) && out.size() >= base->components) {
        // The base accepts only its exact count, so extra outputs are cut. Too few outputs, or a
        // failed evaluation, lead to the grey below.
        out.resize(base->components);
        if (std::optional<Rgb> rgb = base->to_rgb(out)) return rgb;
      }
    }
    // Each tint t lets 1 − t of the light through: tints 0.5 and 0.2 leave 0.5 × 0.8 = 0.4, which
    // is grey 102.
    double grey = 1;
    for (double t : input)
      grey *= 1 - t;
    const std::uint8_t c = color_channel(grey);
    return Rgb{c, c, c};
  }
  case Kind::Pattern: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Rgb> ColorSpace::initial_color() const {
  switch (kind) {
  // Given directly because all-zero components would be white in CMYK.
  case Kind::Gray:
  case Kind::Rgb:
  case Kind::Cmyk: return Rgb{0, 0, 0};
  // Goes through to_rgb so that an a* or b* range without 0 moves the start value to its nearest
  // end.
  case Kind::Lab: {
    const std::array<double, 3> zero{0, 0, 0};
    return to_rgb(zero);
  }
  // Gives nothing when the palette has no base.
  case Kind::Indexed: {
    const double zero = 0;
    return to_rgb(std::span(&zero, 1));
  }
  case Kind::Separation: {
    const std::vector<double> full(components, 1.0);
    return to_rgb(full);
  }
  case Kind::Pattern: return std::nullopt;
  }
  return std::nullopt;
}

// With the default ranges byte 255 gives L* = 100, and byte 128 gives a* = −100 + 128/255 × 200 ≈
// 0.39.
std::array<double, 3> ColorSpace::lab_values(std::span<const std::uint8_t, 3> bytes) const {
  std::array<double, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double lo = i == 0 ? 0 : lab_range[2 * (i - 1)];
    const double hi = i == 0 ? 100 : lab_range[2 * (i - 1) + 1];
    out[i] = lo + bytes[i] / 255.0 * (hi - lo);
  }
  return out;
}

// Clamping before the cast keeps the value within a byte. A component of 0.5 is 127.5 and becomes
// 128.
std::uint8_t color_channel(double component) {
  return static_cast<std::uint8_t>(clamp_or_low(round_ties_away(component * 255.0), 0, 255));
}

// Each ink is multiplied with black: c = 0.2 and k = 0.5 give red 0.8 × 0.5 = 0.4, or 102.
Rgb cmyk_to_rgb(double c, double m, double y, double k) {
  return {color_channel((1 - c) * (1 - k)), color_channel((1 - m) * (1 - k)),
          color_channel((1 - y) * (1 - k))};
}

std::shared_ptr<const ColorSpace> device_color_space(std::string_view name) {
  return device_name(name);
}

// Wraps the name as an object so that it takes the same path, with the same precedence and depth
// limit, as a /ColorSpace value.
std::shared_ptr<const ColorSpace> load_color_space(const PdfFile& file, const Dictionary& resources,
                                                   std::string_view name) {
  return parse(file, Object::name(std::string(name)), &resources, 0);
}

std::shared_ptr<const ColorSpace> load_color_space_object(const PdfFile& file, const Object& space,
                                                          const Dictionary* resources) {
  return parse(file, space, resources, 0);
}

} // namespace tolvex
