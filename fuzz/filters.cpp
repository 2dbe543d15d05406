// The stream filters and predictors on their own. The first bytes choose the
// filter chain and the predictor parameters; the rest is the stored data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/filters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  if (size < 4) return 0;
  static const char* const kNames[] = {"FlateDecode",    "LZWDecode",       "ASCII85Decode",
                                       "ASCIIHexDecode", "RunLengthDecode", "DCTDecode"};
  constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];
  const std::uint8_t chain = data[0];
  const std::uint8_t predictor = data[1];
  const std::uint8_t shape = data[2];
  const std::uint8_t columns = data[3];

  Array filters;
  Array params;
  for (int k = 0; k < 2; ++k) {
    const std::uint8_t pick = k == 0 ? chain & 0x0F : chain >> 4;
    if (pick >= kNameCount) break;
    filters.push_back(Object::name(kNames[pick]));
    Dictionary param;
    param.set("Predictor", Object::number(predictor % 16));
    param.set("Colors", Object::number((shape & 0x07) + 1 - (shape >> 7)));
    param.set("BitsPerComponent", Object::number(1 << ((shape >> 3) & 0x07)));
    param.set("Columns", Object::number(static_cast<double>(columns) * (shape & 0x40 ? 37 : 1)));
    param.set("EarlyChange", Object::number(predictor >> 7));
    params.push_back(Object(std::move(param)));
  }
  Dictionary dict;
  dict.set("Filter", Object(std::move(filters)));
  dict.set("DecodeParms", Object(std::move(params)));
  const Stream stream(std::move(dict), Bytes(data + 4, data + size));
  // A small limit reaches the limit checks of every filter.
  (void)decode_stream_data(stream, {}, shape & 0x20 ? 4096 : kMaxDecodedStreamSize);
  return 0;
}
