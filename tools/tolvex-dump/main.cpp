// tolvex-dump: a developer's view of what the library finds in a PDF. Not a
// host: it links the modules directly and prints their records.
//
//   tolvex-dump layout FILE [--pages SEL] [--password PW]
//
// prints the PageLayout of each selected page as one JSON object per line:
// page size and flags, text lines with their runs, images, paths and fonts.
//
//   tolvex-dump content FILE [--pages SEL] [--password PW] [--images DIR] [--summary]
//
// prints the PageContent of each selected page as one JSON object per line:
// text runs (invisible text too, marked so), painted paths with their segments,
// placed images (kind, size in pixels, box, crops, turns and a digest of the
// picture file), embeddable fonts and the failed-image count. --images writes
// every picture to DIR/page-N-image-M.png (or .jpg); --summary prints only the
// counts and the time each page took, in milliseconds.
//
//   tolvex-dump tables FILE [--pages SEL] [--password PW] [--mode excel|flowing|precise]
//
// prints the tables detected on each selected page as one JSON object per
// line: page size and per table its box, grid, rule flags and cells. --mode
// picks the entry point of the Excel conversion (the default) or of the Word
// conversion's flowing or precise pages.
//
//   tolvex-dump rulings FILE [--pages SEL] [--password PW]
//
// prints the rulings table detection finds on each selected page, grouped into
// their connected sets: per set its box, grid flag and rulings (kind, position,
// start, end).
//
// A new view: a function taking the parsed Options and an entry in kCommands.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/unicode.h"
#include "content/page.h"
#include "convert/extract.h"
#include "core/crypto.h"
#include "core/document.h"
#include "core/page_range.h"
#include "ffi/json.h"
#include "layout/detect_tables.h"
#include "layout/rulings.h"

