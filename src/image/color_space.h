// The colour-space model that images and the colour operators share: what a
// /ColorSpace value (a name, a resource name or an array) denotes, read once by
// load_color_space*, and how its components become one Rgb.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/geometry.h"
#include "core/cos.h"
#include "core/function.h"

namespace tolvex {

class PdfFile;

struct ColorSpace {
  enum class Kind : std::uint8_t {
    Gray,       // DeviceGray, CalGray, ICCBased with one component
    Rgb,        // DeviceRGB, CalRGB, ICCBased with three (or an unusual count)
    Cmyk,       // DeviceCMYK, CalCMYK, ICCBased with four
    Lab,        // CIE L*a*b*, shown as sRGB
    Indexed,    // palette entries in `base`
    Separation, // Separation and DeviceN: tints through `tint` into `base`
    Pattern,    // patterns; `base` (when present) colours uncoloured patterns
  };

  Kind kind = Kind::Rgb;
  // Components of a colour in this space (operands of sc and scn, samples of an
  // image pixel); for Pattern the base's (0 without).
  std::size_t components = 3;
  // Indexed: the base of the palette, none when the array names no usable one;
  // Separation: the alternate space, none when it is unusable; Pattern: the
  // underlying space, when there is one.
  std::shared_ptr<const ColorSpace> base;
  // Indexed: the table, at most `hival` + 1 entries of the base's components,
  // one byte each; indices above `hival` take entry `hival`, and an entry the
  // table does not hold is black.
  Bytes palette;
  std::int32_t hival = 255;
  // Separation and DeviceN: the tint transform as written (resolved), and
  // loaded when it is a function the built-in evaluator runs.
  Object tint_function;
  std::optional<Function> tint;
  // Lab: the white point and the ranges of a* and b*.
  std::array<double, 3> white_point{0.9505, 1.0, 1.089};
  std::array<double, 4> lab_range{-100, 100, -100, 100};

  // True for the device-like spaces, whose colours the operators decide by the
  // number of operands.
  bool by_operand_count() const {
    return kind == Kind::Gray || kind == Kind::Rgb || kind == Kind::Cmyk;
  }
  // The colour of `components` values (exactly `components` of them); nothing
  // for a Pattern space and a palette without a base.
  std::optional<Rgb> to_rgb(std::span<const double> values) const;
  // The colour a space starts with when cs or CS selects it: black in the device
  // spaces, a full tint in Separation and DeviceN, palette entry 0, L* = 0;
  // nothing for a Pattern space.
  std::optional<Rgb> initial_color() const;
  // Lab: the component values of one sample byte per component (0..255 spanning
  // L* 0..100 and the a* and b* ranges), as an image's default decode and a
  // palette entry read them.
  std::array<double, 3> lab_values(std::span<const std::uint8_t, 3> bytes) const;
};

// The spaces that names give without resources: the device spaces (and their
// abbreviations and Cal variants) and Pattern.
std::shared_ptr<const ColorSpace> device_color_space(std::string_view name);
// The colour space of a cs or CS operand: a device or Pattern name, or a name in
// the resources' ColorSpace dictionary. Nothing when it names no usable space.
std::shared_ptr<const ColorSpace> load_color_space(const PdfFile& file, const Dictionary& resources,
                                                   std::string_view name);
// The colour space of an object (a name or an array, as /ColorSpace holds it);
// names other than the device and Pattern names are looked up in `resources`
// when given. Nothing when it denotes no usable space.
std::shared_ptr<const ColorSpace> load_color_space_object(const PdfFile& file, const Object& space,
                                                          const Dictionary* resources);

// A component 0..1 as a channel: rounded, halves away from zero, clamped; NaN
// gives 0.
std::uint8_t color_channel(double component);
Rgb cmyk_to_rgb(double c, double m, double y, double k);
// CIE L*a*b* (with the given white point) as an sRGB colour.
Rgb lab_to_rgb(double l, double a, double b, const std::array<double, 3>& white_point);

} // namespace tolvex
