// Building the font record from a font dictionary.
#include "font/program.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"
#include "core/file.h"
#include "font/glyph_names.h"
#include "font/limits.h"
#include "font/standard_widths.h"

namespace tolvex {

namespace {

constexpr std::uint32_t kItalicFlag = 0x40;
constexpr std::uint32_t kForceBoldFlag = 0x40000;

// The typed lookups of the file, over a resolver: the first entry with exactly
// the key, references followed; nothing when it is missing or of another type.
class Lookup {
public:
  explicit Lookup(const ObjectResolver& resolve) : resolve_(resolve) {}

  const ObjectResolver& resolver() const { return resolve_; }
  Object resolve(const Object& value) const { return resolve_ ? resolve_(value) : value; }

  std::optional<double> number(const Object& value) const { return resolve(value).as_number(); }

  std::optional<double> number(const Dictionary& dict, std::string_view key) const {
    const Object* value = dict.get(key);
    return value ? number(*value) : std::nullopt;
  }
  std::optional<std::int32_t> integer(const Dictionary& dict, std::string_view key) const {
    std::optional<double> value = number(dict, key);
    if (!value) return std::nullopt;
    return saturating_cast<std::int32_t>(*value);
  }
  std::optional<std::string> name(const Dictionary& dict, std::string_view key) const {
    const Object* value = dict.get(key);
    if (!value) return std::nullopt;
    const Object resolved = resolve(*value);
    if (const std::string* text = resolved.as_name()) return *text;
    return std::nullopt;
  }
  std::optional<Array> array(const Object& value) const {
    const Object resolved = resolve(value);
    if (const Array* items = resolved.as_array()) return *items;
    return std::nullopt;
  }
  std::optional<Array> array(const Dictionary& dict, std::string_view key) const {
    const Object* value = dict.get(key);
    return value ? array(*value) : std::nullopt;
  }
  std::optional<Dictionary> dict(const Object& value) const {
    const Object resolved = resolve(value);
    if (const Dictionary* found = resolved.as_dict()) return *found;
    return std::nullopt;
  }
  std::optional<Dictionary> dict(const Dictionary& dict, std::string_view key) const {
    const Object* value = dict.get(key);
    return value ? this->dict(*value) : std::nullopt;
  }
  std::optional<Stream> stream(const Dictionary& dict, std::string_view key) const {
    const Object* value = dict.get(key);
    if (!value) return std::nullopt;
    const Object resolved = resolve(*value);
    if (const Stream* found = resolved.as_stream()) return *found;
    return std::nullopt;
  }
  std::optional<Bytes> stream_data(const Stream& found) const {
    Result<Bytes> data = decode_stream_data(found, resolve_);
    if (!data) return std::nullopt;
    return std::move(*data);
  }
  std::optional<Bytes> stream_data(const Dictionary& dict, std::string_view key) const {
    std::optional<Stream> found = stream(dict, key);
    if (!found) return std::nullopt;
    return stream_data(*found);
  }

private:
  const ObjectResolver& resolve_;
};

// The style bits of a font descriptor: italic from Flags, bold from Flags or a
// FontWeight of at least 600 (a NaN weight is not heavy).
struct DescriptorStyle {
  bool italic = false;
  bool bold = false;
};

DescriptorStyle descriptor_style(const Lookup& look, const Dictionary& descriptor) {
  const auto flags = static_cast<std::uint32_t>(look.integer(descriptor, "Flags").value_or(0));
  const std::optional<double> weight = look.number(descriptor, "FontWeight");
  DescriptorStyle style;
  style.italic = (flags & kItalicFlag) != 0;
  style.bold = (flags & kForceBoldFlag) != 0 || (weight && *weight >= 600);
  return style;
}

// The Differences array of an encoding dictionary laid over `table`.
void apply_differences(EncodingTable& table, const Array& differences) {
  std::int64_t code = 0;
  for (const Object& element : differences) {
    if (std::optional<double> number = element.as_number()) {
      code = saturating_cast<std::int64_t>(*number);
    } else if (const std::string* name = element.as_name()) {
      if (code >= 0 && code <= 255) {
        if (std::optional<std::string> text = glyph_name_to_unicode(*name)) {
          table.slots[static_cast<std::size_t>(code)] = std::move(*text);
        }
      }
      if (code < std::numeric_limits<std::int64_t>::max()) ++code;
    }
  }
}

bool is_type1_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A decimal number of digits only, with at most one leading "+", that fits in
// 32 bits unsigned.
std::optional<std::uint32_t> type1_code(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// Tokens of a Type 1 program's cleartext: runs of bytes between ASCII white
// space, read one at a time.
class Type1Tokens {
public:
  explicit Type1Tokens(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    while (pos_ < text_.size() && is_type1_space(text_[pos_]))
      ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_type1_space(text_[pos_]))
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The "dup <code> /<name> put" lines of a Type 1 program's cleartext. Nothing
// when no line gave a slot text. A token that breaks a line is consumed, and the
// walk goes on after it.
std::optional<EncodingTable> scan_type1_encoding(std::string_view text) {
  Type1Tokens tokens(text);
  EncodingTable table;
  bool found = false;
  while (std::optional<std::string_view> token = tokens.next()) {
    if (*token != "dup") continue;
    const std::optional<std::string_view> number = tokens.next();
    if (!number) break;
    const std::optional<std::uint32_t> code = type1_code(*number);
    if (!code) continue;
    const std::optional<std::string_view> name = tokens.next();
    if (!name) break;
    if (name->front() != '/') continue;
    const std::optional<std::string_view> put = tokens.next();
    if (!put) break;
    if (*put != "put" || *code >= 256) continue;
    // Bytes that are not UTF-8 stand for U+FFFD; white space never belongs to
    // such a sequence, so the tokens are the same either way.
    const std::string glyph = decode_utf8_lossy(as_bytes(name->substr(1)));
    if (glyph == ".notdef") continue;
    if (std::optional<std::string> value = glyph_name_to_unicode(glyph)) {
      table.slots[*code] = std::move(*value);
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return table;
}

// The built-in encoding of the descriptor's Type 1 program (FontFile), read from
// the first Length1 bytes of its decoded data.
std::optional<EncodingTable> type1_builtin_encoding(const Lookup& look,
                                                    const Dictionary& descriptor) {
  std::optional<Stream> program = look.stream(descriptor, "FontFile");
  if (!program) return std::nullopt;
  const std::int32_t length1 = look.integer(program->dictionary, "Length1").value_or(0);
  if (length1 <= 0) return std::nullopt;
  std::optional<Bytes> data = look.stream_data(*program);
  if (!data) return std::nullopt;
  const std::size_t cleartext =
      std::min(data->size(), static_cast<std::size_t>(static_cast<std::uint32_t>(length1)));
  return scan_type1_encoding(as_chars(ByteView(*data).first(cleartext)));
}

// The built-in encoding of the descriptor's CFF program (a FontFile3 of
// subtype Type1C): the text of each glyph name its own encoding gives.
std::optional<EncodingTable> cff_builtin_encoding_table(const Lookup& look,
                                                        const Dictionary& descriptor) {
  std::optional<Stream> program = look.stream(descriptor, "FontFile3");
  if (!program || look.name(program->dictionary, "Subtype") != "Type1C") return std::nullopt;
  std::optional<Bytes> data = look.stream_data(*program);
  if (!data) return std::nullopt;
  const std::optional<CffFont> cff = parse_cff(std::move(*data));
  if (!cff) return std::nullopt;
  const std::optional<std::array<std::string, 256>> names = cff_builtin_encoding(*cff);
  if (!names) return std::nullopt;
  EncodingTable table;
  bool found = false;
  for (std::size_t code = 0; code < names->size(); ++code) {
    if ((*names)[code].empty()) continue;
    if (std::optional<std::string> text = glyph_name_to_unicode((*names)[code])) {
      table.slots[code] = std::move(*text);
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return table;
}

// The code table of a simple font. Without an Encoding entry the table is the
// built-in encoding of its embedded Type 1 or CFF program, else that of the
// standard symbolic font it names (Symbol, ZapfDingbats), else the standard
// table; the symbolic fonts' tables are also the base of Differences given
// without a BaseEncoding.
EncodingTable simple_encoding_table(const Lookup& look, const Dictionary& dict,
                                    std::string_view base_font) {
  const EncodingTable* symbolic = standard_symbolic_encoding(base_font);
  if (const Object* entry = dict.get("Encoding")) {
    const Object encoding = look.resolve(*entry);
    if (const std::string* name = encoding.as_name()) return encoding_table_by_name(*name);
    if (const Dictionary* table_dict = encoding.as_dict()) {
      const std::optional<std::string> base = look.name(*table_dict, "BaseEncoding");
      EncodingTable table =
          base || !symbolic ? encoding_table_by_name(base.value_or("StandardEncoding")) : *symbolic;
      if (std::optional<Array> differences = look.array(*table_dict, "Differences")) {
        apply_differences(table, *differences);
      }
      return table;
    }
  }
  if (std::optional<Dictionary> descriptor = look.dict(dict, "FontDescriptor")) {
    if (std::optional<EncodingTable> builtin = type1_builtin_encoding(look, *descriptor)) {
      return std::move(*builtin);
    }
    if (std::optional<EncodingTable> builtin = cff_builtin_encoding_table(look, *descriptor)) {
      return std::move(*builtin);
    }
  }
  if (symbolic) return *symbolic;
  return standard_encoding();
}

// The W array of a CIDFont: `first [w w ...]` sets consecutive CIDs, `lo hi w`
// a range. Unusable elements are passed over.
CidWidths walk_cid_widths(const Lookup& look, const Array& w) {
  CidWidths widths;
  const std::vector<Object>& items = w.items();
  std::size_t i = 0;
  while (i < items.size()) {
    const std::optional<double> first = look.number(items[i]);
    if (!first) {
      ++i;
      continue;
    }
    if (i + 1 < items.size()) {
      if (std::optional<Array> list = look.array(items[i + 1])) {
        const auto start = saturating_cast<std::uint32_t>(*first);
        std::uint32_t cid = start;
        for (const Object& element : *list) {
          if (std::optional<double> width = look.number(element)) widths.set(cid, *width);
          ++cid; // wraps at 2^32
        }
        i += 2;
        continue;
      }
    }
    if (i + 2 < items.size()) {
      const std::optional<double> hi_value = look.number(items[i + 1]);
      const std::optional<double> width = look.number(items[i + 2]);
      if (hi_value && width) {
        const auto lo = saturating_cast<std::int64_t>(*first);
        auto hi = saturating_cast<std::int64_t>(*hi_value);
        // At most 65,536 CIDs per range; lo + the span cannot overflow unless lo
        // is within the span of the top, where hi cannot exceed it anyway.
        constexpr std::int64_t span = kMaxCodeRangeSpan;
        if (lo <= std::numeric_limits<std::int64_t>::max() - span && hi > lo + span) {
          hi = lo + span;
        }
        widths.set_range(lo, hi, *width);
        i += 3;
        continue;
      }
    }
    ++i;
  }
  return widths;
}

// The descendant CIDFont part of a Type0 font.
void read_descendant(Font& font, const Lookup& look, const Dictionary& descendant) {
  if (std::optional<double> dw = look.number(descendant, "DW")) font.default_width = *dw;
  if (std::optional<Array> w = look.array(descendant, "W")) {
    font.cid_widths = std::make_shared<const CidWidths>(walk_cid_widths(look, *w));
  }
  if (std::optional<Dictionary> descriptor = look.dict(descendant, "FontDescriptor")) {
    const DescriptorStyle style = descriptor_style(look, *descriptor);
    font.italic = font.italic || style.italic;
    font.bold = font.bold || style.bold;
    if (std::optional<Bytes> program = look.stream_data(*descriptor, "FontFile3")) {
      if (std::optional<CffFont> cff = parse_cff(std::move(*program))) {
        font.cff = std::make_shared<const CffFont>(std::move(*cff));
      }
      font.outline_glyphs = font.cff != nullptr && font.to_unicode == nullptr;
    }
    font.embedded = load_embedded_program(*descriptor, font.base_font, look.resolver());
  }
}

// How a composite font's codes are decoded when it has neither a ToUnicode map
// nor a CFF program: as UTF-16 units, or through a legacy CJK encoding.
void choose_decoding(Font& font) {
  const std::string e = to_lower_full(font.encoding_name);
  if (e.starts_with("uni")) font.utf16_codes = contains_any(e, {"utf16", "ucs2"});
  if (font.utf16_codes) return;
  font.legacy_encoding =
      legacy_encoding_named_in(to_lower_full(font.base_font + " " + font.encoding_name));
}

} // namespace

Font Font::from_dict(const ObjectResolver& resolve, const Dictionary& dict,
                     std::string_view resource_name) {
  const Lookup look(resolve);
  Font font;
  font.base_font = look.name(dict, "BaseFont").value_or(std::string(resource_name));
  font.subtype = look.name(dict, "Subtype").value_or("");
  font.encoding_name = look.name(dict, "Encoding").value_or("");
  font.resource_name = std::string(resource_name);

  const std::optional<Dictionary> descriptor = look.dict(dict, "FontDescriptor");
  {
    const DescriptorStyle style =
        descriptor ? descriptor_style(look, *descriptor) : DescriptorStyle{};
    const std::string name = to_lower_full(font.base_font);
    font.italic = style.italic || contains_any(name, {"italic", "oblique"});
    font.bold = style.bold || contains_any(name, {"bold", "black", "heavy", "semibold", "demi"});
  }

  if (std::optional<Bytes> cmap = look.stream_data(dict, "ToUnicode")) {
    font.to_unicode = std::make_shared<const ToUnicodeMap>(parse_to_unicode(*cmap));
  }

  if (font.subtype == "Type0") {
    font.composite = true;
    const std::optional<Array> descendants = look.array(dict, "DescendantFonts");
    if (!descendants || descendants->empty()) return font;
    const std::optional<Dictionary> descendant = look.dict(descendants->at(0));
    if (!descendant) return font;
    read_descendant(font, look, *descendant);
    if (!font.to_unicode && !font.cff) choose_decoding(font);
    return font;
  }

  font.encoding_table = simple_encoding_table(look, dict, font.base_font);
  if (descriptor) {
    font.missing_width = look.number(*descriptor, "MissingWidth").value_or(500);
    font.embedded = load_embedded_program(*descriptor, font.base_font, resolve);
  }
  font.first_char = look.integer(dict, "FirstChar").value_or(0);
  if (std::optional<Array> widths = look.array(dict, "Widths")) {
    std::vector<double> values;
    values.reserve(widths->size());
    for (const Object& element : *widths) {
      values.push_back(look.number(element).value_or(font.missing_width));
    }
    font.widths = std::move(values);
  } else {
    font.standard_family = classify_standard_family(font.base_font);
  }
  if (font.subtype == "Type3") {
    double v = 0.001;
    if (std::optional<Array> matrix = look.array(dict, "FontMatrix");
        matrix && matrix->size() >= 6) {
      v = look.number(matrix->at(0)).value_or(0.001);
    }
    font.width_scale = v > 0 ? 1000 * v : 1.0;
  }
  font.build_byte_glyphs();
  return font;
}

Font Font::from_dict(const PdfFile& file, const Dictionary& dict, std::string_view resource_name) {
  const ObjectResolver resolver = [&file](const Object& value) { return resolve(file, value); };
  return from_dict(resolver, dict, resource_name);
}

bool Font::glyph_outline(std::uint32_t code, std::vector<Subpath>& out) const {
  if (!cff) return false;
  return cff->glyph_outline(code, out);
}

} // namespace tolvex
