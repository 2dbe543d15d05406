/*
 * Decodes an image XObject into a PNG, or passes its JPEG data on. decode_image_xobject checks the
 * subtype and size and picks a route by filter name: JPEG, JBIG2 and JPEG 2000 have their own, and
 * everything else goes through decode_sample_route. There the order is fixed: undo the filters,
 * unpack to one byte per sample, apply the decode array, convert to RGB, add the soft mask,
 * encode. ImageContext carries the resources, fill colour, optional tint transform, encode switch
 * and work counters along. With encode off the filters are still undone, but the result has no
 * bytes.
 */
#include "image/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/numeric.h"
#include "core/file.h"
#include "core/filters.h"
#include "image/ccitt.h"
#include "image/codecs.h"
#include "image/limits.h"
#include "image/png.h"
#include "image/samples.h"
#include "image/smask.h"

namespace tolvex {
namespace {

bool is_fax_filter(std::string_view name) { return name == "CCITTFaxDecode" || name == "CCF"; }

// A flag of the fax parameters: the Boolean true or a number other than 0.
bool parameter_flag(const PdfFile& file, const Dictionary& parms, std::string_view key) {
  // A missing key, or a value that is neither a Boolean nor a number, counts as false.
  const Object* value = parms.get(key);
  if (value == nullptr) return false;
  const Object resolved = resolve(file, *value);
  if (const std::optional<bool> flag = resolved.as_bool()) return *flag;
  if (const std::optional<double> number = resolved.as_number()) {
    return saturating_cast<std::int32_t>(*number) != 0;
  }
  return false;
}

// Values outside the int32 range saturate instead of wrapping, so an absurd /Columns stays large
// and is caught by the range checks in decode_ccitt_image.
std::int32_t parameter_int(const PdfFile& file, const Dictionary& parms, std::string_view key,
                           std::int32_t fallback) {
  const std::optional<double> number = dict_get_number(file, parms, key);
  return number ? saturating_cast<std::int32_t>(*number) : fallback;
}

// Every count other than 1 and 4 becomes Rgb, 2 included. Code that needs three samples per pixel
// must therefore check the count as well as the family.
ColorFamily family_for_components(unsigned components) {
  switch (components) {
  case 1: return ColorFamily::Gray;
  case 4: return ColorFamily::Cmyk;
  default: return ColorFamily::Rgb;
  }
}

ColorSpaceInfo device_space(unsigned components) {
  ColorSpaceInfo info;
  info.components = components;
  info.family = family_for_components(components);
  return info;
}

// Declared ahead because info_of and palette_to_rgb call each other. The recursion ends after one
// step, since the colour-space loader accepts no palette as the base of a palette.
ColorSpaceInfo info_of(const std::shared_ptr<const ColorSpace>& space, const ImageContext& context);

// The RGB palette of an Indexed space with a base: the table's entries through
// the base space, then index i showing entry min(i, hival).
Bytes palette_to_rgb(const ColorSpace& space, const ImageContext& context) {
  const ColorSpaceInfo base = info_of(space.base, context);
  const unsigned n = std::max(1u, base.components);
  // Only whole entries count: 50 bytes over an RGB base are 16 entries, and the last 2 bytes are
  // ignored.
  const std::size_t entries = std::min(space.palette.size() / n, std::size_t{256});
  const Bytes converted =
      samples_to_rgb(ByteView(space.palette).first(entries * n), entries, base, context);
  // All 256 slots exist, so a sample byte of any value has a colour. With hival 15, index 200
  // shows entry 15; an entry the table lacks stays black.
  Bytes out(std::size_t{256} * 3, 0);
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t entry = std::min(i, static_cast<std::size_t>(std::max(space.hival, 0)));
    if (entry < entries) std::memcpy(&out[3 * i], &converted[3 * entry], 3);
  }
  return out;
}

ColorSpaceInfo info_of(const std::shared_ptr<const ColorSpace>& space,
                       const ImageContext& context) {
  // A space that could not be read is shown as three-component RGB, and so is a pattern, which has
  // no sample colours of its own.
  if (!space || space->kind == ColorSpace::Kind::Pattern) return device_space(3);
  ColorSpaceInfo info;
  info.space = space;
  info.components = static_cast<unsigned>(space->components);
  switch (space->kind) {
  case ColorSpace::Kind::Lab: info.family = ColorFamily::Lab; break;
  case ColorSpace::Kind::Separation: info.family = ColorFamily::Tint; break;
  case ColorSpace::Kind::Indexed:
    info.family = ColorFamily::Gray;
    // The presence of this palette steers decode_sample_route: with it samples stay raw indices,
    // without it they are treated as grey levels.
    if (space->base) info.palette = palette_to_rgb(*space, context);
    break;
  default: info.family = family_for_components(info.components); break;
  }
  return info;
}

// One tint pixel (`n` samples) to RGB through the context's transform or the
// loaded function, or as grey Π(1 − tint) when neither evaluates.
void tint_pixel_to_rgb(const std::uint8_t* samples, unsigned n, const ColorSpace& space,
                       const ImageContext& context, std::uint8_t* rgb) {
  // `n` must not exceed kMaxColorants; tints_to_rgb clamps it before calling.
  double tints[kMaxColorants];
  for (unsigned i = 0; i < n; ++i)
    tints[i] = samples[i] / 255.0;
  double out[4] = {0, 0, 0, 0};
  // Without a usable alternate space the transform's first output is a grey.
  const ColorSpace* alternate = space.base.get();
  // Held to 4 because `out` and `c` have four slots.
  const unsigned m =
      alternate ? static_cast<unsigned>(std::clamp<std::size_t>(alternate->components, 1, 4)) : 1;
  bool evaluated = false;
  // A transform in the context replaces the loaded function altogether: when it fails, space.tint
  // is not tried and the pixel falls to the grey product.
  if (context.tint_transform != nullptr) {
    evaluated = !space.tint_function.is_null() &&
                context.tint_transform->evaluate(space.tint_function, std::span(tints, n),
                                                 std::span(out, m));
  } else if (space.tint) {
    std::vector<double> values;
    if (space.tint->evaluate(std::span(tints, n), values) && values.size() >= m) {
      std::copy_n(values.begin(), m, out);
      evaluated = true;
    }
  }
  // Lab outputs are in L*, a* and b* units, which the 0..1 clamp of the device branch would
  // destroy.
  if (evaluated && alternate && alternate->kind == ColorSpace::Kind::Lab) {
    if (const std::optional<Rgb> color = alternate->to_rgb(std::span<const double>(out, 3))) {
      rgb[0] = color->red;
      rgb[1] = color->green;
      rgb[2] = color->blue;
      return;
    }
  } else if (evaluated) {
    auto channel = [](double v) {
      return static_cast<std::uint8_t>(round_ties_away_to<int>(clamp_or_low(v, 0, 1) * 255));
    };
    std::uint8_t c[4];
    for (unsigned i = 0; i < m; ++i)
      c[i] = channel(out[i]);
    const ColorFamily family = alternate ? family_for_components(m) : ColorFamily::Gray;
    switch (family) {
    case ColorFamily::Gray: rgb[0] = rgb[1] = rgb[2] = c[0]; return;
    case ColorFamily::Cmyk:
      rgb[0] = cmyk_channel(c[0], c[3]);
      rgb[1] = cmyk_channel(c[1], c[3]);
      rgb[2] = cmyk_channel(c[2], c[3]);
      return;
    default:
      // An alternate of two components lands here as well. Its third channel was never computed,
      // so nothing is copied and the grey product below decides.
      if (m >= 3) {
        std::memcpy(rgb, c, 3);
        return;
      }
      break;
    }
  }
  // Samples 51 and 102 are tints 0.2 and 0.4, which leave 0.8 × 0.6 = 0.48, or grey 122.
  double grey = 1.0;
  for (unsigned i = 0; i < n; ++i)
    grey *= 1.0 - tints[i];
  rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint8_t>(round_ties_away_to<int>(grey * 255));
}

// Pixels of `n` samples each through `convert` (samples, rgb out); pixels repeat
// a lot, so the colours of the first kRememberedPixelColors distinct ones are
// remembered.
template <class Convert>
Bytes convert_pixels(ByteView samples, std::size_t pixels, unsigned n, Convert convert) {
  // Sized for every pixel and zeroed, so pixels that the samples do not reach stay black.
  Bytes out(3 * pixels, 0);
  const std::size_t count = std::min(pixels, samples.size() / n);
  // The keys are views into `samples`, not copies: the buffer must stay in place and unchanged
  // while the map is in use.
  std::unordered_map<std::string_view, std::uint32_t> seen;
  const auto* base = reinterpret_cast<const char*>(samples.data());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key(base + i * n, n);
    std::uint8_t* rgb = &out[3 * i];
    if (auto it = seen.find(key); it != seen.end()) {
      rgb[0] = static_cast<std::uint8_t>(it->second >> 16);
      rgb[1] = static_cast<std::uint8_t>(it->second >> 8);
      rgb[2] = static_cast<std::uint8_t>(it->second);
      continue;
    }
    convert(samples.data() + i * n, rgb);
    // Once the map is full, new colours are still converted but no longer stored, which bounds the
    // memory for pictures with very many colours.
    if (seen.size() < kRememberedPixelColors) {
      // Packed as 0xRRGGBB: 255, 128, 0 is stored as 0xFF8000, and the lookup above shifts it
      // apart again.
      seen.emplace(key, (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2]);
    }
  }
  return out;
}

