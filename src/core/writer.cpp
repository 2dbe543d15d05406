#include "core/writer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace tolvex {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void append(Bytes& buffer, std::string_view text) {
  buffer.insert(buffer.end(), text.begin(), text.end());
}

template <class Integer> void append_integer(Bytes& buffer, Integer value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  buffer.insert(buffer.end(), digits, result.ptr);
}

// A cross-reference offset: ten digits with leading zeros.
void append_offset(Bytes& buffer, std::uint64_t offset) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, offset);
  const auto length = static_cast<std::size_t>(result.ptr - digits);
  if (length < 10) buffer.insert(buffer.end(), 10 - length, '0');
  buffer.insert(buffer.end(), digits, result.ptr);
}

void append_escaped_byte(Bytes& buffer, std::uint8_t byte) {
  buffer.push_back('#');
  buffer.push_back(static_cast<std::uint8_t>(kHexDigits[byte >> 4]));
  buffer.push_back(static_cast<std::uint8_t>(kHexDigits[byte & 0x0F]));
}

// Name characters that stand for themselves: 0x21..0x7E except the delimiters
// and the number sign.
constexpr bool is_plain_name_byte(std::uint8_t byte) {
  if (byte <= 0x20 || byte > 0x7E) return false;
  switch (byte) {
  case '#':
  case '%':
  case '(':
  case ')':
  case '/':
  case '<':
  case '>':
  case '[':
  case ']':
  case '{':
  case '}': return false;
  default: return true;
  }
}

// Name texts hold one character per name byte (U+0000..U+00FF) as UTF-8. A
// character beyond U+00FF, or a byte that is not part of valid UTF-8, cannot be
// one name byte; each of its bytes is escaped on its own.
void append_name(Bytes& buffer, std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const std::size_t size = name.size();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte < 0x80) {
      if (is_plain_name_byte(byte)) {
        buffer.push_back(byte);
      } else {
        append_escaped_byte(buffer, byte);
      }
      continue;
    }
    if ((byte == 0xC2 || byte == 0xC3) && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
      append_escaped_byte(buffer,
                          static_cast<std::uint8_t>(((byte & 0x03) << 6) | (bytes[i + 1] & 0x3F)));
      ++i;
      continue;
    }
    append_escaped_byte(buffer, byte);
  }
}

void append_hex_string(Bytes& buffer, const Bytes& bytes) {
  const std::size_t start = buffer.size();
  buffer.resize(start + 2 + 2 * bytes.size());
  std::uint8_t* out = buffer.data() + start;
  *out++ = '<';
  for (std::uint8_t byte : bytes) {
    *out++ = static_cast<std::uint8_t>(kHexDigits[byte >> 4]);
    *out++ = static_cast<std::uint8_t>(kHexDigits[byte & 0x0F]);
  }
  *out = '>';
}

void append_dictionary(Bytes& buffer, const Dictionary& dict, std::string_view skip_key) {
  append(buffer, "<<");
  for (const DictEntry& entry : dict) {
    if (!skip_key.empty() && entry.key == skip_key) continue;
    append(buffer, " /");
    append_name(buffer, entry.key);
    buffer.push_back(' ');
    write_object(buffer, entry.value);
  }
}

// An upper estimate of the bytes write_stream gives for a value, so that the
// file is assembled in one buffer sized up front. Numbers are estimated at the
// common width; the rare longer one only makes the buffer grow.
std::size_t estimated_size(const Object& value) {
  switch (value.kind()) {
  case ObjectKind::Null:
  case ObjectKind::Boolean: return 5;
  case ObjectKind::Number: return 16;
  case ObjectKind::String: return 2 + 2 * value.as_string()->size();
  case ObjectKind::Name: return 1 + 3 * value.as_name()->size();
  case ObjectKind::Reference: return 16;
  case ObjectKind::Array: {
    std::size_t size = 2;
    for (const Object& item : *value.as_array())
      size += 1 + estimated_size(item);
    return size;
  }
  case ObjectKind::Dictionary: {
    std::size_t size = 5;
    for (const DictEntry& entry : *value.as_dict()) {
      size += 3 + 3 * entry.key.size() + estimated_size(entry.value);
    }
    return size;
  }
  case ObjectKind::Stream: {
    const Stream& stream = *value.as_stream();
    return estimated_size(Object(stream.dictionary)) + 40 + stream.bytes().size();
  }
  }
  return 16;
}

std::string io_message(const std::error_code& error) {
  std::string message = os_error_description(error);
  message += " (os error ";
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, error.value());
  message.append(digits, result.ptr);
  message += ')';
  return message;
}

} // namespace