namespace tolvex {
namespace {

// Returns the exit status for wrong arguments, so callers can write "return usage()". Status 1 is
// kept for runs that started properly but failed on the page selection, the document or an output
// file.
int usage() {
  std::fputs("usage: tolvex-dump layout FILE [--pages SEL] [--password PW]\n"
             "       tolvex-dump content FILE [--pages SEL] [--password PW] [--images DIR] "
             "[--summary]\n"
             "       tolvex-dump tables FILE [--pages SEL] [--password PW] "
             "[--mode excel|flowing|precise]\n"
             "       tolvex-dump rulings FILE [--pages SEL] [--password PW]\n",
             stderr);
  return 2;
}

// Filled in by main. An empty optional means that the option was not given, which differs from one
// given with an empty value.
struct Options {
  std::string file;
  std::optional<std::string> password;
  std::optional<std::string> pages;
  std::optional<std::string> images; // content: where pictures are written
  bool summary = false;              // content: counts and times only
  std::string mode = "excel";        // tables: which entry point
};

// The opened document and the indices of the selected pages, or the exit status
// after a message.
struct Selection {
  // Empty exactly when status is not 0, so callers test the document and return the status if it
  // is missing.
  std::optional<Document> document;
  std::vector<std::size_t> indices;
  int status = 0;
};

Selection open_selection(const Options& options) {
  Selection out;
  std::optional<std::vector<PageRange>> selection;
  // A blank selection is treated like none at all. Parsing comes before opening, so a malformed
  // selection is reported without touching the file.
  if (options.pages && !is_blank(*options.pages)) {
    auto ranges = parse_page_ranges(*options.pages);
    if (!ranges) {
      std::fprintf(stderr, "%s\n", ranges.error().display().c_str());
      out.status = 1;
      return out;
    }
    selection = std::move(*ranges);
  }
  auto document = Document::open(options.file, options.password);
  if (!document) {
    std::fprintf(stderr, "%s\n", document.error().display().c_str());
    out.status = 1;
    return out;
  }
  // The indices must be computed before the next line moves the document away.
  out.indices = selected_page_indices(*document, selection);
  out.document = std::move(*document);
  return out;
}

// Adds the newline to the caller's string itself, so the text should not be used further. The
// length is passed on, so a zero byte in the text would not cut the line short.
void print_line(std::string& text) {
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// A JSON number; null for infinities and NaN.
void append_number(std::string& text, double value) {
  // JSON has no notation for infinities or NaN, and to_chars would write them as bare words that a
  // parser rejects.
  if (!std::isfinite(value)) {
    text += "null";
    return;
  }
  char digits[32];
  // Without a precision, to_chars writes the shortest digits that read back as the same double,
  // whatever the locale. That takes at most 24 characters, so the buffer always suffices and the
  // error code needs no check.
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// Two lower-case hexadecimal digits.
void append_hex(std::string& text, std::uint8_t byte) {
  static constexpr char hex[] = "0123456789abcdef";
  // The high half comes first: 0xAB gives index 10 and then 11, so "ab".
  text.push_back(hex[byte >> 4]);
  text.push_back(hex[byte & 15]);
}

// Appends JSON members to one object.
class Out {
public:
  // The braces follow the lifetime: the constructor opens the object and the destructor closes it.
  // A temporary Out is finished at the end of its statement, a named one at the end of its scope,
  // and until then the text is not valid JSON. The string is held by reference and must outlive
  // the Out.
  explicit Out(std::string& text) : text_(text) { text_.push_back('{'); }
  ~Out() { text_.push_back('}'); }
  // A copy would append a second closing brace when destroyed.
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  // Like the other member functions, returns the object itself so that members can be chained;
  // they appear in the order of the calls.
  Out& number(std::string_view name, double value) {
    key(name);
    append_number(text_, value);
    return *this;
  }
  Out& integer(std::string_view name, std::uint64_t value) {
    key(name);
    // The largest 64-bit value has 20 digits, so 24 characters are enough.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, result.ptr);
    return *this;
  }
  Out& boolean(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
  }
  Out& string(std::string_view name, std::string_view value) {
    key(name);
    text_ += json_quote(value);
    return *this;
  }
  Out& colour(std::string_view name, Rgb rgb) {
    key(name);
    // Written as a quoted string in red, green, blue order: {255, 0, 128} becomes "#ff0080".
    text_ += "\"#";
    for (std::uint8_t channel : {rgb.red, rgb.green, rgb.blue})
      append_hex(text_, channel);
    text_.push_back('"');
    return *this;
  }
  // Starts an array member; each element is written by `element(i)`.
  template <class Element> Out& array(std::string_view name, std::size_t count, Element element) {
    key(name);
    text_.push_back('[');
    // The callback must append exactly one JSON value to the same string; brackets and commas are
    // added here. It may open an Out of its own on that string, provided that one is closed before
    // the callback returns, or the next comma would land inside the nested object. A count of 0
    // gives "[]".
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text_.push_back(',');
      element(i);
    }
    text_.push_back(']');
    return *this;
  }

private:
  void key(std::string_view name) {
    // An opening brace at the end means that this is the first member. After any other member the
    // text ends in a quote, digit, letter, or closing bracket or brace, so a comma is due. No
    // separate flag is needed, but nothing else may be appended between members.
    if (text_.back() != '{') text_.push_back(',');
    text_ += json_quote(name);
    text_.push_back(':');
  }

  std::string& text_;
};

// Used for the runs inside layout lines and for the loose runs of the content view, so a field
// added here shows up in both outputs.
void write_run(std::string& text, const TextRun& run) {
  Out(text)
      .string("text", run.text)
      .string("font", run.font_name)
      .number("x", run.x)
      .number("y", run.y)
      .number("width", run.width)
      .number("size", run.size)
      .number("angle", run.angle)
      .number("char_spacing", run.char_spacing)
      .number("horizontal_scale", run.horizontal_scale)
      .boolean("bold", run.bold)
      .boolean("italic", run.italic)
      .boolean("underline", run.underline)
      .boolean("invisible", run.invisible)
      .colour("color", run.color);
}

void write_page(std::string& text, std::size_t index, const PageLayout& page) {
  // A named object, because the arrays are added in separate statements. Its closing brace is
  // written when the function returns, so the caller must do the printing.
  Out out(text);
  // Page indices count from 0 inside the program and from 1 in the output.
  out.integer("page", index + 1)
      .number("width", page.width)
      .number("height", page.height)
      .boolean("rotation_normalised", page.rotation_normalised)
      .integer("failed_images", page.failed_images);
  out.array("lines", page.lines.size(), [&](std::size_t i) {
    const TextLine& line = page.lines[i];
    // A temporary on the same string as the outer object. It closes at the end of this statement,
    // before the next comma or the array's closing bracket is added.
    Out(text)
        .string("text", line.text)
        .number("x0", line.x0)
        .number("y0", line.y0)
        .number("x1", line.x1)
        .number("y1", line.y1)
        .number("size", line.size)
        .number("angle", line.angle)
        .array("runs", line.runs.size(), [&](std::size_t r) { write_run(text, line.runs[r]); });
  });
  out.array("images", page.images.size(), [&](std::size_t i) {
    const PlacedImage& image = page.images[i];
    Out(text)
        .string("kind", image.image.kind == ImageKind::Jpeg ? "jpeg" : "png")
        .integer("pixels_wide", image.image.width)
        .integer("pixels_high", image.image.height)
        .number("x0", image.x0)
        .number("y0", image.y0)
        .number("x1", image.x1)
        .number("y1", image.y1)
        .integer("seq", image.seq)
        .integer("page_rotation", static_cast<std::uint64_t>(image.page_rotation))
        .integer("rotation", static_cast<std::uint64_t>(image.rotation));
  });
  out.array("paths", page.paths.size(), [&](std::size_t i) {
    const PaintedPath& path = page.paths[i];
    // This view gives the number of segments summed over all subpaths: two subpaths with 4 and 3
    // segments print 7. The content view writes the segments themselves.
    std::size_t segments = 0;
    for (const Subpath& subpath : path.subpaths)
      segments += subpath.segments.size();
    Out(text)
        .integer("seq", path.seq)
        .integer("subpaths", path.subpaths.size())
        .integer("segments", segments)
        .boolean("fill", path.fill)
        .boolean("stroke", path.stroke)
        .number("line_width", path.line_width)
        .colour("fill_color", path.fill_color)
        .colour("stroke_color", path.stroke_color);
  });
  out.array("fonts", page.fonts.size(), [&](std::size_t i) {
    const EmbeddedFont& font = page.fonts[i];
    Out(text)
        .string("base_font", font.base_font)
        .string("family", font.family)
        .string("style", font.style);
  });
}

// Extracts the selected pages and hands each one's index and analysed page to
// `fn`; the exit status.
template <class Fn> int for_each_page_layout(const Options& options, Fn fn) {
  Selection selection = open_selection(options);
  if (!selection.document) return selection.status;
  const std::vector<std::size_t>& indices = selection.indices;
  // The callback receives a page without its index, so this counter pairs it with the selection.
  // That holds as long as pages arrive in the order of the indices, one for each index. If more
  // pages arrived than were selected, at() would throw instead of reading past the end.
  std::size_t next = 0;
  auto done = extract_each_page(*selection.document, indices, ConvertContext{},
                                [&](PageLayout&& page) { fn(indices.at(next++), page); });
  // Pages that were already handed to fn stay printed; the failure shows in the message and in the
  // status.
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().display().c_str());
    return 1;
  }
  return 0;
}

int dump_layout(const Options& options) {
  return for_each_page_layout(options, [](std::size_t index, const PageLayout& page) {
    // A fresh string for each page, so every page ends up as one separate line.
    std::string text;
    write_page(text, index, page);
    print_line(text);
  });
}

// ---- content -----------------------------------------------------------------------

// The first 16 hexadecimal digits of the SHA-256 of a picture file.
std::string digest_of(ByteView bytes) {
  const std::array<std::uint8_t, 32> digest = sha256(bytes);
  std::string out;
  // 8 of the 32 bytes, at two digits each, are enough to tell pictures apart when comparing dumps
  // and keep the line short.
  for (std::size_t i = 0; i < 8; ++i)
    append_hex(out, digest[i]);
  return out;
}

// Each segment becomes a small array with its kind first: ["m",x,y], ["l",x,y] or
// ["c",c1x,c1y,c2x,c2y,x,y]. A reader can tell the length from the letter.
void write_segments(std::string& text, const Subpath& subpath) {
  Out out(text);
  out.boolean("closed", subpath.closed);
  out.array("segments", subpath.segments.size(), [&](std::size_t i) {
    const PathSegment& s = subpath.segments[i];
    text.push_back('[');
    text += s.kind == SegmentKind::Move ? "\"m\"" : s.kind == SegmentKind::Line ? "\"l\"" : "\"c\"";
    // The control points come before the end point, so the last two numbers are the end point for
    // every kind.
    if (s.kind == SegmentKind::Cubic) {
      for (double v : {s.c1x, s.c1y, s.c2x, s.c2y}) {
        text.push_back(',');
        append_number(text, v);
      }
    }
    for (double v : {s.x, s.y}) {
      text.push_back(',');
      append_number(text, v);
    }
    text.push_back(']');
  });
}

// The page as interpreted, without text lines: runs are listed directly, and paths carry their
// full geometry. A picture is represented by its byte count and digest, so the bytes themselves
// never enter the JSON.
void write_content(std::string& text, std::size_t index, const PageContent& page) {
  Out out(text);
  out.integer("page", index + 1).integer("failed_images", page.failed_images);
  out.array("runs", page.runs.size(), [&](std::size_t i) { write_run(text, page.runs[i]); });
  out.array("paths", page.paths.size(), [&](std::size_t i) {
    const PaintedPath& path = page.paths[i];
    Out(text)
        .integer("seq", path.seq)
        .boolean("fill", path.fill)
        .boolean("stroke", path.stroke)
        .boolean("even_odd", path.even_odd)
        .boolean("dashed", path.dashed)
        .number("line_width", path.line_width)
        .colour("fill_color", path.fill_color)
        .colour("stroke_color", path.stroke_color)
        .array("subpaths", path.subpaths.size(),
               [&](std::size_t s) { write_segments(text, path.subpaths[s]); });
  });
  out.array("images", page.images.size(), [&](std::size_t i) {
    const PlacedImage& image = page.images[i];
    Out(text)
        .string("kind", image.image.kind == ImageKind::Jpeg ? "jpeg" : "png")
        .integer("pixels_wide", image.image.width)
        .integer("pixels_high", image.image.height)
        .integer("bytes", image.image.bytes.size())
        .string("digest", digest_of(image.image.bytes))
        .number("x0", image.x0)
        .number("y0", image.y0)
        .number("x1", image.x1)
        .number("y1", image.y1)
        .number("crop_left", image.crop_left)
        .number("crop_top", image.crop_top)
        .number("crop_right", image.crop_right)
        .number("crop_bottom", image.crop_bottom)
        .integer("seq", image.seq)
        .integer("rotation", static_cast<std::uint64_t>(image.rotation))
        .boolean("flip_x", image.flip_x)
        .boolean("flip_y", image.flip_y);
  });
  out.array("fonts", page.fonts.size(), [&](std::size_t i) {
    const EmbeddedFont& font = page.fonts[i];
    // The size of the font program stands in for its data.
    Out(text)
        .string("base_font", font.base_font)
        .string("family", font.family)
        .string("style", font.style)
        .integer("program_bytes", font.program.get().size());
  });
}

// The same page number and failed-image count as in the full view, but lengths in place of the
// arrays. The time is rounded to a tenth: 12.34 becomes 123.4, then 123, then 12.3.
void write_summary(std::string& text, std::size_t index, const PageContent& page,
                   double milliseconds) {
  Out(text)
      .integer("page", index + 1)
      .integer("runs", page.runs.size())
      .integer("paths", page.paths.size())
      .integer("images", page.images.size())
      .integer("fonts", page.fonts.size())
      .integer("failed_images", page.failed_images)
      .number("milliseconds", std::round(milliseconds * 10) / 10);
}

// Writes the page's pictures into the folder; false after a message when one
// cannot be written.
bool write_pictures(const std::string& folder, std::size_t index, const PageContent& page) {
  // Numbers in the file name count from 1, and the image number starts again on each page: the
  // first picture of page index 2 is page-3-image-1. The image number is also its place in the
  // printed images array, which lets a file be matched to its entry.
  for (std::size_t i = 0; i < page.images.size(); ++i) {
    const EncodedImage& image = page.images[i].image;
    const std::string path = folder + "/page-" + std::to_string(index + 1) + "-image-" +
                             std::to_string(i + 1) +
                             (image.kind == ImageKind::Jpeg ? ".jpg" : ".png");
    // The first failure ends the loop; pictures written before it stay in the folder.
    if (auto written = write_file_atomically(path, image.bytes, true); !written) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), os_error_description(written.error()).c_str());
      return false;
    }
  }
  return true;
}

