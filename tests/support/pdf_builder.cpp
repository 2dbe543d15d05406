/*
 * Assembles PDF files as raw bytes for tests, tracking where each object lands so that
 * cross-reference data can be generated, or deliberately falsified. Objects append to one buffer
 * and record an entry both in a full history and in the list for the open section. Writing a table
 * or cross-reference stream turns that list into rows, empties it and shifts the section offsets
 * along, which is why the trailer and startxref must follow it. Edits go back over the recorded
 * positions so that later lookups and sections match the changed buffer. Small helpers at the end
 * put the result into a temporary folder.
 */
#include "pdf_builder.h"

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace tolvex::test {

namespace {

void append(Bytes& out, std::string_view text) {
  ByteView view = as_bytes(text);
  out.insert(out.end(), view.begin(), view.end());
}

// The longest 64-bit value takes 20 characters, so 24 are enough. to_chars writes no terminating
// zero, hence the string is built up to result.ptr.
std::string decimal(std::int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// With both a signed and an unsigned overload, a 16-bit or 32-bit unsigned argument would be
// ambiguous, so callers name the 64-bit type explicitly, as in std::uint64_t{number}.
std::string decimal(std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// Left-padded with zeros to `width`; a negative value keeps its sign in front.
std::string padded(std::int64_t value, std::size_t width) {
  std::string digits = decimal(value < 0 ? -value : value);
  // The sign uses up one column: -3 at width 10 gets nine digits and becomes "-000000003". A
  // number longer than the width is written whole, not cut.
  std::size_t room = value < 0 ? width - 1 : width;
  if (digits.size() < room) digits.insert(0, room - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Writes exactly `width` bytes, highest first: 300 at width 4 gives 00 00 01 2C. Bytes from the
// ninth upwards are written as zero, because shifting a 64-bit value by 64 or more bits is
// undefined.
void put_big_endian(Bytes& out, std::uint64_t value, int width) {
  for (int k = width - 1; k >= 0; --k) {
    out.push_back(static_cast<std::uint8_t>(k >= 8 ? 0 : (value >> (8 * k)) & 0xFF));
  }
}

// Width 2 accepts up to 65535, and width 0 accepts only zero. Widths of 8 and more return early,
// since the shift would otherwise reach 64 bits.
bool fits(std::uint64_t value, int width) { return width >= 8 || value < (1ULL << (8 * width)); }

} // namespace

Bytes deflate(ByteView data, int level) {
  // compressBound gives the worst-case size, so the output cannot run out of room; compress2 then
  // sets `size` to the length really used and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::logic_error("deflate failed");
  }
  out.resize(size);
  return out;
}

// The four bytes above 127 in the comment line mark the file as binary, as the PDF standard
// recommends. With the default header the first object starts at offset 15: 8 bytes of header, 2
// for the line break and percent sign, 4 high bytes and a line break.
PdfBuilder::PdfBuilder(std::string_view header) {
  if (header.empty()) return;
  raw(header);
  raw("\n%\xE2\xE3\xCF\xD3\n");
}

PdfBuilder& PdfBuilder::raw(std::string_view text) {
  append(data_, text);
  return *this;
}

PdfBuilder& PdfBuilder::raw(ByteView bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The history keeps each definition, so older versions still count towards /Size, while the
// section list holds one row per number. Matching ignores generation and kind, so free(4) after
// object(4, ...) replaces the in-use row of that section.
void PdfBuilder::add_entry(const Entry& entry) {
  all_.push_back(entry);
  // A number written twice in one section is listed with its latest definition.
  auto same = [&](const Entry& e) { return e.number == entry.number; };
  section_.erase(std::remove_if(section_.begin(), section_.end(), same), section_.end());
  section_.push_back(entry);
}

PdfBuilder& PdfBuilder::object(std::uint32_t number, std::string_view body,
                               std::uint16_t generation) {
  // Must come before the first raw() call: data_.size() is the header's offset only while nothing
  // of the object has been written.
  add_entry({number, generation, Kind::InUse, data_.size(), 0, 0});
  raw(decimal(std::uint64_t{number}) + " " + decimal(std::uint64_t{generation}) + " obj\n");
  raw(body);
  raw("\nendobj\n");
  return *this;
}

PdfBuilder& PdfBuilder::stream(std::uint32_t number, std::string_view entries, ByteView data,
                               const StreamOptions& options, std::uint16_t generation) {
  Bytes packed;
  if (options.flate) packed = deflate(data);
  // Views either `packed` or the caller's data without copying. /Length below counts these stored
  // bytes, so for compressed data it is the compressed size.
  ByteView stored = options.flate ? ByteView(packed) : data;

  std::string dict = "<<";
  if (!entries.empty()) dict += " " + std::string(entries);
  if (options.flate) dict += " /Filter /FlateDecode";
  // Three cases: no option writes the true length, a non-empty text is copied as it is, and an
  // empty text leaves the key out.
  if (!options.length) {
    dict += " /Length " + decimal(std::uint64_t{stored.size()});
  } else if (!options.length->empty()) {
    dict += " /Length " + *options.length;
  }
  dict += " >>";

  add_entry({number, generation, Kind::InUse, data_.size(), 0, 0});
  raw(decimal(std::uint64_t{number}) + " " + decimal(std::uint64_t{generation}) + " obj\n");
  raw(dict);
  raw("\nstream\n");
  raw(stored);
  raw("\nendstream\nendobj\n");
  return *this;
}

PdfBuilder& PdfBuilder::object_stream(std::uint32_t number,
                                      const std::vector<PackedObject>& objects,
                                      const ObjectStreamOptions& options) {
  // The header holds pairs of object number and offset, the offsets counted from the start of the
  // bodies. For {5, "<< /A 1 >>"} and {6, "(text)"} it is "5 0 6 11 " and a line break: the first
  // body takes 10 bytes plus its line break, and /First is 10.
  std::string header;
  std::string bodies;
  for (const PackedObject& packed : objects) {
    header +=
        decimal(std::uint64_t{packed.number}) + " " + decimal(std::uint64_t{bodies.size()}) + " ";
    bodies += packed.body;
    bodies += "\n";
  }
  header += "\n";
  std::string entries = "/Type /ObjStm /N " + decimal(std::uint64_t{objects.size()}) + " /First " +
                        decimal(std::uint64_t{header.size()});
  if (!options.extra.empty()) entries += " " + options.extra;
  // Taken before stream() appends, so it is the container's own header position; the packed
  // objects report it as their offset.
  std::uint64_t container = data_.size();
  stream(number, entries, header + bodies, {.flate = options.flate});
  for (std::uint32_t k = 0; k < objects.size(); ++k) {
    add_entry({objects[k].number, 0, Kind::Compressed, container, number, k});
  }
  return *this;
}

// Takes object numbers 1 to 4, so additional objects should start at 5 unless they are meant to
// redefine one of these.
PdfBuilder& PdfBuilder::one_page(std::string_view content, std::string_view page_entries) {
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R";
  if (!page_entries.empty()) page += " " + std::string(page_entries);
  object(3, page + " >>");
  return stream(4, "", content);
}

PdfBuilder& PdfBuilder::objects(const std::vector<std::pair<std::uint32_t, std::string>>& bodies) {
  for (const auto& [number, body] : bodies) {
    // Only the first bar separates: "/A 1|x|y" gives the entries "/A 1" and the data "x|y". A
    // plain object whose text contains a bar therefore cannot be written through this call.
    const std::size_t bar = body.find('|');
    if (bar == std::string::npos) {
      object(number, body);
    } else {
      stream(number, body.substr(0, bar), body.substr(bar + 1));
    }
  }
  return *this;
}

// Writes no bytes, only a record. offset() and has_object() skip free records, so they still find
// an earlier definition of the number.
PdfBuilder& PdfBuilder::free(std::uint32_t number, std::uint16_t next_generation) {
  add_entry({number, next_generation, Kind::Free, 0, 0, 0});
  return *this;
}

// Looks at the whole history rather than the open section, because /Size covers the objects of
// earlier sections too. With nothing written it is 1, for entry 0.
std::uint32_t PdfBuilder::size_value() const {
  std::uint32_t highest = 0;
  for (const Entry& entry : all_)
    highest = std::max(highest, entry.number);
  return highest + 1;
}

std::uint64_t PdfBuilder::xref_table(const XrefOptions& options) {
  std::vector<Entry> rows;
  if (first_section_) rows.push_back({0, 65535, Kind::Free, 0, 0, 0});
  for (const Entry& entry : section_) {
    if (entry.kind != Kind::Compressed) rows.push_back(entry);
  }
  // The grouping below only joins neighbours, so the rows must be in number order. Rows 0, 1, 2, 3
  // and 7 give the subsections "0 4" and "7 1".
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Entry& a, const Entry& b) { return a.number < b.number; });

  std::uint64_t start = data_.size();
  raw("xref\n");
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first + 1;
    while (last < rows.size() && rows[last].number == rows[last - 1].number + 1)
      ++last;
    raw(decimal(std::uint64_t{rows[first].number}) + " " + decimal(std::uint64_t{last - first}) +
        "\n");
    for (std::size_t k = first; k < last; ++k) {
      const Entry& entry = rows[k];
      if (entry.kind == Kind::Free) {
        // Both kinds of row are 20 bytes long including the space and line break, as the PDF
        // format requires. The first field of a free row names the next free object; it is written
        // as 0 throughout, so freed entries are not chained together.
        raw("0000000000 " + padded(entry.generation, 5) + " f \n");
        continue;
      }
      // Signed, so that a negative shift can go below zero. An entry in `offsets` replaces the
      // result entirely; the shift is not added to it.
      auto offset = static_cast<std::int64_t>(entry.offset) + options.shift;
      if (auto it = options.offsets.find(entry.number); it != options.offsets.end()) {
        offset = it->second;
      }
      raw(padded(offset, 10) + " " + padded(entry.generation, 5) + " n \n");
    }
    first = last;
  }
  // Closes the section. The old last section has to be saved before it is overwritten, since
  // trailer() reads it for /Prev.
  first_section_ = false;
  section_.clear();
  previous_section_ = last_section_;
  last_section_ = start;
  return start;
}

PdfBuilder& PdfBuilder::trailer(std::string_view entries, bool automatic) {
  std::string dict = "trailer\n<<";
  if (!entries.empty()) dict += " " + std::string(entries);
  if (automatic) {
    dict += " /Size " + decimal(std::uint64_t{size_value()});
    // The table just written is last_section_; /Prev names the one before it.
    if (previous_section_ != npos) dict += " /Prev " + decimal(previous_section_);
    if (hybrid_ != npos) dict += " /XRefStm " + decimal(hybrid_);
  }
  dict += " >>\n";
  raw(dict);
  // Cleared even when the automatic entries are off, so that the next section's trailer does not
  // point at this hybrid stream.
  hybrid_ = npos;
  return *this;
}

// Builds the table bytes from rows already sorted by number, and fills `index` with a (first
// number, count) pair for each run, which the caller writes as /Index.
Bytes PdfBuilder::xref_stream_data(
    const std::vector<Entry>& rows, const XrefStreamOptions& options,
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& index) const {
  const int width = 1 + options.offset_width + options.generation_width;
  Bytes table;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first + 1;
    while (last < rows.size() && rows[last].number == rows[last - 1].number + 1)
      ++last;
    index.emplace_back(rows[first].number, static_cast<std::uint32_t>(last - first));
    for (std::size_t k = first; k < last; ++k) {
      const Entry& entry = rows[k];
      // Free rows keep these defaults: type 0, next free object 0, and the generation.
      std::uint64_t field2 = 0;
      std::uint64_t field3 = entry.generation;
      int type = 0;
      if (entry.kind == Kind::InUse) {
        type = 1;
        auto offset = static_cast<std::int64_t>(entry.offset) + options.shift;
        if (auto it = options.offsets.find(entry.number); it != options.offsets.end()) {
          offset = it->second;
        }
        // A binary field has no sign, unlike the classic table, which can print a negative offset.
        if (offset < 0) throw std::logic_error("negative offset in a cross-reference stream");
        field2 = static_cast<std::uint64_t>(offset);
      } else if (entry.kind == Kind::Compressed) {
        // Compressed rows carry the container's object number and the position inside it, so
        // `shift` and `offsets` do not affect them.
        type = 2;
        field2 = entry.container;
        field3 = entry.index;
      } else if (!fits(field3, options.generation_width)) {
        // Entry 0's 65535 in a narrow field: the largest value it holds.
        field3 = (1ULL << (8 * options.generation_width)) - 1;
      }
      if (!fits(field2, options.offset_width) || !fits(field3, options.generation_width)) {
        throw std::logic_error("cross-reference stream field too narrow");
      }
      table.push_back(static_cast<std::uint8_t>(type));
      put_big_endian(table, field2, options.offset_width);
      put_big_endian(table, field3, options.generation_width);
    }
    first = last;
  }
  if (!options.predictor) return table;

  // PNG Up: each row stored as its difference from the row above.
  Bytes encoded;
  auto row_width = static_cast<std::size_t>(width);
  for (std::size_t row = 0; row * row_width < table.size(); ++row) {
    // The filter type byte for Up, so a stored row is one byte longer than /Columns says.
    // Differences wrap modulo 256: 4 below 250 is stored as 10, and 250 + 10 gives 4 again.
    encoded.push_back(2);
    for (std::size_t j = 0; j < row_width; ++j) {
      std::uint8_t above = row == 0 ? 0 : table[(row - 1) * row_width + j];
      encoded.push_back(static_cast<std::uint8_t>(table[row * row_width + j] - above));
    }
  }
  return encoded;
}

std::uint64_t PdfBuilder::write_xref_stream(std::uint32_t number, std::string_view entries,
                                            std::vector<Entry> rows, bool chain,
                                            const XrefStreamOptions& options) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Entry& a, const Entry& b) { return a.number < b.number; });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
  Bytes data = xref_stream_data(rows, options, index);

  // The stream's own number is not recorded yet.
  std::uint32_t size = std::max(size_value(), number + 1);
  std::string dict = "/Type /XRef /Size " + decimal(std::uint64_t{size}) + " /W [1 " +
                     decimal(std::int64_t{options.offset_width}) + " " +
                     decimal(std::int64_t{options.generation_width}) + "] /Index [";
  for (std::size_t k = 0; k < index.size(); ++k) {
    if (k > 0) dict += " ";
    dict += decimal(std::uint64_t{index[k].first}) + " " + decimal(std::uint64_t{index[k].second});
  }
  dict += "]";
  if (options.predictor) {
    dict += " /DecodeParms << /Predictor 12 /Columns " +
            decimal(std::int64_t{1 + options.offset_width + options.generation_width}) + " >>";
  }
  // Reads last_section_, not previous_section_ as trailer() does, because the caller moves the
  // section offsets on only after this returns. A hybrid stream passes chain = false and gets no
  // /Prev.
  if (chain && last_section_ != npos) dict += " /Prev " + decimal(last_section_);
  if (!entries.empty()) dict += " " + std::string(entries);

  std::uint64_t start = data_.size();
  stream(number, dict, data, {.flate = options.flate});
  return start;
}

