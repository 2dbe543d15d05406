/*
 * Turns colour space descriptions into ColorSpace objects and converts component values to RGB
 * through them. Loading by name or object enters parse at depth 0, which picks a builder by family
 * and is called again, one level deeper, for bases and alternates. Conversion follows the same
 * links: a palette or tint space computes values for its base and asks the base for the colour.
 * Spaces are completed before they are returned as pointers to const, so callers can share and
 * remember them. A null space or an empty colour means that the description or values were
 * unusable, and the caller chooses the fallback.
 */
#include "content/color_space.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "content/interpreter.h"
#include "core/file.h"

namespace tolvex {

namespace {

// Colour spaces nest (Indexed over a named space over ICCBased …) at most this
// deep; a resource that names itself ends here.
constexpr unsigned kMaxSpaceDepth = 4;
// DeviceN spaces with more colorants are not used.
constexpr std::size_t kMaxColorants = 32;

std::shared_ptr<ColorSpace> device(ColorSpace::Kind kind) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = kind;
  // Any kind other than Gray and Cmyk gets three components, so this helper fits only the three
  // device kinds.
  space->components = kind == ColorSpace::Kind::Gray ? 1 : kind == ColorSpace::Kind::Cmyk ? 4 : 3;
  return space;
}

std::shared_ptr<ColorSpace> pattern(std::shared_ptr<const ColorSpace> base) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = ColorSpace::Kind::Pattern;
  // Read the count before the next line moves `base` away. Zero components mean a pattern that
  // brings its own colours or whose base is unusable.
  space->components = base ? base->components : 0;
  space->base = std::move(base);
  return space;
}

std::shared_ptr<const ColorSpace> device_name(std::string_view name) {
  // Calibrated spaces are treated as their device counterparts, so their white point and gamma
  // have no effect.
  if (name == "DeviceGray" || name == "G" || name == "CalGray")
    return device(ColorSpace::Kind::Gray);
  if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB")
    return device(ColorSpace::Kind::Rgb);
  if (name == "DeviceCMYK" || name == "CMYK" || name == "CalCMYK") {
    return device(ColorSpace::Kind::Cmyk);
  }
  if (name == "Pattern") return pattern(nullptr);
  return nullptr;
}

// A base that palettes, alternates and patterns may use: not itself a palette,
// a pattern or (for palettes) a tint space.
bool usable_base(const std::shared_ptr<const ColorSpace>& base) {
  // Also false for null, so callers can pass the result of parse directly. Tint spaces pass this
  // test; indexed and tint_space exclude them themselves, while a pattern may have one as its
  // base.
  return base && base->kind != ColorSpace::Kind::Indexed && base->kind != ColorSpace::Kind::Pattern;
}

// Declared ahead because the builders below call parse for their nested spaces. They pass depth +
// 1, which is what ends a cycle.
std::shared_ptr<const ColorSpace> parse(const PdfFile& file, const Object& value,
                                        const Dictionary* resources, unsigned depth);

// Never gives null: a missing or malformed dictionary, white point or range leaves the defaults of
// ColorSpace in place.
std::shared_ptr<const ColorSpace> lab(const PdfFile& file, const Array& array) {
  auto space = std::make_shared<ColorSpace>();
  space->kind = ColorSpace::Kind::Lab;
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
      // The order of each minimum and maximum is not checked here; to_rgb sorts each pair before
      // it clamps.
      space->lab_range = {v->at(0), v->at(1), v->at(2), v->at(3)};
    }
  }
  return space;
}

std::shared_ptr<const ColorSpace> icc_based(const PdfFile& file, const Array& array,
                                            const Dictionary* resources, unsigned depth) {
  const std::optional<Stream> profile =
      array.size() > 1 ? resolve_stream(file, array.at(1)) : std::nullopt;
  if (!profile) return nullptr;
  // Only the component count of the profile is used, not its data. A count of 1, 3 or 4 wins over
  // any Alternate, which is consulted for other or absent counts.
  switch (dict_get_int(file, profile->dictionary, "N").value_or(0)) {
  case 1: return device(ColorSpace::Kind::Gray);
  case 3: return device(ColorSpace::Kind::Rgb);
  case 4: return device(ColorSpace::Kind::Cmyk);
  default: break;
  }
  const Object* alternate = profile->dictionary.get("Alternate");
  return alternate ? parse(file, *alternate, resources, depth + 1) : nullptr;
}

