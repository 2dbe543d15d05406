#include "core/writer.h"

#include <array>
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

// The depth-first copy of one value. Containers are copied through frames on an
// explicit stack: each frame walks the elements of one array, dictionary or
// stream dictionary; a reference met on the way is numbered at once and the
// object it names is pushed on top, so it is finished before the walk goes on
// (the numbering of a recursive walk, without its depth).
class GraphCopy {
public:
  GraphCopy(OutputDocument& out, const PdfFile& file, NumberMap& map)
      : out_(out), file_(file), map_(map) {}

  Object run(const Object& value) {
    Object copy = copy_value(value, Target::Result, 0);
    while (!stack_.empty())
      step();
    return result_ ? std::move(*result_) : copy;
  }

private:
  // Where a finished container goes.
  enum class Target : std::uint8_t { Parent, Object, Result };

  struct Frame {
    Object source; // an Array, Dictionary or Stream
    std::size_t next = 0;
    std::vector<Object> items;      // the copy of an array
    std::vector<DictEntry> entries; // the copy of a dictionary or stream dictionary
    Target target = Target::Parent;
    std::uint32_t number = 0; // Target::Object: the output object

    const Dictionary* dictionary() const {
      if (const Stream* stream = source.as_stream()) return &stream->dictionary;
      return source.as_dict();
    }
    // The slot of the element being copied.
    Object& last_slot() { return source.as_array() ? items.back() : entries.back().value; }
  };

  static bool is_container(const Object& value) {
    return value.as_array() || value.as_dict() || value.as_stream();
  }

  // The copy of `value`. A container is only started: its frame fills in the
  // target when it is finished, and until then the result is a placeholder.
  Object copy_value(const Object& value, Target target, std::uint32_t number) {
    if (is_container(value)) {
      Frame frame;
      frame.source = value;
      frame.target = target;
      frame.number = number;
      if (const Array* array = value.as_array()) frame.items.reserve(array->size());
      if (const Dictionary* dict = frame.dictionary()) frame.entries.reserve(dict->size());
      stack_.push_back(std::move(frame));
      return Object();
    }
    if (auto ref = value.as_ref()) return copy_reference(ref->number);
    return value;
  }

  Object copy_reference(std::uint32_t source_number) {
    if (auto found = map_.numbers.find(source_number); found != map_.numbers.end()) {
      return Object::reference(found->second, 0);
    }
    if (map_.chosen_pages.contains(source_number)) {
      // A page that is copied in its own turn: its number is taken now and the
      // page stored there later.
      const std::uint32_t number = out_.take_number();
      map_.numbers.emplace(source_number, number);
      map_.reserved_pages.insert(number);
      out_.objects[number] = Object();
      return Object::reference(number, 0);
    }
    if (map_.dropped_pages.contains(source_number)) return Object();
    Object loaded = load_object(file_, source_number);
    if (is_page(loaded)) {
      map_.dropped_pages.insert(source_number);
      return Object();
    }
    // The number is recorded before the object is copied, so cycles end here.
    const std::uint32_t number = out_.take_number();
    map_.numbers.emplace(source_number, number);
    out_.objects[number] = copy_value(loaded, Target::Object, number);
    return Object::reference(number, 0);
  }

  bool is_page(const Object& value) const {
    const Dictionary* dict = value.as_dict();
    if (dict == nullptr) return false;
    const Object* type = dict->get("Type");
    return type != nullptr && resolve_name(file_, *type) == "Page";
  }

  void step() {
    const std::size_t index = stack_.size() - 1;
    Frame& frame = stack_[index];
    Object element;
    if (const Array* array = frame.source.as_array()) {
      if (frame.next == array->size()) return finish();
      element = array->at(frame.next++);
      frame.items.emplace_back();
    } else {
      const Dictionary& dict = *frame.dictionary();
      if (frame.next == dict.size()) return finish();
      const DictEntry& entry = dict.entries().at(frame.next++);
      element = entry.value;
      frame.entries.push_back(DictEntry{entry.key, Object()});
    }
    // A container fills its slot when it is finished; copy_value may grow the
    // stack, so the frame is found again by its index.
    const bool container = is_container(element);
    Object copy = copy_value(element, Target::Parent, 0);
    if (!container) stack_[index].last_slot() = std::move(copy);
  }

