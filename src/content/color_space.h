// Colour spaces as the colour operators see them: the space that cs or CS set,
// turning the components of sc and scn into one Rgb.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"
#include "core/cos.h"
#include "core/function.h"

namespace tolvex {

struct PdfFile;

struct ColorSpace {
  enum class Kind : std::uint8_t {
    Gray,       // DeviceGray, CalGray, ICCBased with one component
    Rgb,        // DeviceRGB, CalRGB, ICCBased with three
    Cmyk,       // DeviceCMYK, ICCBased with four
    Lab,        // CIE L*a*b*, shown as sRGB
    Indexed,    // palette entries in `base`
    Separation, // Separation and DeviceN: tints through `tint` into `base`
    Pattern,    // patterns; `base` (when present) colours uncoloured patterns
  };

  Kind kind = Kind::Rgb;
  // Operands sc and scn take in this space; for Pattern the base's (0 without).
  std::size_t components = 3;
  // Indexed: the base of the palette; Separation: the alternate space; Pattern:
  // the underlying space, when there is one.
  std::shared_ptr<const ColorSpace> base;
  // Indexed: `hival` + 1 entries of the base's components, one byte each.
  Bytes palette;
  std::int32_t hival = 0;
  // Separation and DeviceN: the tint transform; nothing when it cannot be
  // evaluated, and tints then show as grey (the product of 1 − tint).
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
  // for a Pattern space.
  std::optional<Rgb> to_rgb(std::span<const double> values) const;
  // The colour a space starts with when cs or CS selects it: black in the device
  // spaces, a full tint in Separation and DeviceN, palette entry 0, L* = 0;
  // nothing for a Pattern space.
  std::optional<Rgb> initial_color() const;
};

// The spaces that names give without resources: the device spaces (and their
// abbreviations and Cal variants) and Pattern.
std::shared_ptr<const ColorSpace> device_color_space(std::string_view name);
// The colour space of a cs or CS operand: a device or Pattern name, or a name in
// the resources' ColorSpace dictionary. Nothing when it names no usable space.
std::shared_ptr<const ColorSpace> load_color_space(const PdfFile& file, const Dictionary& resources,
                                                   std::string_view name);
// The colour space of an object (a name or an array such as a shading's
// /ColorSpace); names other than the device and Pattern names are looked up in
// `resources` when given.
std::shared_ptr<const ColorSpace> load_color_space_object(const PdfFile& file, const Object& space,
                                                          const Dictionary* resources);

// CIE L*a*b* (with the given white point) as an sRGB colour.
Rgb lab_to_rgb(double l, double a, double b, const std::array<double, 3>& white_point);

} // namespace tolvex
