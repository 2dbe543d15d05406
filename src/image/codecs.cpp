#include "image/codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // libjpeg's header needs FILE
#include <cstdlib>
#include <cstring>
#include <memory>

// The C libraries come after the standard headers: their macros must not reach them.
// clang-format off
#include <jpeglib.h>
#include <jbig2.h>
#include <openjpeg.h>
// clang-format on

#include "image/limits.h"
#include "image/png.h"
#include "image/samples.h"

namespace tolvex {
namespace {

bool side_ok(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         within_pixel_cap(width, height);
}

std::optional<EncodedImage> png_image(std::uint32_t width, std::uint32_t height, unsigned bpp,
                                      const Bytes& pixels) {
  std::optional<Bytes> png = encode_png(width, height, bpp, pixels);
  if (!png) return std::nullopt;
  return EncodedImage{std::move(*png), width, height, ImageKind::Png};
}

// ---------------------------------------------------------------------------
// JPEG. libjpeg reports fatal errors through error_exit, which must not
// return: it jumps back to the setjmp in run_jpeg_decode. Nothing between the
// setjmp and the jump owns a C++ object, so the jump skips no destructor.

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void jpeg_silent(j_common_ptr, int) {}
void jpeg_no_output(j_common_ptr) {}

struct JpegFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned components = 0;
  JpegFormat format = JpegFormat::Gray;
};

// Sizes `out` through the callback once the frame is known (false refuses the
// frame), then fills it. Returns false for every failure.
using JpegSizer = bool (*)(void* context, const JpegFrame& frame);

bool run_jpeg_decode(jpeg_decompress_struct& cinfo, JpegErrors& errors, ByteView data,
                     JpegFrame& frame, JpegSizer sizer, void* context, std::uint8_t*& out) {
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_error_exit;
  errors.manager.emit_message = jpeg_silent;
  errors.manager.output_message = jpeg_no_output;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  switch (cinfo.jpeg_color_space) {
  case JCS_GRAYSCALE:
    cinfo.out_color_space = JCS_GRAYSCALE;
    frame.format = JpegFormat::Gray;
    break;
  case JCS_CMYK:
  case JCS_YCCK:
    cinfo.out_color_space = JCS_CMYK;
    frame.format = JpegFormat::Cmyk;
    break;
  default:
    cinfo.out_color_space = JCS_RGB;
    frame.format = JpegFormat::Rgb;
    break;
  }
  jpeg_calc_output_dimensions(&cinfo);
  frame.width = cinfo.output_width;
  frame.height = cinfo.output_height;
  frame.components = static_cast<unsigned>(cinfo.output_components);
  if (!sizer(context, frame) || out == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{frame.width} * frame.components;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out + std::size_t{cinfo.output_scanline} * stride;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  // A file cut short leaves the missing rows as the decoder filled them.
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

struct JpegSizing {
  std::uint64_t max_pixels;
  Bytes* buffer;
  std::uint8_t** out;
};

bool size_jpeg_buffer(void* context, const JpegFrame& frame) {
  auto* sizing = static_cast<JpegSizing*>(context);
  if (frame.components == 0 || frame.components > 4 ||
      !within_pixel_cap(frame.width, frame.height) ||
      std::uint64_t{frame.width} * frame.height > sizing->max_pixels) {
    return false;
  }
  sizing->buffer->assign(std::size_t{frame.width} * frame.height * frame.components, 0);
  *sizing->out = sizing->buffer->data();
  return true;
}

// ---------------------------------------------------------------------------
// JPEG 2000

struct MemoryStream {
  ByteView data;
  std::size_t pos = 0;
};

OPJ_SIZE_T opj_read(void* buffer, OPJ_SIZE_T size, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (s->pos >= s->data.size()) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(size, s->data.size() - s->pos);
  std::memcpy(buffer, s->data.data() + s->pos, n);
  s->pos += n;
  return n;
}

OPJ_OFF_T opj_skip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (count < 0) {
    const std::size_t back = static_cast<std::size_t>(-count);
    if (back > s->pos) return -1;
    s->pos -= back;
    return count;
  }
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count),
                                              s->data.size() - std::min(s->pos, s->data.size()));
  s->pos += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL opj_seek(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (to < 0 || static_cast<std::uint64_t>(to) > s->data.size()) return OPJ_FALSE;
  s->pos = static_cast<std::size_t>(to);
  return OPJ_TRUE;
}

void opj_quiet(const char*, void*) {}

// opj_codec_t and opj_stream_t are both void*, so each needs its own deleter.
struct OpjCodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct OpjStreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct OpjImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

bool is_jp2(ByteView data) {
  static constexpr std::uint8_t kSignature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                                0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  return data.size() >= sizeof kSignature &&
         std::memcmp(data.data(), kSignature, sizeof kSignature) == 0;
}

// A decoded component brought to 8 bits at the picture's full size.
std::uint8_t component_sample(const opj_image_comp_t& comp, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height) {
  // Subsampled channels are upsampled by taking the nearest sample.
  const std::uint32_t cx = comp.w == width ? x
                                           : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                 comp.w - 1, std::uint64_t{x} * comp.w / width));
  const std::uint32_t cy = comp.h == height ? y
                                            : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                  comp.h - 1, std::uint64_t{y} * comp.h / height));
  std::int64_t v = comp.data[std::size_t{cy} * comp.w + cx];
  const unsigned prec = std::clamp<unsigned>(comp.prec, 1, 31);
  if (comp.sgnd) v += std::int64_t{1} << (prec - 1);
  const std::int64_t max = (std::int64_t{1} << prec) - 1;
  v = std::clamp<std::int64_t>(v, 0, max);
  if (prec > 8) return static_cast<std::uint8_t>(v >> (prec - 8));
  return static_cast<std::uint8_t>(v * 255 / max);
}

