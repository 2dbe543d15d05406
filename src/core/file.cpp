// Opening a PDF file: the header, the cross-reference data from the last
// "startxref" (classic tables, cross-reference streams, hybrid files and Prev
// chains), the security set-up, the catalog test, and the rebuild of the
// cross-reference map by scanning when any of that fails.
#include "core/file.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/numeric.h"
#include "core/file_state.h"
#include "core/filters.h"
#include "core/lexer.h"
#include "core/limits.h"
#include "core/parser.h"

namespace tolvex {

namespace {

std::string_view text_of(const Bytes& data) { return as_chars(data); }

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// ---- Header ---------------------------------------------------------------------

void sniff_header(PdfFile& file) {
  const std::string_view data = text_of(file_state(file).data);
  if (data.size() <= 4) return;
  const std::string_view window = data.substr(0, std::min<std::size_t>(data.size(), 1024));
  if (std::size_t start = window.find("%PDF-"); start != std::string_view::npos) {
    std::size_t end = start + 5;
    while (end < window.size() &&
           (is_digit(static_cast<std::uint8_t>(window[end])) || window[end] == '.')) {
      ++end;
    }
    file_state(file).version = std::string(window.substr(start + 5, end - start - 5));
  }
  file_state(file).linearized = window.find("/Linearized") != std::string_view::npos;
}

// ---- Cross-reference sections ---------------------------------------------------

std::uint64_t clamp_to_u64(double value) {
  if (!(value > 0)) return 0;
  return saturating_cast<std::uint64_t>(value);
}

// The first definition of a number wins: sections are read newest first.
void add_entry(PdfFile& file, std::uint32_t number, const XrefEntry& entry) {
  file_state(file).xref.try_emplace(number, entry);
}

// Merges trailers into the file's trailer, keys already there winning. The keys
// are hashed and kept from one trailer to the next, and the trailer is written
// once at the end, so that many trailers with many keys cost linear time.
class TrailerMerge {
public:
  explicit TrailerMerge(PdfFile& file) : file_(file), entries_(file_state(file).trailer.entries()) {
    for (const DictEntry& entry : entries_)
      keys_.insert(entry.key);
  }
  TrailerMerge(const TrailerMerge&) = delete;
  TrailerMerge& operator=(const TrailerMerge&) = delete;

  void add(const Dictionary& dict) {
    for (const DictEntry& entry : dict) {
      if (keys_.insert(entry.key).second) entries_.push_back(entry);
    }
  }
  // Writes the merged trailer into the file.
  void finish() {
    PdfFileState& state = file_state(file_);
    state.trailer_entries_written += entries_.size();
    state.trailer = Dictionary(std::move(entries_));
  }

private:
  PdfFile& file_;
  std::vector<DictEntry> entries_;
  std::unordered_set<std::string> keys_;
};

enum class SectionKind : std::uint8_t { Any, Stream };

struct PendingSection {
  std::int64_t offset;
  SectionKind kind;
};

// Sections still to read. A section pushes its Prev before its XRefStm, so the
// hybrid stream (and whatever it leads to) is read before the older sections,
// as a recursive walk would; the walk itself never recurses.
class XrefWalk {
public:
  explicit XrefWalk(PdfFile& file) : file_(file), trailer_(file) {}

  // A cross-reference stream on the way could not be decoded: the entries it
  // holds are lost, and what the others give may lead to a catalog but not to
  // every page, so the file is to be rebuilt by scanning.
  bool met_undecodable_stream() const { return undecodable_stream_; }

  void run(std::int64_t offset) {
    pending_.push_back({offset, SectionKind::Any});
    while (!pending_.empty()) {
      const PendingSection section = pending_.back();
      pending_.pop_back();
      if (section.kind == SectionKind::Any) {
        read_xref_at(section.offset);
      } else {
        read_xref_stream(section.offset);
      }
    }
    trailer_.finish();
  }

private:
  bool in_file(std::int64_t offset) const {
    return offset >= 0 && static_cast<std::uint64_t>(offset) < file_state(file_).data.size();
  }