int dump_content(const Options& options) {
  Selection selection = open_selection(options);
  if (!selection.document) return selection.status;
  // A reference into the selection, which must therefore live until the loop is done.
  const Document& document = *selection.document;
  // Declared outside the loop, so all selected pages of the run share one cache. A page's time can
  // therefore depend on which pages were handled before it.
  ContentCache cache;
  for (std::size_t index : selection.indices) {
    // Guards the indexing below; an index beyond the last page is skipped without a message.
    if (index >= document.pages.size()) continue;
    // The measured span covers interpret_page alone, not building the JSON or writing pictures.
    // The steady clock is unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    const PageContent page = interpret_page(document.pages[index], document.file, cache,
                                            InterpretOptions{.invisible_text = true});
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    std::string text;
    if (options.summary) {
      write_summary(text, index, page, elapsed.count());
    } else {
      write_content(text, index, page);
    }
    print_line(text);
    // Runs after the page's line is printed, and with --summary too. A failed write ends the
    // command with status 1, so later pages are missing from the output.
    if (options.images && !write_pictures(*options.images, index, page)) return 1;
  }
  return 0;
}

// ---- tables ------------------------------------------------------------------------

void write_table(std::string& text, const Table& table) {
  // Named, so that the arrays of widths, heights, rules and cells can follow the simple members in
  // separate statements.
  Out out(text);
  out.number("x0", table.x0)
      .number("y0", table.y0)
      .number("x1", table.x1)
      .number("y1", table.y1)
      .integer("rows", table.rows)
      .integer("columns", table.columns)
      .number("text_size", table.text_size)
      .boolean("underlined_fields", table.underlined_fields);
  out.array("column_widths", table.column_widths.size(),
            [&](std::size_t i) { append_number(text, table.column_widths[i]); });
  out.array("row_heights", table.row_heights.size(),
            [&](std::size_t i) { append_number(text, table.row_heights[i]); });
  out.array("row_rules", table.row_rules.size(),
            [&](std::size_t i) { text += table.row_rules[i] ? "true" : "false"; });
  out.array("column_rules", table.column_rules.size(),
            [&](std::size_t i) { text += table.column_rules[i] ? "true" : "false"; });
  out.array("cells", table.cells.size(), [&](std::size_t i) {
    const TableCell& cell = table.cells[i];
    // Named because shading is added conditionally after the chain; the object closes when the
    // callback ends.
    Out c(text);
    c.integer("row", cell.row)
        .integer("column", cell.column)
        .integer("row_span", cell.row_span)
        .integer("column_span", cell.column_span)
        .string("text", cell.text)
        .integer("alignment", cell.alignment)
        .number("inset_left", cell.inset_left)
        .number("inset_right", cell.inset_right)
        .boolean("vertically_centred", cell.vertically_centred);
    // Without shading the member is absent altogether, not null, so readers must check for the
    // key.
    if (cell.shading) c.colour("shading", *cell.shading);
  });
}