std::uint64_t PdfBuilder::xref_stream(std::uint32_t number, std::string_view entries,
                                      const XrefStreamOptions& options) {
  std::vector<Entry> rows;
  if (first_section_) rows.push_back({0, 65535, Kind::Free, 0, 0, 0});
  for (const Entry& entry : section_) {
    // An earlier object of the same number in this section gives way to the row for the stream
    // itself.
    if (entry.number != number) rows.push_back(entry);
  }
  // The stream has to list itself before it exists. This offset is right because nothing is
  // appended between here and the stream's header.
  rows.push_back({number, 0, Kind::InUse, data_.size(), 0, 0});
  std::uint64_t start = write_xref_stream(number, entries, rows, true, options);
  first_section_ = false;
  // Also drops the record that stream() has just added for the cross-reference stream, which its
  // own table already lists.
  section_.clear();
  previous_section_ = last_section_;
  last_section_ = start;
  return start;
}

// Leaves the section open, so the in-use and free entries, and entry 0 of a first section, go to
// the classic table. Call it before xref_table(), which empties the section list, and before
// trailer(), which consumes hybrid_.
std::uint64_t PdfBuilder::hybrid_stream(std::uint32_t number, const XrefStreamOptions& options) {
  std::vector<Entry> rows;
  for (const Entry& entry : section_) {
    if (entry.kind == Kind::Compressed) rows.push_back(entry);
  }
  // The stream object itself is an ordinary object listed by the classic table.
  hybrid_ = write_xref_stream(number, "", rows, false, options);
  return hybrid_;
}

