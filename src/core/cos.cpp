/*
 * Implements the PDF object values: dictionaries, arrays, streams and the Object variant that
 * holds them, plus the decoding of text strings. Containers keep their contents behind a shareable
 * holder, read through get() and changed through mut(), and equality tests for shared storage
 * before comparing contents. Dictionaries are plain entry lists searched from the front, so
 * insertion order is kept. Object's accessors report a type mismatch as an empty optional or a
 * null pointer instead of throwing.
 */
#include "core/cos.h"

#include <algorithm>
#include <array>

#include "base/unicode.h"

namespace tolvex {

// Going through set() makes a repeated key overwrite the earlier value in its original place: A=1,
// B=2, A=3 gives A=3, B=2.
Dictionary::Dictionary(std::initializer_list<std::pair<std::string_view, Object>> entries) {
  for (const auto& [key, value] : entries) set(key, value);
}

// Takes the entries as they are, without merging repeated keys. With A=1, B=2, A=3 all three stay,
// and get("A") finds 1.
Dictionary::Dictionary(std::vector<DictEntry> entries) {
  if (!entries.empty()) entries_ = Cow<std::vector<DictEntry>>(std::move(entries));
}

const Object* Dictionary::get(std::string_view key) const {
  for (const DictEntry& entry : entries_.get()) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

Object* Dictionary::get_mut(std::string_view key) {
  // Looks the key up by reading first, so a miss never asks for writable storage.
  if (get(key) == nullptr) return nullptr;
  for (DictEntry& entry : entries_.mut()) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

void Dictionary::set(std::string_view key, Object value) {
  if (Object* existing = get_mut(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.mut().push_back(DictEntry{std::string(key), std::move(value)});
}

// The key is moved only when a new entry is added; if it exists already, the caller's string is
// left untouched.
void Dictionary::set(std::string&& key, Object value) {
  if (Object* existing = get_mut(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.mut().push_back(DictEntry{std::move(key), std::move(value)});
}

// Without this overload a string literal would convert equally well to string_view and to
// std::string&&, and the call would be ambiguous. The pointer must not be null.
void Dictionary::set(const char* key, Object value) {
  set(std::string_view(key), std::move(value));
}

bool Dictionary::remove(std::string_view key) {
  if (get(key) == nullptr) return false;
  auto& entries = entries_.mut();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const DictEntry& entry) { return entry.key == key; });
  // The lookup above proved the key present, so `it` is not end(). Only the first entry with that
  // key goes.
  entries.erase(it);
  return true;
}

std::size_t Dictionary::size() const { return entries_.get().size(); }
std::vector<DictEntry>::const_iterator Dictionary::begin() const { return entries_.get().begin(); }
std::vector<DictEntry>::const_iterator Dictionary::end() const { return entries_.get().end(); }

bool operator==(const Dictionary& a, const Dictionary& b) {
  // Shared storage settles equality without walking the entries. Otherwise they are compared in
  // sequence, so the same entries in another order are unequal.
  return a.entries_.shares_with(b.entries_) || a.entries_.get() == b.entries_.get();
}

Array::Array(std::initializer_list<Object> items) : items_(std::vector<Object>(items)) {}
Array::Array(std::vector<Object> items) : items_(std::move(items)) {}

std::size_t Array::size() const { return items_.get().size(); }
// at() and at_mut() throw std::out_of_range for a bad index, whereas get() returns null.
const Object& Array::at(std::size_t index) const { return items_.get().at(index); }
Object& Array::at_mut(std::size_t index) { return items_.mut().at(index); }
const Object* Array::get(std::size_t index) const {
  const auto& items = items_.get();
  return index < items.size() ? &items[index] : nullptr;
}
void Array::push_back(Object value) { items_.mut().push_back(std::move(value)); }
void Array::reserve(std::size_t count) { items_.mut().reserve(count); }
std::vector<Object>::const_iterator Array::begin() const { return items_.get().begin(); }
std::vector<Object>::const_iterator Array::end() const { return items_.get().end(); }

bool operator==(const Array& a, const Array& b) {
  return a.items_.shares_with(b.items_) || a.items_.get() == b.items_.get();
}

bool operator==(const Stream& a, const Stream& b) {
  return a.dictionary == b.dictionary &&
         (a.data.shares_with(b.data) || a.data.get() == b.data.get());
}

std::optional<bool> Object::as_bool() const {
  if (const bool* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}
std::optional<double> Object::as_number() const {
  if (const double* value = std::get_if<double>(&value_)) return *value;
  return std::nullopt;
}
// The pointer refers to bytes held by the object, not to a copy. An empty string gives a non-null
// pointer to empty bytes; null means the object is not a string.
const Bytes* Object::as_string() const {
  const StringValue* value = std::get_if<StringValue>(&value_);
  return value ? &value->bytes.get() : nullptr;
}
const std::string* Object::as_name() const {
  const NameValue* value = std::get_if<NameValue>(&value_);
  return value ? &value->text.get() : nullptr;
}
const Array* Object::as_array() const { return std::get_if<Array>(&value_); }
const Dictionary* Object::as_dict() const { return std::get_if<Dictionary>(&value_); }
const Stream* Object::as_stream() const { return std::get_if<Stream>(&value_); }
std::optional<ObjectRef> Object::as_ref() const {
  if (const ObjectRef* value = std::get_if<ObjectRef>(&value_)) return *value;
  return std::nullopt;
}
Array* Object::as_array_mut() { return std::get_if<Array>(&value_); }
Dictionary* Object::as_dict_mut() { return std::get_if<Dictionary>(&value_); }
Stream* Object::as_stream_mut() { return std::get_if<Stream>(&value_); }

// False for every other type, even a string with the same bytes.
bool Object::is_name(std::string_view text) const {
  const std::string* name = as_name();
  return name != nullptr && *name == text;
}

namespace {

// PDFDocEncoding where it differs from Latin-1; 0 marks a code the encoding
// leaves undefined, which keeps its Latin-1 value.
constexpr std::array<char16_t, 8> kDocEncoding18 = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                                    0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char16_t, 33> kDocEncoding80 = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

// Codes outside the two ranges map to themselves. In the second, 0x80 gives 0x2022, while 0x9F
// meets a zero entry and stays 0x9F.
char32_t pdf_doc_encoding(std::uint8_t byte) {
  if (byte >= 0x18 && byte <= 0x1F) return kDocEncoding18[byte - 0x18u];
  if (byte >= 0x80 && byte <= 0xA0) {
    char16_t mapped = kDocEncoding80[byte - 0x80u];
    return mapped != 0 ? mapped : byte;
  }
  return byte;
}

}  // namespace

// A leading byte order mark picks UTF-16BE or UTF-8 and is not part of the result. Anything else,
// empty input included, is decoded byte by byte.
std::string decode_text_string(ByteView bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    return decode_utf16be(bytes.subspan(2));
  }
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return decode_utf8_lossy(bytes.subspan(3));
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t byte : bytes) append_utf8(out, pdf_doc_encoding(byte));
  return out;
}

void append_latin1(std::string& out, ByteView bytes) {
  for (std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      // Codes from 0x80 up take two UTF-8 bytes, the top two bits in the first and the low six in
      // the second: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
}

std::string latin1_to_string(ByteView bytes) {
  std::string out;
  // A lower bound that is exact for ASCII; each byte from 0x80 up needs one more.
  out.reserve(bytes.size());
  append_latin1(out, bytes);
  return out;
}

}  // namespace tolvex