Bytes tints_to_rgb(ByteView samples, std::size_t pixels, const ColorSpace& space,
                   const ImageContext& context) {
  // The upper bound matches the tint array in tint_pixel_to_rgb; the lower one keeps the division
  // by `n` in convert_pixels defined.
  const unsigned n =
      static_cast<unsigned>(std::clamp<std::size_t>(space.components, 1, kMaxColorants));
  if (n == 1) {
    // One colorant: every sample value through the transform once.
    Bytes out(3 * pixels, 0);
    const std::size_t count = std::min(pixels, samples.size());
    std::uint8_t table[256 * 3];
    // The transform runs 256 times however large the picture is; each pixel is then a table
    // lookup.
    for (unsigned v = 0; v < 256; ++v) {
      const std::uint8_t sample = static_cast<std::uint8_t>(v);
      tint_pixel_to_rgb(&sample, 1, space, context, table + std::size_t{3} * v);
    }
    for (std::size_t i = 0; i < count; ++i)
      std::memcpy(&out[3 * i], table + std::size_t{3} * samples[i], 3);
    return out;
  }
  return convert_pixels(samples, pixels, n, [&](const std::uint8_t* pixel, std::uint8_t* rgb) {
    tint_pixel_to_rgb(pixel, n, space, context, rgb);
  });
}

