// Loading indirect objects (at cross-reference offsets, inside object streams, or
// where the repair scan found them) and the typed lookups built on it.
#include <algorithm>
#include <limits>

#include "base/numeric.h"
#include "core/decryptor.h"
#include "core/file.h"
#include "core/file_state.h"
#include "core/filters.h"
#include "core/lexer.h"
#include "core/limits.h"
#include "core/parser.h"

namespace tolvex {

namespace {

// Marks one load as under way for as long as it lives.
class LoadScope {
public:
  // load_object checks `loading` and `load_depth` before it makes a scope, so the number is not in
  // the set yet and the destructor takes out only the mark set here. Both must be undone on every
  // way out, or the object would read as Null from then on and the depth would creep up to
  // kMaxLoadDepth.
  LoadScope(const PdfFile& file, std::uint32_t number) : file_(file), number_(number) {
    file_state(file_).loading.insert(number_);
    ++file_state(file_).load_depth;
  }
  ~LoadScope() {
    file_state(file_).loading.erase(number_);
    --file_state(file_).load_depth;
  }
  // A copy would erase the mark and lower the depth a second time.
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

private:
  const PdfFile& file_;
  std::uint32_t number_;
};

// Saturates instead of wrapping: 65536 becomes 65535 where a plain cast would give 0, and -1
// becomes 0.
std::uint16_t clamp_generation(std::int32_t generation) {
  return static_cast<std::uint16_t>(std::clamp(generation, 0, 65535));
}

// The object `number` at `offset`, or nothing when no indirect object with that
// number starts there.
std::optional<Object> parse_at(const PdfFile& file, std::uint32_t number, std::uint64_t offset,
                               std::int32_t generation) {
  if (offset >= file_state(file).data.size()) return std::nullopt;
  // The number comes first: an offset that holds another object (a table may
  // name one offset for many numbers) costs no parse of that object.
  Lexer header(file_state(file).data, offset);
  // next_token skips white space and comments first, so an offset slightly before the header still
  // matches.
  const Token first = header.next_token();
  if (first.kind != TokenKind::Number || saturating_cast<std::uint32_t>(first.number) != number) {
    return std::nullopt;
  }
  // `parser` refers into `parse`, which therefore has to live until the object is parsed.
  FileParse parse(file, offset);
  Parser& parser = parse.parser;
  // The resolver leads back into load_object, so a parse can start further loads. A stream that
  // names itself as its Length is already marked as loading: it reads as Null there and the length
  // is simply unknown.
  parser.length_resolver = [&file](ObjectRef ref) { return resolve_length(file, ref); };
  parser.decryptor = file_state(file).decryptor;
  parser.object_number = number;
  parser.generation = clamp_generation(generation);
  auto parsed = parser.parse_indirect_object(offset);
  if (!parsed || parsed->number != number) return std::nullopt;
  return std::move(parsed->object);
}

// An object whose cross-reference offset does not hold it is looked for where the
// scan found its header.
Object load_in_use(const PdfFile& file, std::uint32_t number, const XrefEntry& entry) {
  if (auto object = parse_at(file, number, entry.offset, entry.generation)) {
    return std::move(*object);
  }
  scan_object_headers(file);
  auto found = file_state(file).repair_map.find(number);
  // The scan's offset is worth a second parse only when it differs from the entry's, which has
  // just failed.
  if (found == file_state(file).repair_map.end() || found->second.offset == entry.offset) return {};
  // Copied, since parse_at may load other objects before the offset and generation are needed
  // again.
  const ScannedHeader header = found->second;
  if (auto object = parse_at(file, number, header.offset, header.generation)) {
    // The entry is corrected only once the object has parsed, so a failed attempt leaves the table
    // as it was. `entry` refers to load_object's own copy and is not touched by this write.
    file_state(file).xref[number] = XrefEntry::in_use(header.offset, header.generation);
    return std::move(*object);
  }
  return {};
}

// `numbers` can name more than `objects` holds: a member whose offset lies outside the data or
// whose parse fails is listed without an object. When a number is listed twice, the later member
// that gives an object wins.
struct ObjectStreamContents {
  std::vector<std::uint32_t> numbers; // the header's numbers, in order
  std::unordered_map<std::uint32_t, Object> objects;
};

// A missing entry, a value that is no number and a reference that leads to none all read as 0. For
// "N" that means no members, for "First" that offsets count from the start of the data.
std::int32_t int_entry(const PdfFile& file, const Dictionary& dict, std::string_view key) {
  const Object* value = dict.get(key);
  if (value == nullptr) return 0;
  auto number = resolve_number(file, *value);
  return number ? saturating_cast<std::int32_t>(*number) : 0;
}

// Gives empty contents when the container is no stream or does not decode; broken members are left
// out one by one. The container is itself fetched with load_object, so the cycle and depth checks
// hold for it too.
ObjectStreamContents parse_object_stream(const PdfFile& file, std::uint32_t container) {
  ObjectStreamContents contents;
  auto stream = resolve_stream(file, load_object(file, container));
  if (!stream) return contents;
  const std::int32_t count = std::max(int_entry(file, stream->dictionary, "N"), 0);
  const std::int32_t first = int_entry(file, stream->dictionary, "First");
  auto decoded = decode_stream_data(file, *stream);
  if (!decoded) return contents;
  const Bytes& data = *decoded;
  // Only a First beyond the data ends the reading here. A negative one passes as 0 and is judged
  // per member by start_of.
  if (data.size() < static_cast<std::uint64_t>(std::max(first, 0))) return contents;

  std::vector<std::pair<std::uint32_t, std::int64_t>> pairs;
  Lexer lexer(data);
  // `count` comes from the file, so nothing is reserved for it: a huge N ends at the first Eof
  // token, and `pairs` grows only with tokens actually read.
  for (std::int32_t i = 0; i < count; ++i) {
    Token number = lexer.next_token();
    Token offset = lexer.next_token();
    if (number.kind != TokenKind::Number || offset.kind != TokenKind::Number) break;
    pairs.emplace_back(saturating_cast<std::uint32_t>(number.number),
                       saturating_cast<std::int64_t>(offset.number));
  }
  // Where each member starts, for members that do not end before the next one
  // once the reading allowance is spent. Offsets and First may both be negative;
  // a sum beyond 64 bits lies outside the data either way.
  auto start_of = [first](std::int64_t offset) -> std::optional<std::uint64_t> {
    // With First 100, offset 20 gives 120 and offset -30 gives 70, while offset -120 would give
    // -20 and so gives nothing.
    std::int64_t position = 0;
    if (__builtin_add_overflow(offset, std::int64_t{first}, &position) || position < 0) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(position);
  };
  std::vector<std::uint64_t> starts;
  starts.reserve(pairs.size());
  for (const auto& pair : pairs) {
    if (auto start = start_of(pair.second)) starts.push_back(*start);
  }
  // The header may list offsets in any order; the binary search below needs them ascending.
  std::sort(starts.begin(), starts.end());

  contents.numbers.reserve(pairs.size());
  std::uint64_t read = 0;
  // Members given the same offset are one parse; each copy counts as read again,
  // so copies of a long string cannot fill memory.
  struct Parsed {
    // Empty when the parse failed. The entry is kept all the same, so another member at that
    // offset does not repeat the failure.
    std::optional<Object> object;
    std::uint64_t extent = 0;
  };
  std::unordered_map<std::uint64_t, Parsed> parsed_at;
  for (const auto& [number, offset] : pairs) {
    contents.numbers.push_back(number);
    const std::optional<std::uint64_t> position = start_of(offset);
    // A position below the data's size also keeps the subtraction for `extent` from wrapping.
    if (!position || *position >= data.size()) continue;
    if (auto earlier = parsed_at.find(*position); earlier != parsed_at.end()) {
      const Parsed& parsed = earlier->second;
      // Once the allowance is spent, further copies are dropped, though their numbers stay listed.
      if (parsed.object && !parse_reading_spent(read, data.size())) {
        read += parsed.extent;
        contents.objects.insert_or_assign(number, *parsed.object);
      }
      continue;
    }
    ByteView window(data);
    if (parse_reading_spent(read, data.size())) {
      // upper_bound finds the first start strictly after this one, so members sharing an offset do
      // not cut each other to nothing. With starts 10, 10 and 40, the member at 10 sees bytes up
      // to 39. The window keeps the front of the data so that positions stay the same; the last
      // member still reads to the end.
      auto next = std::upper_bound(starts.begin(), starts.end(), *position);
      if (next != starts.end() && *next < data.size()) window = window.first(*next);
    }
    Parser parser(window, *position);
    auto object = parser.parse_object();
    // A parse from 120 that stops at 150 counts 30 bytes, whether or not it gave an object.
    const std::uint64_t extent =
        std::min<std::uint64_t>(parser.input.position, data.size()) - *position;
    read += extent;
    Parsed& kept = parsed_at[*position];
    kept.extent = extent;
    if (object) {
      // The copy has to be taken before the next line moves the object away.
      kept.object = *object;
      contents.objects.insert_or_assign(number, std::move(*object));
    }
  }
  return contents;
}

// Reads an object stream into the cache once. While it is being read its entry
// exists and is empty.
void fill_object_stream_cache(const PdfFile& file, std::uint32_t container,
                              std::vector<std::uint32_t>* numbers) {
  // The entry and the loading mark go in before the read, because the read can ask for members of
  // this same container; load_compressed then sees the mark and gives up instead of starting the
  // read again. An entry that already exists keeps its old objects until the new ones replace them
  // below.
  file_state(file).object_stream_cache.try_emplace(container);
  file_state(file).object_streams_loading.insert(container);
  ObjectStreamContents contents = parse_object_stream(file, container);
  file_state(file).object_streams_loading.erase(container);
  // Looked up anew, since nested loads may have added other containers meanwhile. A stream that
  // failed leaves an empty map, so load_compressed does not read it again.
  file_state(file).object_stream_cache[container] = std::move(contents.objects);
  if (numbers != nullptr) *numbers = std::move(contents.numbers);
}

// The object `number` from its object stream. `cacheable` becomes false when the
// stream is still being read: the object is asked for from inside that read (for
// example as the stream's own Length) and must be found later.
Object load_compressed(const PdfFile& file, std::uint32_t number, std::uint32_t container,
                       bool& cacheable) {
  if (!file_state(file).object_stream_cache.contains(container)) {
    fill_object_stream_cache(file, container, nullptr);
  } else if (file_state(file).object_streams_loading.contains(container)) {
    cacheable = false;
    return {};
  }
  // The entry exists on both ways here, so at() cannot throw.
  const auto& objects = file_state(file).object_stream_cache.at(container);
  auto found = objects.find(number);
  return found == objects.end() ? Object() : found->second;
}

// The entry for `number`, from the cross-reference map or from the scan.
std::optional<XrefEntry> entry_for(const PdfFile& file, std::uint32_t number) {
  if (auto found = file_state(file).xref.find(number); found != file_state(file).xref.end())
    return found->second;
  scan_object_headers(file);
  auto scanned = file_state(file).repair_map.find(number);
  if (scanned == file_state(file).repair_map.end()) return std::nullopt;
  const XrefEntry entry = XrefEntry::in_use(scanned->second.offset, 0);
  // Recorded so that the next lookup finds the number in the map without asking the scan. The
  // caller gets a copy, which stays as it is when load_in_use rewrites the map's entry.
  file_state(file).xref[number] = entry;
  return entry;
}

// The resolved object is a temporary that is gone after the return, so `test` must hand back a
// copy and never a pointer into it.
template <class Test> auto resolve_then(const PdfFile& file, const Object& object, Test test) {
  return test(resolve(file, object));
}

} // namespace

// Reads the stream afresh on each call, because the cache keeps the objects but not the header's
// order, and renews the cached objects on the way. Empty while that container is being read.
std::vector<std::uint32_t> object_stream_members(const PdfFile& file, std::uint32_t container) {
  std::vector<std::uint32_t> numbers;
  if (file_state(file).object_streams_loading.contains(container)) return numbers;
  fill_object_stream_cache(file, container, &numbers);
  return numbers;
}

Object load_object(const PdfFile& file, std::uint32_t number) {
  if (auto cached = file_state(file).object_cache.find(number);
      cached != file_state(file).object_cache.end()) {
    return cached->second;
  }
  // A number already under way means a cycle. With 32 loads open, the next one is refused. Neither
  // answer is cached, so the same object can still load later from a shallower place.
  if (file_state(file).loading.contains(number) || file_state(file).load_depth >= kMaxLoadDepth)
    return {};
  const std::optional<XrefEntry> entry = entry_for(file, number);
  if (!entry) return {};

  Object result;
  bool cacheable = true;
  {
    LoadScope scope(file, number);
    switch (entry->kind) {
    // `result` stays Null and is cached as such.
    case XrefKind::Free: break;
    case XrefKind::InUse: result = load_in_use(file, number, *entry); break;
    case XrefKind::Compressed:
      result = load_compressed(file, number, entry->stream_number, cacheable);
      break;
    }
  }
  // Failed loads are cached as Null too; only an object asked for from inside the reading of its
  // own object stream is left to be tried again.
  if (cacheable) file_state(file).object_cache.insert_or_assign(number, result);
  return result;
}

Result<Bytes> decode_stream_data(const PdfFile& file, const Stream& stream, std::size_t limit) {
  return decode_stream_data(
      stream, [&file](const Object& object) { return resolve(file, object); }, limit);
}

// Follows one reference only: when the object reached is itself a reference, there is no length.
std::optional<std::int64_t> resolve_length(const PdfFile& file, ObjectRef ref) {
  auto number = load_object(file, ref.number).as_number();
  if (!number) return std::nullopt;
  return saturating_cast<std::int64_t>(*number);
}

// A direct object comes back as a copy without any load. An object that is a reference to itself
// is fetched 64 times, from the cache after the first, and comes back still a reference, which the
// typed lookups turn into nothing.
Object resolve(const PdfFile& file, const Object& object) {
  Object current = object;
  for (int loads = 0; loads < kMaxReferenceLoads; ++loads) {
    auto ref = current.as_ref();
    if (!ref) break;
    current = load_object(file, ref->number);
  }
  return current;
}

std::optional<std::string> resolve_name(const PdfFile& file, const Object& object) {
  return resolve_then(file, object, [](const Object& value) -> std::optional<std::string> {
    if (const std::string* name = value.as_name()) return *name;
    return std::nullopt;
  });
}

std::optional<double> resolve_number(const PdfFile& file, const Object& object) {
  // Answers direct numbers without the copy that resolve makes.
  if (auto direct = object.as_number()) return direct;
  return resolve(file, object).as_number();
}

// At most the first `count` elements are read, and one that is no number fails the whole array.
// With `count` 4, an array of 6 gives 4 values whatever the last two are, and an array of 3 gives
// 3, so callers have to check the size.
std::optional<std::vector<double>> number_array(const PdfFile& file, const Array& array,
                                                std::size_t count) {
  std::vector<double> out;
  const std::size_t n = std::min(count, array.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<double> value = resolve_number(file, array.at(i));
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

std::optional<Array> resolve_array(const PdfFile& file, const Object& object) {
  return resolve_then(file, object, [](const Object& value) -> std::optional<Array> {
    if (const Array* array = value.as_array()) return *array;
    return std::nullopt;
  });
}

std::optional<Dictionary> resolve_dict(const PdfFile& file, const Object& object) {
  return resolve_then(file, object, [](const Object& value) -> std::optional<Dictionary> {
    if (const Dictionary* dict = value.as_dict()) return *dict;
    return std::nullopt;
  });
}

std::optional<Stream> resolve_stream(const PdfFile& file, const Object& object) {
  return resolve_then(file, object, [](const Object& value) -> std::optional<Stream> {
    if (const Stream* stream = value.as_stream()) return *stream;
    return std::nullopt;
  });
}

// An absent key and a value of the wrong type both give nothing, here and in the optional lookups
// below.
std::optional<double> dict_get_number(const PdfFile& file, const Dictionary& dict,
                                      std::string_view key) {
  const Object* value = dict.get(key);
  return value ? resolve_number(file, *value) : std::nullopt;
}

std::optional<std::int32_t> dict_get_int(const PdfFile& file, const Dictionary& dict,
                                         std::string_view key) {
  auto number = dict_get_number(file, dict, key);
  if (!number) return std::nullopt;
  // Values out of range stick to the limits: 3000000000 gives 2147483647.
  return saturating_cast<std::int32_t>(*number);
}

std::optional<std::string> dict_get_name(const PdfFile& file, const Dictionary& dict,
                                         std::string_view key) {
  const Object* value = dict.get(key);
  return value ? resolve_name(file, *value) : std::nullopt;
}

std::string dict_get_text(const PdfFile& file, const Dictionary& dict, std::string_view key) {
  const Object* value = dict.get(key);
  if (value == nullptr) return {};
  // Held in a local because as_string returns a pointer into it.
  const Object resolved = resolve(file, *value);
  const Bytes* bytes = resolved.as_string();
  // A missing or non-string value gives the same empty text as an empty string.
  return bytes ? decode_text_string(*bytes) : std::string();
}

std::optional<Array> dict_get_array(const PdfFile& file, const Dictionary& dict,
                                    std::string_view key) {
  const Object* value = dict.get(key);
  return value ? resolve_array(file, *value) : std::nullopt;
}

std::optional<Dictionary> dict_get_dict(const PdfFile& file, const Dictionary& dict,
                                        std::string_view key) {
  const Object* value = dict.get(key);
  return value ? resolve_dict(file, *value) : std::nullopt;
}

// PDF streams are indirect objects, so the entry is normally a reference and this loads it. The
// content still has to go through decode_stream_data.
std::optional<Stream> dict_get_stream(const PdfFile& file, const Dictionary& dict,
                                      std::string_view key) {
  const Object* value = dict.get(key);
  return value ? resolve_stream(file, *value) : std::nullopt;
}

} // namespace tolvex