int dump_tables(const Options& options) {
  using Detector = std::vector<Table> (*)(std::span<const PaintedPath>, std::span<const TextLine>,
                                          double, double);
  // The three entry points share one signature, so a plain function pointer can choose between
  // them. It stays null for an unknown mode; main accepts any value for --mode, so this is where a
  // wrong one is turned into the usage message, before the file is opened.
  Detector detect = nullptr;
  if (options.mode == "excel") detect = detect_tables_for_excel;
  if (options.mode == "flowing") detect = detect_tables_for_word_flowing;
  if (options.mode == "precise") detect = detect_tables_for_word_precise;
  if (!detect) return usage();
  return for_each_page_layout(options, [&](std::size_t index, const PageLayout& page) {
    // Detection works on the analysed page, using its painted paths and text lines along with the
    // page size.
    const std::vector<Table> tables = detect(page.paths, page.lines, page.width, page.height);
    std::string text;
    Out(text)
        .integer("page", index + 1)
        .number("width", page.width)
        .number("height", page.height)
        .array("tables", tables.size(), [&](std::size_t i) { write_table(text, tables[i]); });
    print_line(text);
  });
}

// ---- rulings -----------------------------------------------------------------------

int dump_rulings(const Options& options) {
  return for_each_page_layout(options, [](std::size_t index, const PageLayout& page) {
    // Rulings are found from paths and text lines together and then grouped; a page without any
    // prints an empty components array.
    const std::vector<RulingComponent> components =
        group_rulings(find_page_rulings(page.paths, page.lines));
    std::string text;
    // The whole object is one statement, so its closing brace is in place by the time print_line
    // runs.
    Out(text).integer("page", index + 1).array("components", components.size(), [&](std::size_t i) {
      const RulingComponent& c = components[i];
      Out(text)
          .number("x0", c.x0)
          .number("y0", c.y0)
          .number("x1", c.x1)
          .number("y1", c.y1)
          .boolean("is_grid", c.is_grid)
          .array("rulings", c.rulings.size(), [&](std::size_t r) {
            const Ruling& ruling = c.rulings[r];
            // Each ruling is an array of four: the letter h or v, then position, start and end, as
            // in ["h",100,50,300].
            text += ruling.kind == RulingKind::Horizontal ? "[\"h\"," : "[\"v\",";
            append_number(text, ruling.position);
            text.push_back(',');
            append_number(text, ruling.start);
            text.push_back(',');
            append_number(text, ruling.end);
            text.push_back(']');
          });
    });
    print_line(text);
  });
}