// Each byte is first spread over its component's range, because to_rgb expects L*, a* and b* in
// their own units. The conversion takes several powers per pixel, which makes the remembered
// colours of convert_pixels worthwhile.
Bytes lab_to_rgb_pixels(ByteView samples, std::size_t pixels, const ColorSpace& space) {
  return convert_pixels(samples, pixels, 3, [&](const std::uint8_t* pixel, std::uint8_t* rgb) {
    const std::optional<Rgb> color =
        space.to_rgb(space.lab_values(std::span<const std::uint8_t, 3>(pixel, 3)));
    const Rgb c = color.value_or(Rgb{});
    rgb[0] = c.red;
    rgb[1] = c.green;
    rgb[2] = c.blue;
  });
}

// The decoded-size bound for a stream of image samples: enough for the samples
// and some trailing data, small enough that a compression bomb stops early.
std::size_t sample_data_limit(std::uint64_t width, std::uint64_t height, unsigned components,
                              unsigned bits) {
  // Rows are padded to whole bytes: 10 one-bit pixels take 2. A 1000 × 1000 RGB picture at 8 bits
  // needs 3,000,000 bytes and may decode to 3,000,000 + 750,000 + 1,048,576 = 4,798,576, unless
  // kMaxDecodedStreamSize is lower.
  const std::uint64_t row = (width * components * bits + 7) / 8;
  const std::uint64_t needed = row * height;
  const std::uint64_t limit = needed + needed / 4 + (1u << 20);
  return static_cast<std::size_t>(std::min<std::uint64_t>(limit, kMaxDecodedStreamSize));
}