  void follow(const Dictionary& dict, std::string_view key, SectionKind kind) {
    if (auto offset = dict_get_number(file_, dict, key)) {
      pending_.push_back({saturating_cast<std::int64_t>(*offset), kind});
    }
  }

  // A classic table, or a hand-over to a cross-reference stream at the offset.
  void read_xref_at(std::int64_t offset) {
    if (!in_file(offset)) return;
    FileParse parse(file_, static_cast<std::uint64_t>(offset));
    Parser& parser = parse.parser;
    if (!parser.read_token().is_keyword("xref")) {
      read_xref_stream(offset);
      return;
    }
    if (!visited_.insert(offset).second) return;
    read_subsections(parser);
    if (!parser.expect_keyword("trailer")) return;
    auto trailer = parser.parse_object();
    if (!trailer || trailer->as_dict() == nullptr) return;
    const Dictionary dict = *trailer->as_dict();
    trailer_.add(dict);
    follow(dict, "Prev", SectionKind::Any);
    follow(dict, "XRefStm", SectionKind::Stream);
  }

  // Entries up to the keyword "trailer" (which is left to be read), or up to the
  // first thing that is not an entry.
  void read_subsections(Parser& parser) {
    for (;;) {
      Token start = parser.read_token();
      if (start.is_keyword("trailer")) {
        parser.push_back_token(std::move(start));
        return;
      }
      if (start.kind != TokenKind::Number) return;
      Token count = parser.read_token();
      if (count.is_keyword("trailer")) {
        parser.push_back_token(std::move(count));
        return;
      }
      if (count.kind != TokenKind::Number) return;
      const std::uint32_t first = saturating_cast<std::uint32_t>(start.number);
      const std::int64_t entries = saturating_cast<std::int64_t>(count.number);
      for (std::int64_t k = 0; k < entries; ++k) {
        Token fields[3];
        for (Token& field : fields) {
          field = parser.read_token();
          // A subsection that announces more entries than it holds ends at the
          // trailer, which is still read.
          if (field.is_keyword("trailer")) {
            parser.push_back_token(std::move(field));
            return;
          }
        }
        if (fields[0].kind != TokenKind::Number || fields[1].kind != TokenKind::Number ||
            fields[2].kind != TokenKind::Keyword) {
          return;
        }
        const auto number = static_cast<std::uint32_t>(first + static_cast<std::uint64_t>(k));
        if (fields[2].is_keyword("n")) {
          const auto entry_offset = saturating_cast<std::int64_t>(fields[0].number);
          add_entry(file_, number,
                    XrefEntry::in_use(entry_offset < 0 ? std::numeric_limits<std::uint64_t>::max()
                                                       : static_cast<std::uint64_t>(entry_offset),
                                      saturating_cast<std::int32_t>(fields[1].number)));
        } else {
          add_entry(file_, number, XrefEntry::free());
        }
      }
    }
  }

  void read_xref_stream(std::int64_t offset) {
    if (!in_file(offset) || !visited_.insert(offset).second) return;
    FileParse parse(file_, static_cast<std::uint64_t>(offset));
    Parser& parser = parse.parser;
    parser.length_resolver = [this](ObjectRef ref) { return resolve_length(file_, ref); };
    auto parsed = parser.parse_indirect_object(static_cast<std::uint64_t>(offset));
    if (!parsed || parsed->object.as_stream() == nullptr) return;
    const Stream stream = *parsed->object.as_stream();
    const Dictionary& dict = stream.dictionary;
    if (const Object* type = dict.get("Type");
        type == nullptr || !resolve(file_, *type).is_name("XRef")) {
      return;
    }
    // A stream whose rows cannot be read (no usable W, undecodable data) is no
    // section at all: its keys are not merged and its Prev is not followed.
    if (!read_stream_entries(stream)) return;
    trailer_.add(dict);
    follow(dict, "Prev", SectionKind::Any);
  }