std::uint8_t clamp_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

// ---------------------------------------------------------------------------
// JBIG2: an allocator with a budget for everything one decode allocates, freed
// or not. jbig2dec fills every bitmap it allocates pixel by pixel, also from
// data that has run out, so a few bytes declaring a huge region (or many large
// ones, each freed after use) would otherwise keep it busy for many seconds:
// the budget bounds its work as well as its memory. Four one-bit bitmaps of the
// largest picture shown (the page, a region and what a symbol dictionary needs
// around them) fit (kJbig2AllocationBudget); real pages use about one and a
// half.

struct CappedAllocator {
  Jbig2Allocator base;  // first, so that the callbacks can cast back
  std::size_t used = 0; // every byte handed out so far; freeing gives none back
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* capped_alloc(Jbig2Allocator* allocator, std::size_t size) {
  auto* a = reinterpret_cast<CappedAllocator*>(allocator);
  if (size > kJbig2AllocationBudget - a->used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  a->used += size;
  return block + kHeader;
}

void capped_free(Jbig2Allocator*, void* p) {
  if (p == nullptr) return;
  std::free(static_cast<unsigned char*>(p) - kHeader);
}

// Growing a block spends only the growth: a striped page that grows stripe by
// stripe costs its final size.
void* capped_realloc(Jbig2Allocator* allocator, void* p, std::size_t size) {
  if (p == nullptr) return capped_alloc(allocator, size);
  auto* a = reinterpret_cast<CappedAllocator*>(allocator);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  if (size > old && size - old > kJbig2AllocationBudget - a->used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  if (size > old) a->used += size - old;
  return grown + kHeader;
}

void jbig2_quiet(void*, const char*, Jbig2Severity, std::uint32_t) {}

} // namespace

std::optional<JpegPixels> decode_jpeg(ByteView data, std::uint64_t max_pixels) {
  if (data.empty()) return std::nullopt;
  JpegPixels result;
  std::uint8_t* out = nullptr;
  JpegSizing sizing{max_pixels, &result.pixels, &out};
  JpegFrame frame;
  // Kept off the stack frame that setjmp returns to twice.
  auto cinfo = std::make_unique<jpeg_decompress_struct>();
  auto errors = std::make_unique<JpegErrors>();
  if (!run_jpeg_decode(*cinfo, *errors, data, frame, size_jpeg_buffer, &sizing, out)) {
    return std::nullopt;
  }
  result.width = frame.width;
  result.height = frame.height;
  result.format = frame.format;
  return result;
}

std::optional<EncodedImage> decode_jpx(ByteView data, CodecWork* work, bool encode) {
  if (data.size() < 2) return std::nullopt;
  MemoryStream source{data, 0};
  std::unique_ptr<opj_stream_t, OpjStreamDeleter> stream(opj_stream_create(1 << 16, OPJ_TRUE));
  if (!stream) return std::nullopt;
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), data.size());
  opj_stream_set_read_function(stream.get(), opj_read);
  opj_stream_set_skip_function(stream.get(), opj_skip);
  opj_stream_set_seek_function(stream.get(), opj_seek);