std::optional<Bytes> decode_with_limit(const PdfFile& file, const Stream& stream,
                                       std::size_t limit) {
  Result<Bytes> data = decode_stream_data(
      stream, [&file](const Object& object) { return resolve(file, object); }, limit);
  if (!data) return std::nullopt;
  return std::move(*data);
}

// A one-bit image of one component straight from its packed rows: a mask in
// the fill colour where it paints (sample 0 after the decode array) and
// transparent elsewhere, a grey picture black where samples are 0. Rows the data
// does not cover are 0, as unpacking would leave them.
std::optional<EncodedImage> encode_two_level(const PdfFile& file, const Dictionary& dict,
                                             Bytes rows, std::uint32_t width, std::uint32_t height,
                                             std::optional<Rgb> paint) {
  // Makes the size exact: a width of 10 and a height of 4 give 2 × 4 = 8 bytes, and surplus data
  // is cut off.
  rows.resize(((std::size_t{width} + 7) / 8) * height, 0);
  // The decode array inverts a sample exactly when it turns a 0 into 255.
  std::uint8_t probe[1] = {0};
  // Sending one zero sample through the shared function makes packed rows follow the same
  // inversion rule as unpacked samples.
  apply_decode_array(file, dict, probe, 1, 255);
  if (probe[0] == 255) {
    for (std::uint8_t& byte : rows)
      byte = static_cast<std::uint8_t>(~byte);
  }
  std::optional<Bytes> png = encode_bilevel_png(width, height, rows, paint);
  if (!png) return std::nullopt;
  return EncodedImage{std::move(*png), width, height, ImageKind::Png};
}

// True when the /Decode pair of the first component is [1 0].
bool first_decode_pair_inverts(const PdfFile& file, const Dictionary& dict) {
  // An entry that does not resolve to a number counts as a match, as in apply_decode_array; a
  // missing or one-element array does not invert.
  const std::optional<Array> decode = dict_get_array(file, dict, "Decode");
  if (!decode || decode->size() < 2) return false;
  const std::optional<double> a = resolve_number(file, decode->at(0));
  const std::optional<double> b = resolve_number(file, decode->at(1));
  return (!a || *a == 1.0) && (!b || *b == 0.0);
}