  // Whether the stream's data are past decoding: a filter fails or is not one
  // decode_stream_data runs, or a row has an entry type no writer uses, the
  // sign of data decoded wrongly (garbled ASCII85, say).
  bool undecodable(const Stream& stream) const {
    const ObjectResolver resolver = [this](const Object& value) { return resolve(file_, value); };
    const std::vector<std::string> filters = filter_list(stream.dictionary, resolver);
    return !std::all_of(filters.begin(), filters.end(),
                        [](const std::string& name) { return is_decoded_filter(name); });
  }

  // False when the stream has no rows to read; rows that stop short of what the
  // subsections announce still count.
  bool read_stream_entries(const Stream& stream) {
    const Dictionary& dict = stream.dictionary;
    auto widths_array = dict_get_array(file_, dict, "W");
    if (!widths_array || widths_array->size() < 3) return false;
    std::uint64_t widths[3];
    for (std::size_t i = 0; i < 3; ++i) {
      auto width = resolve_number(file_, widths_array->at(i));
      widths[i] = width ? clamp_to_u64(*width) : 0;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    auto index = dict_get_array(file_, dict, "Index");
    if (!index) {
      auto size = dict_get_number(file_, dict, "Size");
      const std::int64_t count = size ? saturating_cast<std::int64_t>(*size) : 0;
      ranges.emplace_back(0, count < 1 ? 0 : static_cast<std::uint32_t>(count));
    } else {
      auto element = [&](std::size_t i) {
        auto value = resolve_number(file_, index->at(i));
        return value ? saturating_cast<std::uint32_t>(*value) : 0;
      };
      for (std::size_t i = 0; i + 1 < index->size(); i += 2) {
        ranges.emplace_back(element(i), element(i + 1));
      }
    }

    auto decoded = decode_stream_data(file_, stream);
    if (!decoded || undecodable(stream)) {
      undecodable_stream_ = true;
      return false;
    }
    const Bytes& rows = *decoded;
    // A width beyond the data can never fit a row, so capping keeps the sum exact
    // where it matters and free of overflow.
    const std::uint64_t cap = rows.size() + 1;
    const std::uint64_t row_width =
        std::min(widths[0], cap) + std::min(widths[1], cap) + std::min(widths[2], cap);
    if (row_width == 0) return false;

    std::size_t position = 0;
    for (const auto& [first, count] : ranges) {
      for (std::uint32_t j = 0; j < count; ++j) {
        if (rows.size() - position < row_width) return true;
        std::uint64_t fields[3];
        for (std::size_t f = 0; f < 3; ++f) {
          if (widths[f] == 0) {
            fields[f] = f == 0 ? 1 : 0;
            continue;
          }
          fields[f] = read_be(rows, position, widths[f]);
          position += widths[f];
        }
        const std::uint32_t number = first + j;
        if (fields[0] > 2) undecodable_stream_ = true;
        if (fields[0] == 1) {
          add_entry(file_, number,
                    XrefEntry::in_use(fields[1], static_cast<std::int32_t>(std::min<std::uint64_t>(
                                                     fields[2], INT32_MAX))));
        } else if (fields[0] == 2) {
          add_entry(
              file_, number,
              XrefEntry::compressed(
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(fields[1], UINT32_MAX)),
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(fields[2], UINT32_MAX))));
        } else {
          add_entry(file_, number, XrefEntry::free());
        }
      }
    }
    return true;
  }