PdfBuilder& PdfBuilder::startxref() {
  if (last_section_ == npos) throw std::logic_error("startxref before any section");
  return startxref(static_cast<std::int64_t>(last_section_));
}

PdfBuilder& PdfBuilder::startxref(std::int64_t offset) {
  raw("startxref\n" + decimal(offset) + "\n%%EOF\n");
  return *this;
}

PdfBuilder& PdfBuilder::finish(std::string_view trailer_entries, const XrefOptions& options) {
  xref_table(options);
  trailer(trailer_entries);
  return startxref();
}

PdfBuilder& PdfBuilder::finish_with_xref_stream(std::uint32_t number,
                                                std::string_view trailer_entries,
                                                const XrefStreamOptions& options) {
  xref_stream(number, trailer_entries, options);
  return startxref();
}

bool PdfBuilder::has_object(std::uint32_t number) const {
  return std::any_of(all_.begin(), all_.end(),
                     [&](const Entry& e) { return e.number == number && e.kind != Kind::Free; });
}

std::uint64_t PdfBuilder::offset(std::uint32_t number) const {
  // Searches from the newest record backwards, so an object rewritten in an update gives its
  // latest position.
  for (auto it = all_.rbegin(); it != all_.rend(); ++it) {
    if (it->number == number && it->kind != Kind::Free) return it->offset;
  }
  throw std::logic_error("object " + decimal(std::uint64_t{number}) + " was never written");
}