std::optional<EncodedImage> decode_sample_route(const PdfFile& file, const Stream& image,
                                                std::uint32_t width, std::uint32_t height,
                                                bool image_mask, bool fax,
                                                const ImageContext& context) {
  const Dictionary& dict = image.dictionary;
  std::int32_t bits = 1;
  // Fax data and masks have one bit per sample whatever the dictionary says; other images default
  // to 8.
  if (!fax && !image_mask) bits = dict_get_int(file, dict, "BitsPerComponent").value_or(8);
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;

  ColorSpaceInfo space = image_mask ? device_space(1) : color_space_info(file, dict, context);
  const unsigned components = space.components;
  // Checked before any data is decoded. The samples have a limit of their own because many
  // components can make a picture within the pixel cap costly. Widening the first factor keeps the
  // product in 64 bits.
  if (!within_pixel_cap(width, height) ||
      std::uint64_t{width} * height * components > kMaxImageSamples) {
    return std::nullopt;
  }

  Bytes data;
  if (fax) {
    data = decode_ccitt_image(file, image.bytes(), image, width, height, context.work);
    // decode_ccitt_image reports failure only by an empty result.
    if (data.empty()) return std::nullopt;
  } else {
    const std::size_t limit =
        sample_data_limit(width, height, components, static_cast<unsigned>(bits));
    if (context.work) context.work->decode_limit += limit;
    std::optional<Bytes> decoded = decode_with_limit(file, image, limit);
    if (!decoded) return std::nullopt;
    data = std::move(*decoded);
  }

  // One-bit masks and grey pictures (fax pages, scans) keep their two levels.
  const bool two_level =
      bits == 1 && components == 1 && !space.palette &&
      (image_mask || (space.family == ColorFamily::Gray && !dict.contains("SMask")));
  if (!context.encode) {
    // Past this point only too few samples fail (the PNG encoders refuse
    // nothing the steps below hand them).
    if (!two_level) {
      // Works out how many samples unpacking would give without building them. Two-level images
      // skip this check, because encode_two_level fills up short data and so does not fail for it.
      const std::optional<std::size_t> count = unpacked_sample_count(
          data.size(), width, height, components, static_cast<unsigned>(bits));
      if (!count || *count < std::size_t{width} * height * components) return std::nullopt;
    }
    return EncodedImage{Bytes{}, width, height, ImageKind::Png};
  }
  if (two_level) {
    // The colour tells the two cases apart: a mask passes the fill colour, a grey picture passes
    // none.
    return encode_two_level(file, dict, std::move(data), width, height,
                            image_mask ? std::optional<Rgb>(context.fill_color) : std::nullopt);
  }

  std::optional<Bytes> samples =
      unpack_samples(std::move(data), width, height, components, static_cast<unsigned>(bits),
                     space.palette.has_value());
  const std::size_t pixels = std::size_t{width} * height;
  // Unlike the two-level route, too little data is a failure here and is not filled up.
  if (!samples || samples->size() < pixels * components) return std::nullopt;
  // Palette indices are not scaled: [1 0] turns index i into 2^bits − 1 − i.
  const std::uint8_t max_value =
      space.palette && bits < 8 ? static_cast<std::uint8_t>((1u << bits) - 1) : std::uint8_t{255};
  // Must come before the colour conversion, since inversion acts on stored components and not on
  // the colours they map to. For 4-bit palette indices the maximum is 15, so [1 0] turns index 3
  // into 12.
  apply_decode_array(file, dict, *samples, components, max_value);

  Bytes rgb;
  if (space.palette) {
    rgb = expand_palette(*samples, pixels, *space.palette);
  } else if (space.family == ColorFamily::Rgb && components == 3) {
    // RGB samples are the RGB buffer: no copy.
    rgb = std::move(*samples);
    rgb.resize(3 * pixels);
  } else {
    rgb = samples_to_rgb(*samples, pixels, space, context);
  }
  // Releases the samples before the mask is read and the PNG is built, so the large buffers are
  // not all held at once.
  samples.reset();

  // Without a mask to apply the picture is written as opaque RGB. When there is one, a failed RGBA
  // encode is the final result and is not retried without it.
  if (std::optional<SoftMask> mask = read_soft_mask(file, image, width, height)) {
    if (context.work) context.work->mask_pixels += std::uint64_t{mask->width} * mask->height;
    return encode_rgba_png(rgb, width, height, *mask);
  }
  std::optional<Bytes> png = encode_png(width, height, 3, rgb);
  if (!png) return std::nullopt;
  return EncodedImage{std::move(*png), width, height, ImageKind::Png};
}

} // namespace

// Finds the name at any position of a filter list. Only the exact spelling matches, so callers ask
// separately for abbreviations such as DCT and CCF.
bool has_filter(const PdfFile& file, const Dictionary& dict, std::string_view name) {
  const Object* value = dict.get("Filter");
  if (value == nullptr) return false;
  const Object filter = resolve(file, *value);
  if (const std::string* single = filter.as_name()) return *single == name;
  if (const Array* list = filter.as_array()) {
    for (const Object& element : *list) {
      const std::optional<std::string> element_name = resolve_name(file, element);
      if (element_name && *element_name == name) return true;
    }
  }
  return false;
}

// References in Filter and DecodeParms followed as the file's lookups do.
ObjectResolver resolver_of(const PdfFile& file) {
  // The lambda holds `file` by reference, so the resolver must not outlive it.
  return [&file](const Object& value) { return resolve(file, value); };
}

// The position also indexes the result of parameter_list, because /Filter and /DecodeParms run in
// parallel.
std::optional<std::size_t> find_jbig2_filter(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "JBIG2Decode") return i;
  }
  return std::nullopt;
}

