// PdfBuilder: makes PDF files in code for tests, with exact offsets and any damage
// a test needs.
//
// The builder appends bytes to one buffer and remembers where it put each object.
// Bodies are raw PDF text, so a test writes exactly the syntax it wants to see:
//
//   using namespace tolvex::test;
//   PdfBuilder pdf;                                   // "%PDF-1.7" and a binary comment
//   pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
//   pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
//   pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
//   pdf.stream(4, "", "BT /F1 12 Tf (Hi) Tj ET", {.flate = true});  // adds /Filter and /Length
//   pdf.finish("/Root 1 0 R");                        // xref table, trailer, startxref, %%EOF
//   tolvex::Bytes file = pdf.bytes();
//   std::uint64_t where = pdf.offset(3);              // position of "3 0 obj"
//
// pdf.one_page("BT ET") writes the same four objects in one call.
//
// Sections: every call of xref_table() or xref_stream() covers the objects written
// since the previous section (the first one also the free entry 0), and the
// trailer or stream of a later section gets /Prev pointing at the previous one, so
// an incremental update is just more objects and another finish():
//
//   pdf.object(3, "<< /Type /Page ... /Rotate 90 >>");   // new version of object 3
//   pdf.free(4);                                          // "f" entry in this section
//   pdf.finish("/Root 1 0 R");                            // /Prev added automatically
//
// Cross-reference streams and object streams:
//
//   pdf.object_stream(10, {{5, "<< /A 1 >>"}, {6, "(text)"}});   // compressed objects 5, 6
//   pdf.finish_with_xref_stream(11, "/Root 1 0 R");             // type 2 entries for 5, 6
//
// A hybrid file writes the stream of compressed entries first, then the classic
// table: pdf.hybrid_stream(12); pdf.finish("/Root 1 0 R") gives the trailer /XRefStm.
//
// The low-level calls (xref_table, trailer, startxref, raw) can be used instead of
// finish() to leave things out or put junk between them. Damage:
//
//   pdf.finish("/Root 1 0 R", {.shift = 3});       // every in-use offset 3 bytes off
//   pdf.finish("/Root 1 0 R", {.offsets = {{3, 999}}});  // one wrong offset
//   pdf.startxref(12345);                          // a wrong startxref
//   pdf.insert(0, "junk\n");                       // junk before the header
//   pdf.replace("/Prev", "/Prax");                 // any text edit
//   pdf.overwrite(pdf.offset(3), "9");             // "9 0 obj" instead of "3 0 obj"
//   pdf.truncate(pdf.size() - 10);                 // cut off the end
//
// Edits keep offset() truthful: objects behind an insertion or erasure move with it,
// while the tables already written keep the numbers they had.
//
// TempDir / TempFile put bytes into a fresh temporary folder removed at scope exit:
//
//   TempFile file(pdf.bytes());                   // file.path() names "<tmp>/test.pdf"
//
// Misuse of the builder (an edit outside the buffer, a text that is not found)
// throws std::logic_error, which GoogleTest reports as a failure of the test.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"

namespace tolvex::test {

// zlib format (header, deflate data, Adler-32) at the given level.
Bytes deflate(ByteView data, int level = 6);
inline Bytes deflate(std::string_view text, int level = 6) {
  return deflate(as_bytes(text), level);
}

struct StreamOptions {
  // Compresses the data with deflate() and adds /Filter /FlateDecode.
  bool flate = false;
  // Written verbatim as the /Length value (e.g. "7 0 R" or "99"); the empty text
  // leaves /Length out. Without it the builder writes the true length.
  std::optional<std::string> length = std::nullopt;
};

// One object of an object stream: its number and its body text.
struct PackedObject {
  std::uint32_t number = 0;
  std::string body = {};
};

struct ObjectStreamOptions {
  bool flate = true;
  // Further dictionary entries, e.g. "/Extends 9 0 R".
  std::string extra = {};
};

struct XrefOptions {
  // Added to every in-use offset the table lists.
  std::int64_t shift = 0;
  // Offsets written instead of the true ones, by object number.
  std::map<std::uint32_t, std::int64_t> offsets = {};
};

struct XrefStreamOptions {
  bool flate = true;
  // Rows stored with the PNG Up predictor (/DecodeParms /Predictor 12).
  bool predictor = false;
  // Field widths; the type field is always 1 byte wide. The offset field must hold
  // every offset written.
  int offset_width = 4;
  int generation_width = 2;
  std::int64_t shift = 0;
  std::map<std::uint32_t, std::int64_t> offsets = {};
};

class PdfBuilder {
public:
  static constexpr std::uint64_t npos = static_cast<std::uint64_t>(-1);