  PdfFile& file_;
  TrailerMerge trailer_;
  std::vector<PendingSection> pending_;
  std::unordered_set<std::int64_t> visited_;
  bool undecodable_stream_ = false;
};

Result<void> load_xref(PdfFile& file) {
  const std::string_view data = text_of(file_state(file).data);
  if (data.size() < 9) return fail(Error::parse("startxref not found."));
  const std::size_t keyword = data.rfind("startxref");
  if (keyword == std::string_view::npos) return fail(Error::parse("startxref not found."));
  Lexer lexer(file_state(file).data, keyword + 9);
  const Token offset = lexer.next_token();
  if (offset.kind != TokenKind::Number) return fail(Error::parse("startxref has no offset."));
  XrefWalk walk(file);
  walk.run(saturating_cast<std::int64_t>(offset.number));
  if (walk.met_undecodable_stream()) {
    return fail(Error::parse("A cross-reference stream could not be decoded."));
  }
  return {};
}

// ---- Catalog ----------------------------------------------------------------------

bool is_type(const PdfFile& file, const Dictionary& dict, std::string_view type) {
  const Object* value = dict.get("Type");
  return value != nullptr && resolve(file, *value).is_name(type);
}

bool catalog_is_valid(const PdfFile& file) {
  const Object* root = file_state(file).trailer.get("Root");
  if (root == nullptr) return false;
  auto catalog = resolve_dict(file, *root);
  if (!catalog || catalog->empty()) return false;
  return is_type(file, *catalog, "Catalog") || catalog->contains("Pages");
}

// ---- Repair -----------------------------------------------------------------------

// A trailer found in a damaged file: a cross-reference stream's dictionary or the
// dictionary after a "trailer" keyword, with the position it was found at.
struct FoundTrailer {
  std::uint64_t position;
  Dictionary dict;
};

// The dictionaries after every "trailer" keyword of the file (one backward pass).
void find_classic_trailers(const PdfFile& file, std::vector<FoundTrailer>& found) {
  const std::string_view data = text_of(file_state(file).data);
  std::size_t end = data.size();
  std::size_t later = data.size(); // the keyword found before this one, or the end
  while (end >= 7) {
    const std::size_t keyword = data.rfind("trailer", end - 7);
    if (keyword == std::string_view::npos) break;
    FileParse parse(file, keyword + 7, later);
    later = keyword;
    auto dict = parse.parser.parse_object();
    if (dict && dict->as_dict() != nullptr) found.push_back({keyword, *dict->as_dict()});
    if (keyword == 0) break;
    end = keyword + 6; // the next search ends before this keyword
  }
}

// An object stream met while rebuilding: its number and where its header is.
struct FoundObjectStream {
  std::uint64_t position;
  std::uint32_t number;
};

// First half of the repair: the map from the scan, and the trailer from every
// cross-reference stream and "trailer" dictionary of the file, the newest (last
// in the file) winning for each key. This keeps Info, Encrypt and ID even when
// the catalog has to be searched for. Returns the object streams to index once
// decryption is set up.
std::vector<FoundObjectStream> rebuild_xref(PdfFile& file) {
  scan_object_headers(file);
  std::vector<std::uint32_t> numbers;
  numbers.reserve(file_state(file).repair_map.size());
  for (const auto& [number, header] : file_state(file).repair_map) {
    file_state(file).xref[number] = XrefEntry::in_use(header.offset, header.generation);
    numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());

  std::vector<FoundTrailer> trailers;
  std::vector<FoundObjectStream> object_streams;
  for (std::uint32_t number : numbers) {
    const Object object = load_object(file, number);
    const std::uint64_t position = file_state(file).repair_map.at(number).offset;
    if (const Stream* stream = object.as_stream()) {
      if (is_type(file, stream->dictionary, "XRef")) {
        trailers.push_back({position, stream->dictionary});
      } else if (is_type(file, stream->dictionary, "ObjStm")) {
        object_streams.push_back({position, number});
      }
    } else if (const Dictionary* dict = object.as_dict(); dict && is_type(file, *dict, "XRef")) {
      trailers.push_back({position, *dict});
    }
  }
  find_classic_trailers(file, trailers);
  std::stable_sort(
      trailers.begin(), trailers.end(),
      [](const FoundTrailer& a, const FoundTrailer& b) { return a.position > b.position; });
  TrailerMerge merge(file);
  for (const FoundTrailer& trailer : trailers)
    merge.add(trailer.dict);
  merge.finish();
  return object_streams;
}

// Second half: the objects of every object stream the scan found get compressed
// entries, unless a header later in the file defines the same number (an
// incremental update); then the catalog is searched for when the trailer's Root
// does not lead to one.
void finish_rebuild(PdfFile& file, std::vector<FoundObjectStream> object_streams) {
  std::stable_sort(object_streams.begin(), object_streams.end(),
                   [](const FoundObjectStream& a, const FoundObjectStream& b) {
                     return a.position < b.position;
                   });
  std::unordered_map<std::uint32_t, std::uint64_t> defined_at;
  for (const auto& [number, header] : file_state(file).repair_map)
    defined_at[number] = header.offset;
  for (const FoundObjectStream& container : object_streams) {
    const std::vector<std::uint32_t> members = object_stream_members(file, container.number);
    for (std::size_t index = 0; index < members.size(); ++index) {
      const std::uint32_t number = members[index];
      if (number == container.number) continue;
      auto defined = defined_at.find(number);
      if (defined != defined_at.end() && defined->second > container.position) continue;
      defined_at[number] = container.position;
      file_state(file).xref[number] =
          XrefEntry::compressed(container.number, static_cast<std::uint32_t>(index));
      file_state(file).object_cache.erase(number);
    }
  }
  if (catalog_is_valid(file)) return;

  std::vector<std::uint32_t> numbers;
  numbers.reserve(file_state(file).xref.size());
  for (const auto& [number, entry] : file_state(file).xref)
    numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end());
  for (std::uint32_t number : numbers) {
    const Object object = load_object(file, number);
    const Dictionary* dict = object.as_dict();
    if (dict != nullptr && is_type(file, *dict, "Catalog")) {
      file_state(file).trailer.set("Root", Object::reference(number, 0));
      return;
    }
  }
}

} // namespace

