// Writing PDF files: copying pages with the objects they reach from open
// documents into a fresh numbered object set, and writing that set as a complete
// PDF with a classic cross-reference table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/bytes.h"
#include "base/error.h"
#include "core/cos.h"
#include "core/document.h"
#include "core/file.h"

namespace tolvex {

// The objects of a PDF being written. Numbers are handed out by `take_number`,
// from 1 without gaps, and every number handed out receives an object; all
// generations are 0.
struct OutputDocument {
  std::map<std::uint32_t, Object> objects; // iterated in ascending number
  std::uint32_t next_number = 1;
  std::optional<ObjectRef> root; // the catalog, once built
  std::optional<ObjectRef> info; // the document information, when one was copied

  // The number the next new object receives; the caller stores an object under it.
  std::uint32_t take_number() { return next_number++; }
};

// One page to copy: the file it comes from and its page record. Both must stay
// alive, and the file unused by other threads, while the output is built.
struct PagePair {
  const PdfFile* file = nullptr;
  const Page* page = nullptr;
};

// What one source file has contributed to an output: the output number of the
// copy of each source object reached so far (generations play no part), and the
// page objects being copied. A reference to a page being copied leads to its
// copy; a reference to any other page object becomes null, so copying never
// drags unchosen pages along.
struct NumberMap {
  std::unordered_map<std::uint32_t, std::uint32_t> numbers;
  // Source numbers of the page objects being copied.
  std::unordered_set<std::uint32_t> chosen_pages;
  // Output numbers taken for chosen pages that were referred to before their own
  // turn came; the page copy is stored there when its turn comes.
  std::unordered_set<std::uint32_t> reserved_pages;
  // Source numbers of page objects that are not copied.
  std::unordered_set<std::uint32_t> dropped_pages;
};

// Copies the chosen pages with everything they reach into `out` (numbered from
// its next number), adds one page tree node and the catalog, and copies the
// document information of the first pair's file. The pairs may be empty and may
// repeat a page. Each page copy lacks `Parent` of the source and gets the new
// node instead, plus the inherited attributes it did not hold itself
// (`Resources`, `MediaBox`, `CropBox`, a `Rotate` other than 0). Cannot fail: an
// object that cannot be loaded is written as null.
void build_output_document(OutputDocument& out, std::span<const PagePair> pairs);

// The copy of one value of `file`: every reference inside it is replaced by a
// reference to the copy of its object in `out`, copying that object (and what it
// reaches) the first time it is met. New objects are numbered in the order in
// which a depth-first walk first meets them; the walk keeps its own stack, so
// long chains of references cannot exhaust the call stack.
Object copy_object_graph(OutputDocument& out, const PdfFile& file, const Object& value,
                         NumberMap& map);

// Writes the object set as a PDF file: "%PDF-1.7", the objects in ascending
// number, a classic cross-reference table and the trailer. The file is written
// to a temporary file beside `path` and renamed over it when complete, so a
// failed write leaves an existing file as it was; missing parent folders are
// created. Without a catalog it fails with Unsupported "No catalog was built."
// and writes nothing; a file-system failure is an Io error with the system's
// description and " (os error N)".
Result<void> write_output_document(const OutputDocument& out, const std::string& path);

// The complete file that write_output_document writes.
Bytes serialize_output_document(const OutputDocument& out);

// Appends the PDF text of one value. Strings are written in hexadecimal,
// references with generation 0, streams as by write_stream.
void write_object(Bytes& buffer, const Object& value);

// Appends a stream as its dictionary (with a direct Length as the last entry),
// "stream", the data as stored and "endstream"; any other value as write_object.
void write_stream(Bytes& buffer, const Object& value);

// Appends a number in plain decimal notation, rounded to six digits after the
// point, trailing zeros dropped: 612, 0.5, 0.333333, -0. Magnitudes below 1e-9
// give 0; NaN gives 0 and an infinity the largest finite value of its sign, so
// the output is always a number a reader accepts.
void write_number(Bytes& buffer, double value);

// The name's text with every character a name cannot hold as itself (white
// space and control codes, codes above 0x7E and the delimiters # % ( ) / < > [ ]
// { }) written as "#" and two upper-case hexadecimal digits of its code.
std::string escape_name(std::string_view name);

} // namespace tolvex
