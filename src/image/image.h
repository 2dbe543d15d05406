// Decoding of image XObjects and inline images into encoded pictures: the
// JPEG data as stored, or a PNG made from decoded, colour-converted samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"
#include "core/cos.h"
#include "core/function.h"
#include "image/codecs.h"
#include "image/color_space.h"
#include "image/encoded_image.h"

namespace tolvex {

class PdfFile;

// Evaluates the tint transform of a Separation or DeviceN colour space in place
// of the built-in evaluator (core/function.h), which serves when the context
// brings none. When neither can evaluate the function, tints show as grey,
// 1 − tint for each colorant.
class TintTransform {
public:
  virtual ~TintTransform() = default;
  // Maps `tints` (each 0..1) through the colour space's tint-transform object
  // `function` into `out`, one value (0..1) per component of the alternate
  // space. False when the function cannot be evaluated.
  virtual bool evaluate(const Object& function, std::span<const double> tints,
                        std::span<double> out) const = 0;
};

// What decoding one image cost, for callers that keep an account (and for tests
// that hold a decode to its caps).
struct ImageWork {
  // The most bytes the sample route let the image's filters decode; 0 when the
  // image was refused before its data was read.
  std::uint64_t decode_limit = 0;
  // Rows the fax decoder decoded.
  std::uint64_t fax_rows = 0;
  // Pixels of the soft mask read for the image.
  std::uint64_t mask_pixels = 0;
  // The outside decoders' work (JPEG 2000, JBIG2).
  CodecWork codec;
};

// What the caller knows about where an image is drawn.
struct ImageContext {
  const TintTransform* tint_transform = nullptr;
  // The resources of the content that draws an inline image: a colour space
  // given by a resource name is looked up in their ColorSpace dictionary.
  const Dictionary* resources = nullptr;
  // The fill colour, in which an image mask paints.
  Rgb fill_color{0, 0, 0};
  // When set, what the decode costs is added to it.
  ImageWork* work = nullptr;
  // False: the picture is decoded only as far as telling whether it decodes
  // (the same pictures fail as with true), and what comes out holds no bytes:
  // samples are not converted, soft masks not read and nothing is encoded. Its
  // size is then that of the image's own samples (a JPEG's from the
  // dictionary, a JPEG 2000 or JBIG2 picture's from its data), which the
  // encoded picture exceeds only when a larger soft mask is merged in; a JPEG
  // with a soft mask stays a JPEG. For callers that count or place pictures.
  bool encode = true;
};

// How image samples become RGB.
enum class ColorFamily : std::uint8_t {
  Gray, // one component
  Rgb,  // the first three bytes of each pixel's samples taken as they stand
  Cmyk, // four components
  Tint, // Separation or DeviceN: tints through the tint transform
  Lab,  // CIE L*a*b*, each byte spanning L* 0..100 and the a* and b* ranges
};

// The colour space of an image as the sample route needs it, made from the
// colour-space model (image/color_space.h) that the colour operators read too.
struct ColorSpaceInfo {
  unsigned components = 3;
  ColorFamily family = ColorFamily::Rgb;
  // Indexed with a usable base and table: 256 RGB triples, converted from the
  // base space; indices above the highest take its entry, and entries the table
  // does not hold are black.
  std::optional<Bytes> palette;
  // The space read; null when /ColorSpace is absent or denotes no usable space
  // (the samples are then read as RGB).
  std::shared_ptr<const ColorSpace> space;
};

// Decodes one image (an image XObject, or an inline image whose keys have been
// expanded to their full names). Nothing when the image cannot be decoded, is
// larger than 100,000 pixels on a side or than the pixel cap, or is not an
// image; the caller counts it as failed.
std::optional<EncodedImage> decode_image_xobject(const PdfFile& file, const Stream& image,
                                                 const ImageContext& context = {});

// True when /Filter holds this filter name.
bool has_filter(const PdfFile& file, const Dictionary& dict, std::string_view name);
// The names of /Filter in order (elements that are not names are dropped).
std::vector<std::string> filter_names(const PdfFile& file, const Dictionary& dict);
// One optional dictionary per element of /DecodeParms (or /DP).
std::vector<std::optional<Dictionary>> decode_parms_list(const PdfFile& file,
                                                         const Dictionary& dict);
std::optional<std::size_t> find_jbig2_filter(const std::vector<std::string>& names);
// The decoded data of a stream; nothing when its filters fail.
std::optional<Bytes> stream_bytes(const PdfFile& file, const Stream& stream);

// The components, conversion and palette of the dictionary's /ColorSpace.
ColorSpaceInfo color_space_info(const PdfFile& file, const Dictionary& dict,
                                const ImageContext& context = {});
std::optional<std::int32_t> icc_component_count(const PdfFile& file, const Stream& profile);

// The fax data of an image decoded into ceil(width / 8)-byte rows, `height` of
// them; empty when nothing could be decoded.
Bytes decode_ccitt_image(const PdfFile& file, ByteView stored, const Stream& image,
                         std::uint32_t width, std::uint32_t height, ImageWork* work = nullptr);

// Inverts the components whose /Decode pair is [1 0] (a sample s becomes
// max_value − s: 255 for scaled samples, 2^bits − 1 for palette indices);
// other pairs change nothing.
void apply_decode_array(const PdfFile& file, const Dictionary& dict,
                        std::span<std::uint8_t> samples, unsigned components,
                        std::uint8_t max_value = 255);

// Samples (one byte each, after the decode array) to 3 × pixels RGB bytes.
Bytes samples_to_rgb(ByteView samples, std::size_t pixels, const ColorSpaceInfo& space,
                     const ImageContext& context);

} // namespace tolvex