std::shared_ptr<const ColorSpace> indexed(const PdfFile& file, const Array& array,
                                          const Dictionary* resources, unsigned depth) {
  if (array.size() < 4) return nullptr;
  // The base comes first because its component count determines how many palette bytes are needed.
  std::shared_ptr<const ColorSpace> base = parse(file, array.at(1), resources, depth + 1);
  // What remains are Gray, Rgb, Cmyk and Lab, so an entry has at most four components and
  // converting it takes just one more step.
  if (!usable_base(base) || base->kind == ColorSpace::Kind::Separation) return nullptr;
  const std::optional<double> hival = resolve_number(file, array.at(2));
  if (!hival) return nullptr;
  auto space = std::make_shared<ColorSpace>();
  space->kind = ColorSpace::Kind::Indexed;
  space->components = 1;
  // Saturating before the clamp keeps a huge number from overflowing the integer. A value of 300
  // becomes 255, and a negative one becomes 0.
  space->hival = std::clamp(saturating_cast<std::int32_t>(*hival), 0, 255);
  const Object table = resolve(file, array.at(3));
  if (const Bytes* bytes = table.as_string()) {
    space->palette = *bytes;
  } else if (const Stream* stream = table.as_stream()) {
    // A palette holds at most 256 entries of four components.
    Result<Bytes> data = decode_stream_data(file, *stream, std::size_t{64} << 10);
    if (!data) return nullptr;
    space->palette = std::move(*data);
  } else {
    return nullptr;
  }
  // The highest index is inclusive: 15 over an RGB base needs 16 * 3 = 48 bytes. Surplus bytes are
  // cut off; a shorter palette is accepted, and to_rgb reads the absent bytes as 0.
  const std::size_t needed = static_cast<std::size_t>(space->hival + 1) * base->components;
  if (space->palette.size() > needed) space->palette.resize(needed);
  space->base = std::move(base);
  return space;
}

// Separation and DeviceN share one kind and differ only in the number of components. An unusable
// alternate does not reject the space, since to_rgb can still derive a grey from the tints.
std::shared_ptr<const ColorSpace> tint_space(const PdfFile& file, const Array& array,
                                             const Dictionary* resources, unsigned depth,
                                             bool device_n) {
  if (array.size() < 3) return nullptr;
  auto space = std::make_shared<ColorSpace>();
  space->kind = ColorSpace::Kind::Separation;
  space->components = 1;
  if (device_n) {
    const std::optional<Array> names = resolve_array(file, array.at(1));
    // The upper limit also matters to to_rgb, which copies the tints into an array of
    // kMaxColorants elements.
    if (!names || names->empty() || names->size() > kMaxColorants) return nullptr;
    space->components = names->size();
  }
  std::shared_ptr<const ColorSpace> alternate = parse(file, array.at(2), resources, depth + 1);
  if (usable_base(alternate) && alternate->kind != ColorSpace::Kind::Separation) {
    space->base = std::move(alternate);
  }
  // The tint function's outputs are components of the base, so without a base it would be of no
  // use and is not loaded.
  if (array.size() > 3 && space->base) space->tint = Function::load(file, array.at(3));
  return space;
}