  // Writes `header` (e.g. "%PDF-1.4") and a binary comment line; an empty header
  // writes nothing.
  explicit PdfBuilder(std::string_view header = "%PDF-1.7");

  // Appends bytes as they are.
  PdfBuilder& raw(std::string_view text);
  PdfBuilder& raw(ByteView bytes);

  // "N G obj\n<body>\nendobj\n".
  PdfBuilder& object(std::uint32_t number, std::string_view body, std::uint16_t generation = 0);

  // "N G obj\n<< <entries> [/Filter /FlateDecode] /Length L >>\nstream\n<data>\nendstream\n
  // endobj\n", where `entries` is the inside of the stream dictionary.
  PdfBuilder& stream(std::uint32_t number, std::string_view entries, ByteView data,
                     const StreamOptions& options = {}, std::uint16_t generation = 0);
  PdfBuilder& stream(std::uint32_t number, std::string_view entries, std::string_view data,
                     const StreamOptions& options = {}, std::uint16_t generation = 0) {
    return stream(number, entries, as_bytes(data), options, generation);
  }

  // An object stream (/Type /ObjStm /N /First) holding `objects`; they get
  // compressed entries (index = position) in the section's cross-reference stream.
  PdfBuilder& object_stream(std::uint32_t number, const std::vector<PackedObject>& objects,
                            const ObjectStreamOptions& options = {});

  // The usual skeleton: objects 1 (catalog), 2 (page tree), 3 (a 612 x 792 page
  // with `page_entries`, e.g. "/Resources << ... >>") and 4 (its content stream,
  // stored as given). Finish with finish("/Root 1 0 R").
  PdfBuilder& one_page(std::string_view content, std::string_view page_entries = "");

  // Each (number, body) written with object(), or with stream() when the body holds
  // a '|': the stream dictionary's entries before it, the data after it.
  PdfBuilder& objects(const std::vector<std::pair<std::uint32_t, std::string>>& bodies);

  // Lists `number` as free in the next section.
  PdfBuilder& free(std::uint32_t number, std::uint16_t next_generation = 1);

  // A classic table of this section's in-use and free entries (compressed ones go
  // to a hybrid stream, if any, or are left out), grouped into runs of consecutive
  // numbers. Returns the table's offset.
  std::uint64_t xref_table(const XrefOptions& options = {});

  // "trailer\n<< <entries> /Size S /Prev P /XRefStm X >>\n": /Size is the highest
  // object number so far plus one, /Prev the previous section (when there is one),
  // /XRefStm this section's hybrid stream (when written). `automatic` = false
  // writes only `entries`.
  PdfBuilder& trailer(std::string_view entries, bool automatic = true);

  // Object `number` as a cross-reference stream covering this section and itself,
  // with /Type /XRef /Size /W /Index [/Prev] and `entries` (e.g. "/Root 1 0 R").
  // Returns its offset. Closes the section.
  std::uint64_t xref_stream(std::uint32_t number, std::string_view entries,
                            const XrefStreamOptions& options = {});

