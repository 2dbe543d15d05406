// The image pipeline over an image dictionary and its data built in memory.
// Section 0 is the image stream in PDF syntax ("<< ... >> stream ...
// endstream"); sections 1, 2, ... are objects 1 0 R, 2 0 R, ... (soft masks,
// palettes, ICC profiles, functions, JBIG2 globals). The drawing content's
// resources name each object as a colour space /CS1, /CS2, ... for inline
// images. See object_sections.h.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/file.h"
#include "image/image.h"
#include "image/limits.h"
#include "image/smask.h"
#include "object_sections.h"

namespace {

using namespace tolvex;

// Pictures between 2^22 pixels and the pixel cap are valid and only cost time
// and memory in proportion to their size, which would hide the faults the
// harness looks for behind timeouts; those above the cap fail early and stay.
bool costly_size(const PdfFile& file, const Dictionary& dict) {
  const std::int64_t width = dict_get_int(file, dict, "Width").value_or(0);
  const std::int64_t height = dict_get_int(file, dict, "Height").value_or(0);
  if (width < 1 || height < 1) return false;
  const std::int64_t pixels = width * height;
  return pixels > (std::int64_t{1} << 22) && pixels <= static_cast<std::int64_t>(kMaxImagePixels);
}

void check_image(const std::optional<EncodedImage>& image, const Dictionary& dict,
                 const PdfFile& file) {
  if (!image) return;
  if (image->width < 1 || image->height < 1) __builtin_trap();
  if (image->kind == ImageKind::Jpeg) {
    if (static_cast<std::int64_t>(image->width) != dict_get_int(file, dict, "Width").value_or(0))
      __builtin_trap();
    return;
  }
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (image->bytes.size() < 33 || std::memcmp(image->bytes.data(), kSignature, 8) != 0) {
    __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<ByteView> sections = fuzz::split_sections(ByteView(data, size));
  const Object main = fuzz::parse_section(sections[0]);
  const Stream* image = main.as_stream();
  if (image == nullptr) return 0;
  const PdfFile file = fuzz::file_with_objects(sections, 1);

  if (costly_size(file, image->dictionary)) return 0;
  for (const auto& [number, object] : file_state(file).object_cache) {
    if (const Stream* stream = object.as_stream(); stream && costly_size(file, stream->dictionary))
      return 0;
  }

  Dictionary spaces;
  for (std::uint32_t n = 1; n < sections.size() && n <= 64; ++n)
    spaces.set("CS" + std::to_string(n), Object::reference(n, 0));
  Dictionary resources;
  resources.set("ColorSpace", Object(std::move(spaces)));
  ImageContext context;
  context.resources = &resources;
  context.fill_color = Rgb{200, 100, 50};

  check_image(decode_image_xobject(file, *image, context), image->dictionary, file);
  (void)image_average_color(file, *image, context);
  return 0;
}