std::shared_ptr<const ColorSpace> parse(const PdfFile& file, const Object& value,
                                        const Dictionary* resources, unsigned depth) {
  // A resource named A whose value is again the name A is followed at depths 0 to 3 and then gives
  // null.
  if (depth >= kMaxSpaceDepth) return nullptr;
  const Object space = resolve(file, value);
  if (const std::string* name = space.as_name()) {
    // Built-in names take precedence over a resource of the same name.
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
  // An array of one element is read like the bare name, so [/DeviceRGB] works and [/Lab] gives
  // null. It also guarantees that element 1 exists for the Pattern case below.
  if (array->size() == 1) return device_name(*family);
  if (*family == "CalGray") return device(ColorSpace::Kind::Gray);
  if (*family == "CalRGB") return device(ColorSpace::Kind::Rgb);
  if (*family == "CalCMYK") return device(ColorSpace::Kind::Cmyk);
  if (*family == "Lab") return lab(file, *array);
  if (*family == "ICCBased") return icc_based(file, *array, resources, depth);
  if (*family == "Indexed" || *family == "I") return indexed(file, *array, resources, depth);
  if (*family == "Separation") return tint_space(file, *array, resources, depth, false);
  if (*family == "DeviceN") return tint_space(file, *array, resources, depth, true);
  if (*family == "Pattern") {
    std::shared_ptr<const ColorSpace> base = parse(file, array->at(1), resources, depth + 1);
    // A pattern with an unusable base remains a Pattern space; it merely cannot take colour
    // components.
    return pattern(usable_base(base) ? std::move(base) : nullptr);
  }
  // Reached by a device name followed by extra elements, which are ignored; an unknown family
  // gives null.
  return device_name(*family);
}

double srgb_gamma(double linear) {
  // Out-of-gamut colours can be negative here, and pow of a negative number with a fractional
  // exponent is not a number, so the clamp has to come first.
  const double v = clamp_or_low(linear, 0, 1);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

} // namespace

// For L* 100 with a* and b* 0, all three factors are 1 and XYZ equals the white point. The
// adaptation then moves it to D65, which gives about 1 for each linear channel: white, whichever
// positive white point was used.
Rgb lab_to_rgb(double l, double a, double b, const std::array<double, 3>& white_point) {
  // L*a*b* to XYZ relative to the space's white point.
  const double fy = (l + 16) / 116;
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  auto inverse = [](double t) {
    constexpr double delta = 6.0 / 29;
    // The straight piece replaces the cube for dark colours and meets it at 6/29, where both give
    // 216/24389. For y that point is L* 8, since (8 + 16) / 116 = 6/29.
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
  // Scales each cone response by the ratio of the two whites; a zero response of the source white
  // leaves the value unscaled instead of dividing by zero.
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

std::optional<Rgb> ColorSpace::to_rgb(std::span<const double> v) const {
  // The exact match lets the cases below index `v` without further tests.
  if (v.size() != components) return std::nullopt;
  switch (kind) {
  case Kind::Gray: {
    const std::uint8_t c = color_channel(v[0]);
    return Rgb{c, c, c};
  }
  case Kind::Rgb: return Rgb{color_channel(v[0]), color_channel(v[1]), color_channel(v[2])};
  case Kind::Cmyk: return cmyk_to_rgb(v[0], v[1], v[2], v[3]);
  case Kind::Lab: {
    const double l = clamp_or_low(v[0], 0, 100);
    // Sorting the limits makes a range written backwards usable: 100 to -100 clamps to -100..100.
    const double a = clamp_or_low(v[1], std::fmin(lab_range[0], lab_range[1]),
                                  std::fmax(lab_range[0], lab_range[1]));
    const double b = clamp_or_low(v[2], std::fmin(lab_range[2], lab_range[3]),
                                  std::fmax(lab_range[2], lab_range[3]));
    return lab_to_rgb(l, a, b, white_point);
  }
  case Kind::Indexed: {
    if (!base) return std::nullopt;
    // Halves round away from zero, so 2.5 selects entry 3. Indexes beyond either end use the
    // nearest valid entry.
    const auto index =
        static_cast<std::size_t>(std::clamp(round_ties_away_to<std::int32_t>(v[0]), 0, hival));
    const std::size_t n = base->components;
    std::array<double, kMaxColorants> entry{};
    for (std::size_t i = 0; i < n && i < entry.size(); ++i) {
      // Entries lie one after another: index 2 with three components reads bytes 6, 7 and 8. Bytes
      // past the end of the palette count as 0.
      const std::size_t at = index * n + i;
      const double byte = at < palette.size() ? palette[at] / 255.0 : 0;
      if (base->kind == Kind::Lab) {
        // Palette bytes span L* 0..100 and the a* and b* ranges.
        const double lo = i == 0 ? 0 : base->lab_range[2 * (i - 1)];
        const double hi = i == 0 ? 100 : base->lab_range[2 * (i - 1) + 1];
        entry[i] = lo + byte * (hi - lo);
      } else {
        entry[i] = byte;
      }
    }
    return base->to_rgb(std::span(entry.data(), n));
  }
  case Kind::Separation: {
    std::array<double, kMaxColorants> tints{};
    for (std::size_t i = 0; i < components; ++i)
      tints[i] = clamp_or_low(v[i], 0, 1);
    const std::span<const double> input(tints.data(), components);
    if (tint && base) {
      std::vector<double> out;
      // Surplus outputs are dropped, because the base accepts only its exact component count. Too
      // few outputs, or a failed evaluation, lead to the grey below.
      if (tint->evaluate(input, out) && out.size() >= base->components) {
        out.resize(base->components);
        if (std::optional<Rgb> rgb = base->to_rgb(out)) return rgb;
      }
    }
    // Without a usable tint function each colorant darkens white in turn: tints of 0.5 and 0.5
    // give 0.5 * 0.5 = 0.25, and no tint at all gives white.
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

// The colour that holds from the selection of a space until operands arrive. It is empty for
// patterns, and also when to_rgb cannot convert the starting values.
std::optional<Rgb> ColorSpace::initial_color() const {
  switch (kind) {
  case Kind::Gray:
  case Kind::Rgb:
  case Kind::Cmyk: return Rgb{0, 0, 0};
  case Kind::Lab: {
    // Zeros pass through the clamping of to_rgb, so a range that excludes 0 starts at its nearest
    // limit: 10 for a range of 10 to 50.
    const std::array<double, 3> zero{0, 0, 0};
    return to_rgb(zero);
  }
  case Kind::Indexed: {
    // Index 0, the first palette entry.
    const double zero = 0;
    return to_rgb(std::span(&zero, 1));
  }
  case Kind::Separation: {
    // Tint spaces start at full colorant, not at zero. If no tint function can be used, this comes
    // out black.
    const std::vector<double> full(components, 1.0);
    return to_rgb(full);
  }
  case Kind::Pattern: return std::nullopt;
  }
  return std::nullopt;
}

// Knows only the built-in names and gives null for others, since there are no resources to
// consult.
std::shared_ptr<const ColorSpace> device_color_space(std::string_view name) {
  return device_name(name);
}

std::shared_ptr<const ColorSpace> load_color_space(const PdfFile& file, const Dictionary& resources,
                                                   std::string_view name) {
  // Wrapping the name in an object sends it through the same path as a nested one: built-in names
  // first, then the ColorSpace resources.
  return parse(file, Object::name(std::string(name)), &resources, 0);
}

std::shared_ptr<const ColorSpace> load_color_space_object(const PdfFile& file, const Object& space,
                                                          const Dictionary* resources) {
  // Accepts a name, an array or a reference to either. `resources` may be null, in which case only
  // built-in names can be resolved.
  return parse(file, space, resources, 0);
}

} // namespace tolvex