// For a JPEG, JBIG2 or JPEG 2000 image this undoes the filters in front and gives the codec's data
// still encoded, ready for its own decoder. The reason for a failure is not passed on.
std::optional<Bytes> stream_bytes(const PdfFile& file, const Stream& stream) {
  Result<Bytes> data = decode_stream_data(file, stream);
  if (!data) return std::nullopt;
  return std::move(*data);
}

std::optional<std::int32_t> icc_component_count(const PdfFile& file, const Stream& profile) {
  return dict_get_int(file, profile.dictionary, "N");
}

ColorSpaceInfo color_space_info(const PdfFile& file, const Dictionary& dict,
                                const ImageContext& context) {
  const Object* value = dict.get("ColorSpace");
  // Three components are assumed here, just as info_of does for a space it cannot use.
  if (value == nullptr) return device_space(3);
  return info_of(load_color_space_object(file, *value, context.resources), context);
}

// Takes the raw stream bytes in `stored`; from `image` only the dictionary is used. The result is
// packed one bit per pixel at the image's width, (width + 7) / 8 bytes per row, and empty on
// failure.
Bytes decode_ccitt_image(const PdfFile& file, ByteView stored, const Stream& image,
                         std::uint32_t width, std::uint32_t height, ImageWork* work) {
  const Dictionary& dict = image.dictionary;
  const std::vector<std::string> names = filter_list(dict, resolver_of(file));
  const std::vector<std::optional<Dictionary>> parms = parameter_list(dict, resolver_of(file));
  const auto fax = std::find_if(names.begin(), names.end(), is_fax_filter);
  if (fax == names.end()) return {};
  const std::size_t position = static_cast<std::size_t>(fax - names.begin());

  // Filters in front of the fax filter are undone first, each with its own
  // parameters.
  Bytes undone;
  // `data` may come to view `undone`, which is declared outside the block below so that it lives
  // until the fax decoder has read it.
  ByteView data = stored;
  if (position > 0) {
    // Builds a temporary stream with just the leading filters: [/ASCII85Decode /CCITTFaxDecode]
    // becomes one with ASCII85Decode alone, which the ordinary stream decoder can undo.
    Dictionary front;
    Array front_names;
    Array front_parms;
    bool any_parms = false;
    for (std::size_t i = 0; i < position; ++i) {
      front_names.push_back(Object::name(names[i]));
      if (i < parms.size() && parms[i]) {
        front_parms.push_back(Object(*parms[i]));
        any_parms = true;
      } else {
        // A null holds the place of missing parameters; without it later entries would move up to
        // the wrong filter.
        front_parms.push_back(Object());
      }
    }
    front.set("Filter", Object(std::move(front_names)));
    if (any_parms) front.set("DecodeParms", Object(std::move(front_parms)));
    const Stream chain(std::move(front), Bytes(stored.begin(), stored.end()));
    std::optional<Bytes> decoded = stream_bytes(file, chain);
    undone = decoded ? std::move(*decoded) : Bytes{};
    data = undone;
  }

  static const Dictionary kNoParameters;
  const Dictionary& p =
      position < parms.size() && parms[position] ? *parms[position] : kNoParameters;
  const std::int32_t w = static_cast<std::int32_t>(width);
  const std::int32_t h = static_cast<std::int32_t>(height);
  std::int32_t columns = parameter_int(file, p, "Columns", w);
  // The coded rows are laid out for /Columns, which may differ from the image's width, so decoding
  // uses it and the rows are fitted to the width afterwards. An unusable value falls back to the
  // width.
  if (columns < 1 || static_cast<std::uint32_t>(columns) > kMaxFaxColumns) columns = w;
  std::int32_t rows = parameter_int(file, p, "Rows", h);
  if (rows < 1) rows = h;
  const std::int32_t k = parameter_int(file, p, "K", 0);
  const bool black_is_1 = parameter_flag(file, p, "BlackIs1");
  const bool byte_align = parameter_flag(file, p, "EncodedByteAlign");
  const bool end_of_line = parameter_flag(file, p, "EndOfLine");

  // Rows past the image's height are never shown: decode no more of them.
  const std::uint32_t wanted = static_cast<std::uint32_t>(std::min(rows, h));
  // Checked again although the image itself passed the cap, because /Columns may be wider than the
  // image.
  if (!within_pixel_cap(static_cast<std::uint64_t>(columns), wanted)) return {};
  const CcittRows decoded = decode_ccitt(data, static_cast<std::uint32_t>(columns), wanted, k,
                                         black_is_1, byte_align, end_of_line);
  if (work) work->fax_rows += decoded.decoded_rows;
  if (decoded.empty()) return {};

  // Repack to the image's width. Rows the decoder left out are white; rows
  // beyond /Rows stay 0.
  const std::size_t out_row = (std::size_t{width} + 7) / 8;
  Bytes out(out_row * height, 0);
  const std::uint32_t present = std::min(decoded.rows, height);
  const std::uint32_t copy_columns = std::min(static_cast<std::uint32_t>(columns), width);
  const bool same_width = static_cast<std::uint32_t>(columns) == width;
  for (std::uint32_t r = 0; r < present; ++r) {
    std::uint8_t* dst = out.data() + r * out_row;
    // With a height of 100, 80 rows in `decoded` and 60 of them really decoded, rows 0..59 are
    // copied, 60..79 are filled with white and 80..99 stay 0.
    const bool stored_row = r < decoded.decoded_rows;
    const std::uint8_t* src = stored_row ? decoded.data.data() + r * decoded.row_bytes : nullptr;
    if (same_width) {
      if (stored_row) {
        std::memcpy(dst, src, out_row);
      } else {
        std::memset(dst, decoded.white_byte, out_row);
      }
      continue;
    }
    // Widths differ, so bits are copied one by one: columns beyond the image are dropped and
    // columns beyond the coded row stay 0. Bits count from the high end, so x = 10 is mask 0x20 in
    // byte 1.
    for (std::uint32_t x = 0; x < copy_columns; ++x) {
      const bool bit =
          stored_row ? ((src[x / 8] >> (7 - x % 8)) & 1) != 0 : decoded.white_byte != 0;
      if (bit) dst[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

// Acts on full inversion only: a pair [1 0] flips its component, while a pair such as [0.2 0.8]
// leaves the samples as they are. An array with fewer than two entries per component is ignored as
// a whole.
void apply_decode_array(const PdfFile& file, const Dictionary& dict,
                        std::span<std::uint8_t> samples, unsigned components,
                        std::uint8_t max_value) {
  const std::optional<Array> decode = dict_get_array(file, dict, "Decode");
  if (!decode || components == 0 || decode->size() < 2 * std::size_t{components}) return;
  if (components > kMaxColorants) return;
  bool invert[kMaxColorants] = {};
  bool any = false;
  for (unsigned c = 0; c < components; ++c) {
    const std::optional<double> a = resolve_number(file, decode->at(std::size_t{2} * c));
    const std::optional<double> b = resolve_number(file, decode->at(std::size_t{2} * c + 1));
    // Decided per component: [0 1 1 0 0 1] flips the second of three. An entry that is not a
    // number counts as matching.
    invert[c] = (!a || *a == 1.0) && (!b || *b == 0.0);
    any = any || invert[c];
  }
  if (any) {
    invert_components(samples, components, std::span<const bool>(invert, components), max_value);
  }
}

// The family chooses the conversion. Tint and Lab also need the space node; without it they leave
// the switch and are converted by their component count, like Rgb.
Bytes samples_to_rgb(ByteView samples, std::size_t pixels, const ColorSpaceInfo& space,
                     const ImageContext& context) {
  switch (space.family) {
  case ColorFamily::Gray: return components_to_rgb(samples, pixels, 1);
  case ColorFamily::Cmyk: return components_to_rgb(samples, pixels, 4);
  case ColorFamily::Tint:
    if (space.space) return tints_to_rgb(samples, pixels, *space.space, context);
    break;
  case ColorFamily::Lab:
    if (space.space) return lab_to_rgb_pixels(samples, pixels, *space.space);
    break;
  case ColorFamily::Rgb: break;
  }
  if (space.components == 3) return components_to_rgb(samples, pixels, 3);
  // Another count (an ICC profile of two components): the bytes as they stand.
  return components_to_rgb(samples, pixels, space.components);
}

std::optional<EncodedImage> decode_image_xobject(const PdfFile& file, const Stream& image,
                                                 const ImageContext& context) {
  const Dictionary& dict = image.dictionary;
  const std::optional<std::string> subtype = dict_get_name(file, dict, "Subtype");
  if (!subtype || *subtype != "Image") return std::nullopt;
  bool image_mask = false;
  if (const Object* flag = dict.get("ImageMask")) {
    image_mask = resolve(file, *flag).as_bool().value_or(false);
  }
  const std::int32_t w = dict_get_int(file, dict, "Width").value_or(0);
  const std::int32_t h = dict_get_int(file, dict, "Height").value_or(0);
  constexpr auto side = static_cast<std::int32_t>(kMaxImageSide);
  // A missing or unreadable size was read as 0 and is refused here. The check also makes the casts
  // to unsigned below lossless.
  if (w < 1 || w > side || h < 1 || h > side) return std::nullopt;
  const auto width = static_cast<std::uint32_t>(w);
  const auto height = static_cast<std::uint32_t>(h);

  // The routes are tried in this fixed order, so when a filter list names several image codecs the
  // order of these tests decides, not the order in the list.
  if (has_filter(file, dict, "DCTDecode") || has_filter(file, dict, "DCT")) {
    std::optional<Bytes> jpeg = stream_bytes(file, image);
    if (!jpeg) return std::nullopt;
    if (!context.encode) return EncodedImage{Bytes{}, width, height, ImageKind::Jpeg};
    if (dict.get("SMask") != nullptr) {
      // When the mask cannot be applied the code goes on to return the plain JPEG, so a bad mask
      // costs the transparency but not the picture.
      if (std::optional<EncodedImage> masked =
              decode_jpeg_with_smask(file, image, *jpeg, width, height)) {
        return masked;
      }
    }
    return EncodedImage{std::move(*jpeg), width, height, ImageKind::Jpeg};
  }
  if (has_filter(file, dict, "JBIG2Decode")) {
    std::optional<Bytes> data = stream_bytes(file, image);
    if (!data) return std::nullopt;
    std::optional<Bytes> globals;
    const std::vector<std::optional<Dictionary>> parms = parameter_list(dict, resolver_of(file));
    // The globals belong to the parameters of the JBIG2 filter itself: in [/FlateDecode
    // /JBIG2Decode] that is entry 1.
    const std::size_t at = find_jbig2_filter(filter_list(dict, resolver_of(file))).value_or(0);
    if (at < parms.size() && parms[at]) {
      if (std::optional<Stream> stream = dict_get_stream(file, *parms[at], "JBIG2Globals")) {
        // Globals that fail to decode count as absent, and the page is still tried without them.
        globals = stream_bytes(file, *stream);
      }
    }
    Jbig2Options options;
    // The page does not pass through apply_decode_array, so inversion and mask colour go to the
    // decoder as options.
    options.invert = first_decode_pair_inverts(file, dict);
    if (image_mask) options.mask_color = context.fill_color;
    options.encode = context.encode;
    return decode_jbig2(*data, globals ? std::optional<ByteView>(*globals) : std::nullopt, options,
                        context.work ? &context.work->codec : nullptr);
  }
  if (has_filter(file, dict, "JPXDecode")) {
    std::optional<Bytes> data = stream_bytes(file, image);
    if (!data) return std::nullopt;
    // Only the data is handed over: the size and channels come from the JPEG 2000 picture, while
    // the dictionary's size has served just for the check above.
    return decode_jpx(*data, context.work ? &context.work->codec : nullptr, context.encode);
  }
  const bool fax = has_filter(file, dict, "CCITTFaxDecode") || has_filter(file, dict, "CCF");
  return decode_sample_route(file, image, width, height, image_mask, fax, context);
}

} // namespace tolvex