  void finish() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    Object copy;
    if (frame.source.as_array()) {
      copy = Object(Array(std::move(frame.items)));
    } else if (const Stream* stream = frame.source.as_stream()) {
      Stream copied;
      copied.dictionary = Dictionary(std::move(frame.entries));
      copied.data = stream->data; // the stored bytes, shared
      copy = Object(std::move(copied));
    } else {
      copy = Object(Dictionary(std::move(frame.entries)));
    }
    switch (frame.target) {
    case Target::Parent: stack_.back().last_slot() = std::move(copy); return;
    case Target::Object: out_.objects[frame.number] = std::move(copy); return;
    case Target::Result: result_ = std::move(copy); return;
    }
  }

  OutputDocument& out_;
  const PdfFile& file_;
  NumberMap& map_;
  std::vector<Frame> stack_;
  std::optional<Object> result_;
};

Object box_array(const Box& box) {
  return Object(Array{Object::number(box.x0), Object::number(box.y0), Object::number(box.x1),
                      Object::number(box.y1)});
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

Object copy_object_graph(OutputDocument& out, const PdfFile& file, const Object& value,
                         NumberMap& map) {
  return GraphCopy(out, file, map).run(value);
}

void build_output_document(OutputDocument& out, std::span<const PagePair> pairs) {
  // One number map per source file, keyed by the file itself: two opened copies
  // of one path are two sources.
  std::unordered_map<const PdfFile*, NumberMap> maps;
  for (const PagePair& pair : pairs) {
    NumberMap& map = maps[pair.file];
    if (pair.page->object_number) map.chosen_pages.insert(*pair.page->object_number);
  }

  std::vector<std::uint32_t> kids;
  kids.reserve(pairs.size());
  for (const PagePair& pair : pairs) {
    const PdfFile& file = *pair.file;
    const Page& page = *pair.page;
    NumberMap& map = maps[pair.file];

    // The page's own number: the one taken when a reference met it first, or a
    // fresh one (also for a page that is copied a second time).
    std::uint32_t number = 0;
    if (page.object_number) {
      auto found = map.numbers.find(*page.object_number);
      if (found == map.numbers.end()) {
        number = out.take_number();
        map.numbers.emplace(*page.object_number, number);
      } else if (map.reserved_pages.erase(found->second) != 0) {
        number = found->second;
      }
    }
    if (number == 0) number = out.take_number();
    out.objects[number] = Object();

    std::vector<DictEntry> entries;
    entries.reserve(page.dictionary.size() + 5);
    for (const DictEntry& entry : page.dictionary) {
      if (entry.key == "Parent") continue;
      entries.push_back(DictEntry{entry.key, copy_object_graph(out, file, entry.value, map)});
    }
    Dictionary copy(std::move(entries));
    if (!copy.contains("Type")) copy.set("Type", Object::name("Page"));
    if (!copy.contains("Resources")) {
      copy.set("Resources", copy_object_graph(out, file, Object(page.resources), map));
    }
    if (!copy.contains("MediaBox")) copy.set("MediaBox", box_array(page.media_box));
    if (!copy.contains("CropBox") && page.crop_box) copy.set("CropBox", box_array(*page.crop_box));
    if (!copy.contains("Rotate") && page.rotation != 0) {
      copy.set("Rotate", Object::number(page.rotation));
    }
    out.objects[number] = Object(std::move(copy));
    kids.push_back(number);
  }

  const std::uint32_t tree = out.take_number();
  Array kid_refs;
  kid_refs.reserve(kids.size());
  for (std::uint32_t kid : kids)
    kid_refs.push_back(Object::reference(kid, 0));
  out.objects[tree] =
      Object(Dictionary{{"Type", Object::name("Pages")},
                        {"Kids", Object(std::move(kid_refs))},
                        {"Count", Object::number(static_cast<double>(kids.size()))}});
  for (std::uint32_t kid : kids) {
    out.objects.at(kid).as_dict_mut()->set("Parent", Object::reference(tree, 0));
  }

  const std::uint32_t catalog = out.take_number();
  out.objects[catalog] =
      Object(Dictionary{{"Type", Object::name("Catalog")}, {"Pages", Object::reference(tree, 0)}});
  out.root = ObjectRef{catalog, 0};

  if (pairs.empty()) return;
  const PdfFile& first = *pairs.front().file;
  const Object* info_entry = first.trailer().get("Info");
  if (info_entry == nullptr) return;
  auto info = resolve_dict(first, *info_entry);
  if (!info) return;
  const std::uint32_t number = out.take_number();
  out.objects[number] = Object();
  out.objects[number] = copy_object_graph(out, first, Object(std::move(*info)), maps[&first]);
  out.info = ObjectRef{number, 0};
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