// ---- Scan -------------------------------------------------------------------------

void scan_object_headers(const PdfFile& file) {
  if (file_state(file).scanned) return;
  file_state(file).scanned = true;
  const Bytes& data = file_state(file).data;
  if (data.size() <= 3) return;
  const std::string_view text = text_of(data);
  auto is_space = [&](std::size_t i) { return is_pdf_white_space(data[i]); };
  auto digit_at = [&](std::size_t i) { return is_digit(data[i]); };

  for (std::size_t i = text.find("obj", 1); i != std::string_view::npos && i + 3 < data.size();
       i = text.find("obj", i + 1)) {
    if (!is_pdf_white_space(data[i + 3]) && !is_pdf_delimiter(data[i + 3])) continue;
    if (!is_pdf_regular(data[i - 1])) file_state(file).obj_keywords.push_back(i);
    std::size_t pos = i;
    while (pos > 0 && is_space(pos - 1))
      --pos;
    const std::size_t generation_end = pos;
    while (pos > 0 && digit_at(pos - 1))
      --pos;
    if (pos == generation_end || pos == 0) continue;
    const std::size_t generation_start = pos;
    while (pos > 0 && is_space(pos - 1))
      --pos;
    if (pos == generation_start) continue;
    const std::size_t number_end = pos;
    while (pos > 0 && digit_at(pos - 1))
      --pos;
    if (pos == number_end) continue;

    std::uint64_t number = 0;
    bool overflow = false;
    for (std::size_t d = pos; d < number_end && !overflow; ++d) {
      number = number * 10 + (data[d] - '0');
      overflow = number > std::numeric_limits<std::uint32_t>::max();
    }
    std::uint64_t generation = 0;
    for (std::size_t d = generation_start; d < generation_end && !overflow; ++d) {
      generation = generation * 10 + (data[d] - '0');
      overflow = generation > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    }
    if (overflow) continue;
    // The last header of a number wins: incremental updates come later in the file.
    file_state(file).repair_map[static_cast<std::uint32_t>(number)] = {
        pos, static_cast<std::int32_t>(generation)};
  }
}

// ---- Parses of the data --------------------------------------------------------------

namespace {

// Whether the bytes from `offset` up to an "obj" keyword at `keyword` can be the
// numbers of its header.
bool is_header_before(ByteView data, std::uint64_t offset, std::uint64_t keyword) {
  if (keyword - offset > 64) return false;
  for (std::uint64_t at = offset; at < keyword; ++at) {
    const std::uint8_t byte = data[at];
    if (!is_digit(byte) && !is_pdf_white_space(byte) && byte != '+' && byte != '-' && byte != '.') {
      return false;
    }
  }
  return true;
}

// The whole data while the file's parses have read within their allowance;
// after that the bytes before `stop` and before the first "obj" keyword after
// the header that starts at `offset`, if one does.
ByteView parse_window(const PdfFile& file, std::uint64_t offset, std::uint64_t stop) {
  const ByteView all(file_state(file).data);
  if (!parse_reading_spent(file_state(file).parsed_bytes, all.size())) return all;
  scan_object_headers(file);
  const std::vector<std::uint64_t>& keywords = file_state(file).obj_keywords;
  auto next = std::upper_bound(keywords.begin(), keywords.end(), offset);
  if (next != keywords.end() && is_header_before(all, offset, *next)) ++next;
  std::uint64_t end = std::min<std::uint64_t>(stop, all.size());
  if (next != keywords.end()) end = std::min(end, *next);
  return all.first(std::max(end, std::min<std::uint64_t>(offset, all.size())));
}

} // namespace