  std::unique_ptr<opj_codec_t, OpjCodecDeleter> codec(
      opj_create_decompress(is_jp2(data) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return std::nullopt;
  opj_set_info_handler(codec.get(), opj_quiet, nullptr);
  opj_set_warning_handler(codec.get(), opj_quiet, nullptr);
  opj_set_error_handler(codec.get(), opj_quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return std::nullopt;

  opj_image_t* raw_image = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw_image)) {
    opj_image_destroy(raw_image);
    return std::nullopt;
  }
  std::unique_ptr<opj_image_t, OpjImageDeleter> image(raw_image);
  if (image->x1 <= image->x0 || image->y1 <= image->y0) return std::nullopt;
  const std::uint32_t width = image->x1 - image->x0;
  const std::uint32_t height = image->y1 - image->y0;
  const unsigned channels = image->numcomps;
  // The decoder holds 32 bits per sample of every channel: check before it
  // allocates them.
  if (!side_ok(width, height) || channels < 1 || channels > 4) return std::nullopt;
  for (unsigned c = 0; c < channels; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.dx == 0 || comp.dy == 0 || comp.dx > 255 || comp.dy > 255) return std::nullopt;
  }
  if (work) work->pixels_decoded += std::uint64_t{width} * height;
  if (!opj_decode(codec.get(), stream.get(), image.get()) ||
      !opj_end_decompress(codec.get(), stream.get())) {
    return std::nullopt;
  }
  for (unsigned c = 0; c < channels; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.data == nullptr || comp.w == 0 || comp.h == 0) return std::nullopt;
  }
  const bool alpha = image->comps[channels - 1].alpha != 0;
  // A lone channel, or a third one, marked as opacity leaves no colour to show.
  if (alpha && (channels == 1 || channels == 3)) return std::nullopt;
  if (!encode) return EncodedImage{Bytes{}, width, height, ImageKind::Png};
  const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && channels >= 3;

  // Two channels are grey and alpha whether or not the file says so; four are
  // RGBA only when the last one is marked as alpha.
  const unsigned out_bpp = channels == 2 || (channels == 4 && alpha) ? 4 : 3;
  Bytes pixels(std::size_t{width} * height * out_bpp);
  std::uint8_t s[4] = {0, 0, 0, 0};
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (unsigned c = 0; c < channels; ++c)
        s[c] = component_sample(image->comps[c], x, y, width, height);
      if (ycc) {
        const double luma = s[0], cb = s[1] - 128.0, cr = s[2] - 128.0;
        s[0] = clamp_byte(luma + 1.402 * cr);
        s[1] = clamp_byte(luma - 0.344136 * cb - 0.714136 * cr);
        s[2] = clamp_byte(luma + 1.772 * cb);
      }
      switch (channels) {
      case 1: pixels[at] = pixels[at + 1] = pixels[at + 2] = s[0]; break;
      case 2:
        pixels[at] = pixels[at + 1] = pixels[at + 2] = s[0];
        pixels[at + 3] = s[1];
        break;
      case 3: std::memcpy(&pixels[at], s, 3); break;
      default:
        if (alpha) {
          std::memcpy(&pixels[at], s, 4);
        } else {
          pixels[at] = cmyk_channel(s[0], s[3]);
          pixels[at + 1] = cmyk_channel(s[1], s[3]);
          pixels[at + 2] = cmyk_channel(s[2], s[3]);
        }
        break;
      }
      at += out_bpp;
    }
  }
  return png_image(width, height, out_bpp, pixels);
}

