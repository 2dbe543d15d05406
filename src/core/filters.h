// Stream filters: FlateDecode, LZWDecode, ASCII85Decode, ASCIIHexDecode and
// RunLengthDecode, with the TIFF and PNG predictors. Every reader of stream data
// goes through decode_stream_data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "core/cos.h"
#include "core/limits.h"

namespace tolvex {

// Follows references the way the file's object lookup does (at most 64 loads) and
// returns the object reached. Filter and DecodeParms values go through it; an empty
// resolver leaves references as they are, so they count as absent.
using ObjectResolver = std::function<Object(const Object&)>;

// The names in a stream dictionary's Filter entry, a name or an array of them;
// elements that are not names are skipped.
std::vector<std::string> filter_list(const Dictionary& dict, const ObjectResolver& resolve = {});

// The dictionaries of its DecodeParms entry, or of DP when there is no DecodeParms
// entry at all: one for a single dictionary, one per element of an array (nothing
// for an element that is not a dictionary).
std::vector<std::optional<Dictionary>> parameter_list(const Dictionary& dict,
                                                      const ObjectResolver& resolve = {});

// Whether decode_stream_data runs the filter of this name (full or abbreviated)
// rather than ending the chain at it.
bool is_decoded_filter(std::string_view name);

// Runs the filters named by the stream's Filter entry, in order, each with its
// DecodeParms (or DP) entry, on the stored bytes. A filter not implemented here
// (the image filters, Crypt) ends the chain: the result is what was decoded so
// far. Likewise a FlateDecode stream that breaks off or turns corrupt after some
// output ends the chain with that output. Fails only when FlateDecode yields
// nothing at all, or when an output would exceed `limit`.
Result<Bytes> decode_stream_data(const Stream& stream, const ObjectResolver& resolve = {},
                                 std::size_t limit = kMaxDecodedStreamSize);

// The output of flate_decode. `complete` is false when the data ended early or
// went bad after `bytes` had been inflated; those bytes stand.
struct Inflated {
  Bytes bytes;
  bool complete = true;
};

// zlib-format data (header and Adler-32 checked). Fails with "FlateDecode failed:
// corrupt deflate stream" or "FlateDecode failed: incomplete deflate stream" when
// nothing could be inflated. Bytes after the end of the zlib stream are ignored.
Result<Inflated> flate_decode(ByteView data, std::size_t limit = kMaxDecodedStreamSize);

// These never fail except on `limit`: malformed input ends the output early.
Result<Bytes> lzw_decode(ByteView data, std::int32_t early_change,
                         std::size_t limit = kMaxDecodedStreamSize);
Result<Bytes> ascii85_decode(ByteView data, std::size_t limit = kMaxDecodedStreamSize);
Result<Bytes> run_length_decode(ByteView data, std::size_t limit = kMaxDecodedStreamSize);

// Never fails; the output is never longer than half the input plus one.
Bytes ascii_hex_decode(ByteView data);

// Undoes the predictor named by `params` (Predictor, Colors, BitsPerComponent,
// Columns); data without a Predictor of 2 or more come back unchanged.
Bytes apply_predictor(Bytes data, const Dictionary* params, const ObjectResolver& resolve = {});

// Predictor 2 (TIFF, 8-bit components only) or the PNG row filters (any other
// predictor from 3 on). The output is never longer than the input.
Bytes predictor_decode(Bytes data, std::int32_t predictor, std::int32_t colors,
                       std::int32_t bits_per_component, std::int32_t columns);

} // namespace tolvex