FileParse::FileParse(const PdfFile& file, std::uint64_t offset, std::uint64_t stop)
    : parser(parse_window(file, offset, stop), offset), file_(file), start_(offset) {}

FileParse::~FileParse() {
  const std::uint64_t end =
      std::min<std::uint64_t>(parser.input.position, file_state(file_).data.size());
  if (end <= start_) return;
  const std::uint64_t read = end - start_;
  file_state(file_).parsed_bytes = read > UINT64_MAX - file_state(file_).parsed_bytes
                                       ? UINT64_MAX
                                       : file_state(file_).parsed_bytes + read;
}

// ---- Loading ----------------------------------------------------------------------

Result<PdfFile> PdfFile::load(const std::string& path, std::optional<std::string_view> password) {
  std::error_code status_error;
  if (!std::filesystem::exists(path, status_error) || status_error) {
    return fail(Error::io("PDF file not found: " + path));
  }
  auto data = read_regular_file(path, kMaxPdfFileSize);
  if (!data) return fail(Error::io(std::move(data.error())));
  return from_bytes(path, std::move(*data), password);
}

PdfFile::PdfFile() : state_(std::make_unique<PdfFileState>()) {}
PdfFile::~PdfFile() = default;
PdfFile::PdfFile(PdfFile&&) noexcept = default;
PdfFile& PdfFile::operator=(PdfFile&&) noexcept = default;

const std::string& PdfFile::path() const { return state_->path; }
const Bytes& PdfFile::data() const { return state_->data; }
const std::string& PdfFile::version() const { return state_->version; }
bool PdfFile::linearized() const { return state_->linearized; }
const Dictionary& PdfFile::trailer() const { return state_->trailer; }
bool PdfFile::encrypted() const { return state_->encrypted; }
bool PdfFile::scanned() const { return state_->scanned; }

std::vector<std::uint32_t> PdfFile::object_numbers() const {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(state_->xref.size());
  for (const auto& [number, entry] : state_->xref)
    numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

PdfFileState& file_state(const PdfFile& file) { return *file.state_; }

Result<PdfFile> PdfFile::from_bytes(std::string path, Bytes data,
                                    std::optional<std::string_view> password) {
  PdfFile file;
  PdfFileState& state = *file.state_;
  state.path = std::move(path);
  state.data = std::move(data);
  sniff_header(file);
  const ByteView password_bytes = as_bytes(password.value_or(std::string_view()));

  if (load_xref(file)) {
    if (auto security = setup_security(file, password_bytes); !security) {
      return fail(security.error());
    }
    if (catalog_is_valid(file)) return file;
  }

  // Repair. The scan of a first attempt (if any) is kept: it covers the whole file.
  state.xref.clear();
  state.object_cache.clear();
  state.object_stream_cache.clear();
  state.trailer = Dictionary();
  state.decryptor.reset();
  state.encrypted = false;
  std::vector<FoundObjectStream> object_streams = rebuild_xref(file);
  // The rebuild loaded objects without decryption; they must not be served later.
  state.object_cache.clear();
  state.object_stream_cache.clear();
  if (auto security = setup_security(file, password_bytes); !security) {
    return fail(security.error());
  }
  finish_rebuild(file, std::move(object_streams));
  if (catalog_is_valid(file)) return file;
  return fail(Error::parse("Could not locate the document catalog in " + state.path + "."));
}

} // namespace tolvex