void PdfBuilder::splice(std::uint64_t position, std::uint64_t count, std::string_view text,
                        bool move_start) {
  // Compares against the remaining length instead of adding position and count, which could
  // overflow.
  if (position > data_.size() || count > data_.size() - position) {
    throw std::logic_error("edit beyond the end of the buffer");
  }
  auto first = data_.begin() + static_cast<std::ptrdiff_t>(position);
  first = data_.erase(first, first + static_cast<std::ptrdiff_t>(count));
  ByteView view = as_bytes(text);
  data_.insert(first, view.begin(), view.end());

  // Positions before the edit stay; positions inside the removed bytes land on
  // the edit; positions behind it move by the change in length.
  auto move = [&](std::uint64_t& at) {
    // npos means "no such section" and must not be shifted into a real-looking offset. Example:
    // replacing 5 bytes at 100 by 2 leaves 100 alone, sends 103 to 100 and 120 to 117.
    if (at == npos || at < position || (at == position && !move_start)) return;
    if (at < position + count) {
      at = position;
    } else {
      at = at - count + text.size();
    }
  };
  for (Entry& entry : all_) {
    if (entry.kind != Kind::Free) move(entry.offset);
  }
  // section_ holds copies of the entries in all_, so both lists need the same move; otherwise the
  // next table would list old offsets.
  for (Entry& entry : section_) {
    if (entry.kind != Kind::Free) move(entry.offset);
  }
  move(last_section_);
  move(previous_section_);
  move(hybrid_);
}

