// The adapters over the outside decoders. The first byte chooses the decoder
// (its value modulo 3: JPEG, JPEG 2000, JBIG2) and, for JBIG2, the options
// (bit 2 inverts, bit 3 paints as a mask); for JBIG2 the rest is split at the
// first FF FE FD FC into the global segments and the page's segments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "image/codecs.h"
#include "image/limits.h"

namespace {

// What every adapter hands back: a PNG of the size it reports.
void check_png(const std::optional<tolvex::EncodedImage>& image) {
  if (!image) return;
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (image->kind != tolvex::ImageKind::Png || image->bytes.size() < 33 ||
      std::memcmp(image->bytes.data(), kSignature, 8) != 0) {
    __builtin_trap();
  }
  if (!tolvex::within_pixel_cap(image->width, image->height)) __builtin_trap();
  const std::uint8_t* ihdr = image->bytes.data() + 16;
  const std::uint32_t width = (std::uint32_t{ihdr[0]} << 24) | (std::uint32_t{ihdr[1]} << 16) |
                              (std::uint32_t{ihdr[2]} << 8) | ihdr[3];
  const std::uint32_t height = (std::uint32_t{ihdr[4]} << 24) | (std::uint32_t{ihdr[5]} << 16) |
                               (std::uint32_t{ihdr[6]} << 8) | ihdr[7];
  if (width != image->width || height != image->height) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  const ByteView rest(data + 1, size - 1);
  switch (choice % 3) {
  case 0: {
    // A cap below the pixel cap keeps the harness within its memory; the
    // adapter's own check is the same either way.
    constexpr std::uint64_t kHarnessPixels = std::uint64_t{1} << 24;
    const std::optional<JpegPixels> pixels = decode_jpeg(rest, kHarnessPixels);
    if (!pixels) return 0;
    const unsigned components = pixels->format == JpegFormat::Gray  ? 1
                                : pixels->format == JpegFormat::Rgb ? 3
                                                                    : 4;
    if (std::uint64_t{pixels->width} * pixels->height > kHarnessPixels ||
        pixels->pixels.size() != std::size_t{pixels->width} * pixels->height * components) {
      __builtin_trap();
    }
    break;
  }
  case 1: check_png(decode_jpx(rest)); break;
  default: {
    Jbig2Options options;
    options.invert = (choice & 4) != 0;
    if ((choice & 8) != 0) options.mask_color = Rgb{10, 20, 30};
    std::optional<ByteView> globals;
    ByteView page = rest;
    for (std::size_t i = 0; i + 4 <= rest.size(); ++i) {
      if (rest[i] == 0xFF && rest[i + 1] == 0xFE && rest[i + 2] == 0xFD && rest[i + 3] == 0xFC) {
        globals = rest.first(i);
        page = rest.subspan(i + 4);
        break;
      }
    }
    check_png(decode_jbig2(page, globals, options));
    break;
  }
  }
  return 0;
}
