// Writing PDF files: the numbered object set of a file being written and its
// serialisation as a complete PDF with a classic cross-reference table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "core/cos.h"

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