  // Object `number` as a cross-reference stream of this section's compressed
  // entries only, for the /XRefStm of the classic table that follows.
  std::uint64_t hybrid_stream(std::uint32_t number, const XrefStreamOptions& options = {});

  // "startxref\n<offset>\n%%EOF\n"; without an argument the offset of the last section.
  PdfBuilder& startxref();
  PdfBuilder& startxref(std::int64_t offset);

  // xref_table + trailer + startxref.
  PdfBuilder& finish(std::string_view trailer_entries, const XrefOptions& options = {});
  // xref_stream + startxref.
  PdfBuilder& finish_with_xref_stream(std::uint32_t number, std::string_view trailer_entries,
                                      const XrefStreamOptions& options = {});

  // Where the latest definition of `number` starts ("N G obj"); for an object in an
  // object stream, the stream's offset. Throws when the number was never written.
  std::uint64_t offset(std::uint32_t number) const;
  bool has_object(std::uint32_t number) const;
  // The offset of the last table or cross-reference stream; npos before the first.
  std::uint64_t last_section() const { return last_section_; }

  // Edits. Positions are byte offsets into the buffer.
  PdfBuilder& insert(std::uint64_t position, std::string_view text);
  PdfBuilder& erase(std::uint64_t position, std::uint64_t count);
  // Replaces bytes in place; the buffer grows when the text runs past its end.
  PdfBuilder& overwrite(std::uint64_t position, std::string_view text);
  PdfBuilder& truncate(std::uint64_t size);
  // Replaces the first occurrence of `from` at or after `start`; throws when there
  // is none.
  PdfBuilder& replace(std::string_view from, std::string_view to, std::uint64_t start = 0);
  // The first occurrence at or after `start`, or npos.
  std::uint64_t find(std::string_view text, std::uint64_t start = 0) const;
  std::uint64_t rfind(std::string_view text) const;

  const Bytes& bytes() const { return data_; }
  std::string text() const { return std::string(as_chars(data_)); }
  std::uint64_t size() const { return data_.size(); }

private:
  enum class Kind : std::uint8_t { InUse, Compressed, Free };
  struct Entry {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    Kind kind = Kind::InUse;
    std::uint64_t offset = 0;    // InUse: header position; Compressed: the container's
    std::uint32_t container = 0; // Compressed
    std::uint32_t index = 0;     // Compressed
  };

  void add_entry(const Entry& entry);
  std::uint32_t size_value() const;
  Bytes xref_stream_data(const std::vector<Entry>& rows, const XrefStreamOptions& options,
                         std::vector<std::pair<std::uint32_t, std::uint32_t>>& index) const;
  std::uint64_t write_xref_stream(std::uint32_t number, std::string_view entries,
                                  std::vector<Entry> rows, bool chain,
                                  const XrefStreamOptions& options);
  // Replaces `count` bytes at `position` by `text` and moves the recorded positions;
  // with `move_start` a position equal to `position` moves too (an insertion in
  // front of it).
  void splice(std::uint64_t position, std::uint64_t count, std::string_view text, bool move_start);

  Bytes data_;
  std::vector<Entry> all_;     // every definition, in writing order
  std::vector<Entry> section_; // the definitions since the last section
  bool first_section_ = true;
  std::uint64_t last_section_ = npos;
  std::uint64_t previous_section_ = npos; // the section before last_section_
  std::uint64_t hybrid_ = npos;           // this section's hybrid stream
};

// A fresh folder under the system's temporary directory, removed with its contents
// when the object goes away.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name; nothing is created.
  std::string file(std::string_view name) const;
  // Writes `data` to file(name) and returns that path.
  std::string write(std::string_view name, ByteView data) const;

private:
  std::string path_;
};

// `data` written to "<fresh temporary folder>/<name>".
class TempFile {
public:
  explicit TempFile(ByteView data, std::string_view name = "test.pdf");
  const std::string& path() const { return path_; }

private:
  TempDir dir_;
  std::string path_;
};

} // namespace tolvex::test
