/*
 * Turns OCR picture records into pictures for table cells and for the page. Both converters go
 * through read_picture, which maps the format name to a kind, decodes the hexadecimal text and
 * refuses data that starts as neither a PNG nor a JPEG. The kind comes from the name alone, so the
 * placed picture checks the signature again before it reads a PNG header. The decoded bytes are
 * moved into the result.
 */
#include "ocr/images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace tolvex {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47,
                                                       0x0D, 0x0A, 0x1A, 0x0A};
// Signature, chunk length and type, then the IHDR width and height.
constexpr std::size_t kPngSizeEnd = 24;
constexpr std::uint32_t kMaxPngSide = std::numeric_limits<std::int32_t>::max();

bool is_png_file(const Bytes& data) {
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

bool is_jpeg_file(const Bytes& data) {
  return data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

// The decoded picture file and its kind, or nothing when it is refused.
struct PictureFile {
  Bytes data;
  ImageKind kind = ImageKind::Png;
};

std::optional<PictureFile> read_picture(std::string_view hex, std::string_view format) {
  auto kind = ocr_picture_kind(format);
  if (!kind) return std::nullopt;
  auto data = decode_hex(hex);
  if (!data || data->empty()) return std::nullopt;
  if (!is_png_file(*data) && !is_jpeg_file(*data)) return std::nullopt;
  return PictureFile{std::move(*data), *kind};
}

} // namespace

std::optional<ImageKind> ocr_picture_kind(std::string_view format) {
  std::string lowered(format);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lowered.empty() || lowered == "png") return ImageKind::Png;
  if (lowered == "jpg" || lowered == "jpeg") return ImageKind::Jpeg;
  return std::nullopt;
}

std::optional<CellImage> ocr_cell_image(const OcrCellImage& image, double scale) {
  auto picture = read_picture(image.data, image.format);
  if (!picture) return std::nullopt;
  CellImage out;
  out.data = std::move(picture->data);
  // fmax returns the other argument when one is NaN, so an empty box or a NaN size still gives 1
  // point.
  out.width = std::fmax(scale * (image.x1 - image.x0), 1.0);
  out.height = std::fmax(scale * (image.y1 - image.y0), 1.0);
  out.is_jpeg = picture->kind == ImageKind::Jpeg;
  return out;
}

std::optional<PlacedImage> ocr_image_to_placed_image(std::size_t position, const OcrImage& image) {
  // The negated comparisons also refuse a box with a NaN coordinate.
  if (!(image.x0 < image.x1) || !(image.y0 < image.y1)) return std::nullopt;
  auto picture = read_picture(image.data, image.format);
  if (!picture) return std::nullopt;

  PlacedImage out;
  out.image.kind = picture->kind;
  // The signature covers just 8 bytes, so the 24 that reach the end of the height are checked too;
  // a shorter file keeps the size that PlacedImage starts with.
  if (picture->kind == ImageKind::Png && picture->data.size() >= kPngSizeEnd &&
      is_png_file(picture->data)) {
    out.image.width = std::min(read_be32(picture->data, 16), kMaxPngSide);
    out.image.height = std::min(read_be32(picture->data, 20), kMaxPngSide);
  }
  out.image.bytes = std::move(picture->data);
  out.x0 = image.x0;
  out.y0 = image.y0;
  out.x1 = image.x1;
  out.y1 = image.y1;
  const std::uint64_t offset = position;
  // Capping the offset keeps the sum from wrapping round to a low sequence number.
  out.seq =
      kOcrImageSeqBase +
      std::min<std::uint64_t>(offset, std::numeric_limits<std::uint64_t>::max() - kOcrImageSeqBase);
  return out;
}

} // namespace tolvex