void write_number(Bytes& buffer, double value) {
  if (std::isnan(value)) {
    value = 0;
  } else if (std::isinf(value)) {
    value = value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
  }
  if (std::fabs(value) < 1e-9) {
    buffer.push_back('0');
    return;
  }
  // Whole numbers within the exact range of a double print as integers, which is
  // what the fixed format below gives for them too, only faster.
  if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
    append_integer(buffer, static_cast<std::int64_t>(value));
    return;
  }
  // The largest double has 309 integer digits.
  char digits[400];
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  char* end = result.ptr;
  while (end > digits && end[-1] == '0')
    --end;
  if (end > digits && end[-1] == '.') --end;
  buffer.insert(buffer.end(), digits, end);
}

std::string escape_name(std::string_view name) {
  Bytes bytes;
  bytes.reserve(name.size());
  append_name(bytes, name);
  return std::string(as_chars(bytes));
}

void write_object(Bytes& buffer, const Object& value) {
  switch (value.kind()) {
  case ObjectKind::Null: append(buffer, "null"); return;
  case ObjectKind::Boolean: append(buffer, *value.as_bool() ? "true" : "false"); return;
  case ObjectKind::Number: write_number(buffer, *value.as_number()); return;
  case ObjectKind::String: append_hex_string(buffer, *value.as_string()); return;
  case ObjectKind::Name:
    buffer.push_back('/');
    append_name(buffer, *value.as_name());
    return;
  case ObjectKind::Array: {
    buffer.push_back('[');
    bool first = true;
    for (const Object& item : *value.as_array()) {
      if (!first) buffer.push_back(' ');
      first = false;
      write_object(buffer, item);
    }
    buffer.push_back(']');
    return;
  }
  case ObjectKind::Dictionary:
    append_dictionary(buffer, *value.as_dict(), {});
    append(buffer, " >>");
    return;
  case ObjectKind::Stream: write_stream(buffer, value); return;
  case ObjectKind::Reference:
    append_integer(buffer, value.as_ref()->number);
    append(buffer, " 0 R");
    return;
  }
}

void write_stream(Bytes& buffer, const Object& value) {
  const Stream* stream = value.as_stream();
  if (stream == nullptr) {
    write_object(buffer, value);
    return;
  }
  const Bytes& data = stream->bytes();
  // The stored Length may be indirect or wrong; the written one is the data's.
  append_dictionary(buffer, stream->dictionary, "Length");
  append(buffer, " /Length ");
  append_integer(buffer, data.size());
  append(buffer, " >>\nstream\n");
  buffer.insert(buffer.end(), data.begin(), data.end());
  append(buffer, "\nendstream");
}

Bytes serialize_output_document(const OutputDocument& out) {
  std::size_t estimate = 200 + 20 * static_cast<std::size_t>(out.next_number);
  for (const auto& [number, value] : out.objects)
    estimate += 24 + estimated_size(value);

  Bytes buffer;
  buffer.reserve(estimate);
  append(buffer, "%PDF-1.7\n");
  append(buffer, "%\xE2\xE3\xCF\xD3\n");

  // Offsets by number; numbers outside 1..next_number - 1 have no table entry
  // and are not written.
  std::vector<std::optional<std::uint64_t>> offsets(out.next_number);
  for (const auto& [number, value] : out.objects) {
    if (number == 0 || number >= out.next_number) continue;
    offsets[number] = buffer.size();
    append_integer(buffer, number);
    append(buffer, " 0 obj\n");
    write_stream(buffer, value);
    append(buffer, "\nendobj\n");
  }

  const std::uint64_t xref_offset = buffer.size();
  append(buffer, "xref\n0 ");
  append_integer(buffer, out.next_number);
  append(buffer, "\n0000000000 65535 f \n");
  for (std::uint32_t number = 1; number < out.next_number; ++number) {
    if (offsets[number]) {
      append_offset(buffer, *offsets[number]);
      append(buffer, " 00000 n \n");
    } else {
      append(buffer, "0000000000 65535 f \n");
    }
  }

  Dictionary trailer;
  trailer.set("Size", Object::number(out.next_number));
  if (out.root) trailer.set("Root", Object::reference(*out.root));
  if (out.info) trailer.set("Info", Object::reference(*out.info));
  append(buffer, "trailer\n");
  write_object(buffer, Object(std::move(trailer)));
  append(buffer, "\nstartxref\n");
  append_integer(buffer, xref_offset);
  append(buffer, "\n%%EOF\n");
  return buffer;
}

Result<void> write_output_document(const OutputDocument& out, const std::string& path) {
  if (!out.root) return fail(Error::unsupported("No catalog was built."));
  const Bytes file = serialize_output_document(out);
  if (auto written = write_file_atomically(path, file, /*create_parents=*/true); !written) {
    return fail(Error::io(io_message(written.error())));
  }
  return {};
}

} // namespace tolvex
