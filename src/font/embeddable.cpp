/*
 * Turns the font program held by a font descriptor into an EmbeddedFont, or gives nothing when a
 * step fails. load_embedded_program finds and decodes the stream, then hands the bytes to
 * make_embedded_font, which checks the signature, the names and the embedding bits in turn before
 * it fills the result. The style comes from embedded_font_style, which searches the names for
 * style words. No state is kept between calls.
 */
#include "font/embeddable.h"

#include <initializer_list>

#include "base/unicode.h"
#include "font/ttf.h"

namespace tolvex {

namespace {

constexpr std::uint16_t kRestrictedLicence = 0x0002;
constexpr std::uint16_t kBitmapOnly = 0x0200;

bool has_sfnt_signature(ByteView program) {
  if (program.size() < 4) return false;
  const std::string_view head = as_chars(program.first(4));
  // The length is given because the last signature starts with a zero byte, where a plain literal
  // would end and leave an empty view.
  return head == "true" || head == "OTTO" || head == std::string_view("\0\1\0\0", 4);
}

// The stream under the key, references followed; nothing when the entry is
// missing or is not a stream.
std::optional<Stream> descriptor_stream(const Dictionary& descriptor, std::string_view key,
                                        const ObjectResolver& resolve) {
  const Object* value = descriptor.get(key);
  if (!value) return std::nullopt;
  // With no resolver set, the entry itself has to be the stream.
  const Object resolved = resolve ? resolve(*value) : *value;
  if (const Stream* stream = resolved.as_stream()) return *stream;
  return std::nullopt;
}

} // namespace

bool is_styled_subfamily(std::string_view lower_subfamily) {
  const std::string_view trimmed = trim_white_space(lower_subfamily);
  if (trimmed == "book" || trimmed == "roman" || trimmed == "normal" || trimmed == "regular") {
    return false;
  }
  // Bold counts as settled: subfamily "Bold" with base font "Abc-BoldItalic" gives "Bold", not
  // "Bold Italic".
  return lower_subfamily.find("bold") == std::string_view::npos;
}

std::string embedded_font_style(std::string_view subfamily, std::string_view base_font) {
  const std::string s = to_lower_full(subfamily);
  std::string joined(subfamily);
  joined += ' ';
  joined += base_font;
  const std::string t = to_lower_full(joined);
  const bool styled = is_styled_subfamily(s);

  bool bold = contains_any(s, {"bold", "negreta", "fett", "gras", "black", "heavy", "demi"});
  // Fewer words count here than in the subfamily alone: with subfamily "Condensed", base font
  // "Abc-Heavy" gives "Bold" but "Abc-Demi" gives "Regular".
  if (!bold && styled) bold = contains_any(t, {"bold", "black", "heavy"});
  bool italic = contains_any(s, {"italic", "oblique", "cursiva", "kursiv"});
  if (!italic && styled) italic = contains_any(t, {"italic"});

  if (bold && italic) return "Bold Italic";
  if (bold) return "Bold";
  if (italic) return "Italic";
  return "Regular";
}

std::optional<EmbeddedFont> make_embedded_font(std::string_view base_font, Bytes program) {
  if (!has_sfnt_signature(program)) return std::nullopt;
  std::optional<SfntNames> names = read_sfnt_names(program);
  if (!names) return std::nullopt;
  if ((names->fs_type & (kRestrictedLicence | kBitmapOnly)) != 0) return std::nullopt;
  EmbeddedFont font;
  font.base_font = std::string(base_font);
  font.style = embedded_font_style(names->subfamily, base_font);
  font.family = std::move(names->family);
  // Moved only now, since the checks above read these bytes.
  font.program = Cow<Bytes>(std::move(program));
  return font;
}

std::optional<EmbeddedFont> load_embedded_program(const Dictionary& descriptor,
                                                  std::string_view base_font,
                                                  const ObjectResolver& resolve) {
  std::optional<Stream> stream = descriptor_stream(descriptor, "FontFile2", resolve);
  if (!stream) stream = descriptor_stream(descriptor, "FontFile3", resolve);
  if (!stream) return std::nullopt;
  Result<Bytes> program = decode_stream_data(*stream, resolve);
  if (!program) return std::nullopt;
  return make_embedded_font(base_font, std::move(*program));
}

} // namespace tolvex
