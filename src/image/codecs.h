// Adapters over the outside decoders: JPEG (libjpeg-turbo), JPEG 2000
// (OpenJPEG) and JBIG2 (jbig2dec). Each checks the picture's size against the
// pixel cap before it allocates, reports nothing, and gives nothing on failure.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/geometry.h"
#include "image/encoded_image.h"

namespace tolvex {

enum class JpegFormat : std::uint8_t { Gray, Rgb, Cmyk };

// What one decode by an outside decoder cost, for callers that keep an account
// (and for tests that hold a decode to its caps).
struct CodecWork {
  // Pixels the decoder was set to produce; 0 when the picture was refused from
  // its header.
  std::uint64_t pixels_decoded = 0;
  // JBIG2: every byte handed to the decoder, freed or not; at most
  // kJbig2AllocationBudget.
  std::uint64_t bytes_allocated = 0;
};

// Decoded JPEG pixels: 8-bit samples, those of a pixel adjacent, rows from the
// top; 1 (Gray), 3 (Rgb, colour-converted from the stored components) or 4
// (Cmyk, as stored) samples per pixel.
struct JpegPixels {
  Bytes pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  JpegFormat format = JpegFormat::Gray;
};

// Decodes a JPEG file; nothing when it is damaged beyond use or its frame holds
// more than `max_pixels` pixels (checked before the pixels are allocated).
std::optional<JpegPixels> decode_jpeg(ByteView data, std::uint64_t max_pixels);

// Decodes a JP2 file or a raw JPEG 2000 codestream into a PNG: 1 channel as
// grey, 2 as grey and alpha, 3 as RGB, 4 as RGBA when the decoder marks the last
// channel as alpha and as CMYK otherwise. Samples are brought to 8 bits and
// subsampled channels upsampled. Nothing when the picture lies outside
// 1..100,000 pixels per side or beyond the pixel cap, when its only or third
// channel is marked as alpha, or when it cannot be decoded. Without `encode`
// the same pictures fail, and what succeeds holds its size but no bytes.
std::optional<EncodedImage> decode_jpx(ByteView data, CodecWork* work = nullptr,
                                       bool encode = true);

// How a bilevel JBIG2 page becomes a picture.
struct Jbig2Options {
  // /Decode [1 0]: set pixels are white.
  bool invert = false;
  // An image mask: set pixels (or, inverted, clear ones) are painted in this
  // colour and the others are transparent.
  std::optional<Rgb> mask_color;
  // False: the page is decoded but not turned into a PNG; what succeeds holds
  // its size and no bytes.
  bool encode = true;
};

// Decodes an embedded JBIG2 stream (segments without the file header) with the
// optional global segments of its /JBIG2Globals stream into a PNG: set pixels
// black, others white. Nothing when the page lies outside 1..100,000 pixels per
// side or beyond the pixel cap, or cannot be decoded.
std::optional<EncodedImage> decode_jbig2(ByteView data, std::optional<ByteView> globals,
                                         const Jbig2Options& options = {},
                                         CodecWork* work = nullptr);

} // namespace tolvex
