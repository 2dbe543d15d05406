// tolvex-dump: a developer's view of what the library finds in a PDF. Not a
// host: it links the modules directly and prints their records.
//
//   tolvex-dump layout FILE [--pages SEL] [--password PW]
//
// prints the PageLayout of each selected page as one JSON object per line:
// page size and flags, text lines with their runs, images, paths and fonts.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "convert/extract.h"
#include "core/document.h"
#include "core/page_range.h"
#include "ffi/json.h"

namespace tolvex {
namespace {

int usage() {
  std::fputs("usage: tolvex-dump layout FILE [--pages SEL] [--password PW]\n", stderr);
  return 2;
}

// Appends JSON members to one object.
class Out {
public:
  explicit Out(std::string& text) : text_(text) { text_.push_back('{'); }
  ~Out() { text_.push_back('}'); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  Out& number(std::string_view name, double value) {
    key(name);
    if (!std::isfinite(value)) {
      text_ += "null";
      return *this;
    }
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, result.ptr);
    return *this;
  }
  Out& integer(std::string_view name, std::uint64_t value) {
    key(name);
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
    static constexpr char hex[] = "0123456789abcdef";
    text_ += "\"#";
    for (std::uint8_t channel : {rgb.red, rgb.green, rgb.blue}) {
      text_.push_back(hex[channel >> 4]);
      text_.push_back(hex[channel & 15]);
    }
    text_.push_back('"');
    return *this;
  }
  // Starts an array member; each element is written by `element(i)`.
  template <class Element> Out& array(std::string_view name, std::size_t count, Element element) {
    key(name);
    text_.push_back('[');
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text_.push_back(',');
      element(i);
    }
    text_.push_back(']');
    return *this;
  }

private:
  void key(std::string_view name) {
    if (text_.back() != '{') text_.push_back(',');
    text_ += json_quote(name);
    text_.push_back(':');
  }

  std::string& text_;
};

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
      .colour("color", run.color);
}

void write_page(std::string& text, std::size_t index, const PageLayout& page) {
  Out out(text);
  out.integer("page", index + 1)
      .number("width", page.width)
      .number("height", page.height)
      .boolean("rotation_normalised", page.rotation_normalised)
      .integer("failed_images", page.failed_images);
  out.array("lines", page.lines.size(), [&](std::size_t i) {
    const TextLine& line = page.lines[i];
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

int dump_layout(const std::string& path, const std::optional<std::string>& password,
                const std::optional<std::string>& pages) {
  std::optional<std::vector<PageRange>> selection;
  if (pages && !is_blank(*pages)) {
    auto ranges = parse_page_ranges(*pages);
    if (!ranges) {
      std::fprintf(stderr, "%s\n", ranges.error().display().c_str());
      return 1;
    }
    selection = std::move(*ranges);
  }
  auto document = Document::open(path, password);
  if (!document) {
    std::fprintf(stderr, "%s\n", document.error().display().c_str());
    return 1;
  }
  const std::vector<std::size_t> indices = selected_page_indices(*document, selection);
  std::size_t next = 0;
  auto done = extract_each_page(*document, indices, ConvertContext{}, [&](PageLayout&& page) {
    std::string text;
    write_page(text, indices.at(next++), page);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
  });
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().display().c_str());
    return 1;
  }
  return 0;
}

} // namespace
} // namespace tolvex

int main(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]) != "layout") return tolvex::usage();
  std::optional<std::string> file;
  std::optional<std::string> password;
  std::optional<std::string> pages;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--pages" || arg == "--password") && i + 1 < argc) {
      (arg == "--pages" ? pages : password) = argv[++i];
    } else if (!arg.starts_with("--") && !file) {
      file = argv[i];
    } else {
      return tolvex::usage();
    }
  }
  if (!file) return tolvex::usage();
  return tolvex::dump_layout(*file, password, pages);
}