// The two flags let main accept an option just for the commands that read it. For example,
// --images after tables matches no branch there and ends in the usage message instead of being
// silently ignored.
struct Command {
  std::string_view name;
  int (*run)(const Options&);
  bool content_options; // takes --images and --summary
  bool table_options;   // takes --mode
};

// main searches this table by name, so an entry here is all it takes to make a command reachable;
// the usage text is separate and has to be extended by hand.
constexpr Command kCommands[] = {
    {"layout", dump_layout, false, false},
    {"content", dump_content, true, false},
    {"tables", dump_tables, false, true},
    {"rulings", dump_rulings, false, false},
};

} // namespace
} // namespace tolvex

int main(int argc, char** argv) {
  using namespace tolvex;
  // At least a command and one further argument are needed; this also makes argv[1] and argv[2]
  // valid below.
  if (argc < 3) return usage();
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    // The name is a string_view, so this compares characters, not pointers. The loop variable is a
    // reference into kCommands, so the stored address stays valid after the loop.
    if (c.name == argv[1]) command = &c;
  }
  if (!command) return usage();
  Options options;
  bool have_file = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last matches none of the branches below and, as it
    // starts with "--", reaches the usage message.
    const bool has_value = i + 1 < argc;
    if (arg == "--pages" && has_value) {
      // Stepping i takes the value out of the loop, so a value may itself begin with "--". If an
      // option is repeated, the last value wins.
      options.pages = argv[++i];
    } else if (arg == "--password" && has_value) {
      options.password = argv[++i];
    } else if (arg == "--images" && has_value && command->content_options) {
      options.images = argv[++i];
    } else if (arg == "--mode" && has_value && command->table_options) {
      options.mode = argv[++i];
    } else if (arg == "--summary" && command->content_options) {
      options.summary = true;
    } else if (!arg.starts_with("--") && !have_file) {
      // The file may stand before, between or after the options. A second plain argument fails the
      // have_file test and leads to the usage message, as does any unknown option.
      options.file = argv[i];
      have_file = true;
    } else {
      return usage();
    }
  }
  // The count checked at the start does not guarantee a file: "content --summary" has enough
  // arguments but names none.
  if (!have_file) return usage();
  // The command's result becomes the exit status: 0 for success, 1 for a reported failure, 2 for
  // wrong usage such as an unknown mode.
  return command->run(options);
}