// Moves an object that starts exactly at `position`, since the new text goes in front of it.
PdfBuilder& PdfBuilder::insert(std::uint64_t position, std::string_view text) {
  splice(position, 0, text, true);
  return *this;
}

PdfBuilder& PdfBuilder::erase(std::uint64_t position, std::uint64_t count) {
  splice(position, count, "", false);
  return *this;
}

PdfBuilder& PdfBuilder::overwrite(std::uint64_t position, std::string_view text) {
  if (position > data_.size()) throw std::logic_error("overwrite beyond the end");
  // Grows the buffer first, as the copy needs the room: 5 bytes at 98 in a 100-byte buffer make it
  // 103. Nothing shifts, so recorded positions stay as they are.
  if (position + text.size() > data_.size()) data_.resize(position + text.size());
  std::copy(text.begin(), text.end(), data_.begin() + static_cast<std::ptrdiff_t>(position));
  return *this;
}

PdfBuilder& PdfBuilder::truncate(std::uint64_t size) {
  if (size > data_.size()) throw std::logic_error("truncate beyond the end");
  data_.resize(size);
  return *this;
}

std::uint64_t PdfBuilder::find(std::string_view text, std::uint64_t start) const {
  std::size_t found = as_chars(data_).find(text, start);
  return found == std::string_view::npos ? npos : found;
}

std::uint64_t PdfBuilder::rfind(std::string_view text) const {
  std::size_t found = as_chars(data_).rfind(text);
  return found == std::string_view::npos ? npos : found;
}

PdfBuilder& PdfBuilder::replace(std::string_view from, std::string_view to, std::uint64_t start) {
  std::uint64_t position = find(from, start);
  if (position == npos) throw std::logic_error("text to replace not found: " + std::string(from));
  // An object starting at the match keeps its offset, because the new text takes the place of its
  // first bytes.
  splice(position, from.size(), to, false);
  return *this;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolvex-test-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so the folder's real name is known
  // only after the call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports file system errors there instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::write(std::string_view name, ByteView data) const {
  std::string target = file(name);
  if (!write_file_atomically(target, data, true)) {
    throw std::runtime_error("cannot write " + target);
  }
  return target;
}

// Relies on dir_ being declared before path_: members are initialised in declaration order, and
// the folder must exist before the file is written.
TempFile::TempFile(ByteView data, std::string_view name) : path_(dir_.write(name, data)) {}

} // namespace tolvex::test