std::optional<EncodedImage> decode_jbig2(ByteView data, std::optional<ByteView> globals,
                                         const Jbig2Options& options, CodecWork* work) {
  CappedAllocator allocator{{capped_alloc, capped_free, capped_realloc}, 0};
  // The allocations are counted however the decode ends.
  struct Account {
    const CappedAllocator& allocator;
    CodecWork* work;
    ~Account() {
      if (work) work->bytes_allocated += allocator.used;
    }
  } account{allocator, work};
  Jbig2Allocator* alloc = &allocator.base;

  Jbig2GlobalCtx* global = nullptr;
  if (globals && !globals->empty()) {
    Jbig2Ctx* gctx = jbig2_ctx_new(alloc, JBIG2_OPTIONS_EMBEDDED, nullptr, jbig2_quiet, nullptr);
    if (gctx != nullptr) {
      if (jbig2_data_in(gctx, globals->data(), globals->size()) >= 0) {
        global = jbig2_make_global_ctx(gctx);
      } else {
        jbig2_ctx_free(gctx);
      }
    }
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(alloc, JBIG2_OPTIONS_EMBEDDED, global, jbig2_quiet, nullptr);
  auto release = [&]() {
    if (ctx != nullptr) jbig2_ctx_free(ctx);
    if (global != nullptr) jbig2_global_ctx_free(global);
  };
  if (ctx == nullptr) {
    release();
    return std::nullopt;
  }
  if (jbig2_data_in(ctx, data.data(), data.size()) < 0 || jbig2_complete_page(ctx) < 0) {
    release();
    return std::nullopt;
  }
  Jbig2Image* page = jbig2_page_out(ctx);
  if (page == nullptr) {
    release();
    return std::nullopt;
  }
  const std::uint32_t width = page->width;
  const std::uint32_t height = page->height;
  if (work) work->pixels_decoded += std::uint64_t{width} * height;
  std::optional<EncodedImage> result;
  const bool usable =
      side_ok(width, height) && page->data != nullptr && page->stride >= (width + 7) / 8;
  if (usable && !options.encode) {
    result = EncodedImage{Bytes{}, width, height, ImageKind::Png};
  } else if (usable) {
    const unsigned bpp = options.mask_color ? 4 : 3;
    Bytes pixels(std::size_t{width} * height * bpp);
    std::size_t at = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = page->data + std::size_t{y} * page->stride;
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool set = ((row[x / 8] >> (7 - x % 8)) & 1) != options.invert;
        if (options.mask_color) {
          pixels[at] = options.mask_color->red;
          pixels[at + 1] = options.mask_color->green;
          pixels[at + 2] = options.mask_color->blue;
          pixels[at + 3] = set ? 255 : 0;
        } else {
          const std::uint8_t v = set ? 0 : 255;
          pixels[at] = pixels[at + 1] = pixels[at + 2] = v;
        }
        at += bpp;
      }
    }
    result = png_image(width, height, bpp, pixels);
  }
  jbig2_release_page(ctx, page);
  release();
  return result;
}

} // namespace tolvex
