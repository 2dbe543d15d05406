/*
 * Builds the document model by appending: sections to a document, paragraphs and tables to a
 * section, runs and tab stops to a paragraph. The section and block functions return the element
 * now stored in its container, so callers fill it in place, while the run and tab functions return
 * the paragraph they were given, so calls can be chained. Picture and frame sizes and tab
 * positions are raised to a minimum on entry, which also replaces NaN.
 */
#include "docx/model.h"

#include <utility>

#include "base/unicode.h"

namespace tolvex {
namespace {

// The value, or `low` when it is below `low` or not a number.
double at_least(double value, double low) { return value > low ? value : low; }

// The remainder with the sign of the rotation, moved into 0..359.
std::int32_t normalized_rotation(std::int32_t rotation) {
  // The remainder keeps the sign of the rotation: 450 gives 90, and -90 stays -90 and becomes 270.
  // Adding after the remainder cannot overflow.
  std::int32_t r = rotation % 360;
  return r < 0 ? r + 360 : r;
}

// Shared by inline and anchored pictures. The position and the anchored flag keep their defaults
// here, and width and height are at least 1. Crops and flips are stored as given.
WordRun picture_run(Bytes data, bool is_jpeg, double width, double height, std::int32_t rotation,
                    double crop_left, double crop_top, double crop_right, double crop_bottom,
                    bool flip_horizontal, bool flip_vertical) {
  RunPicture picture;
  picture.data = std::move(data);
  picture.is_jpeg = is_jpeg;
  picture.width = at_least(width, 1);
  picture.height = at_least(height, 1);
  picture.rotation = normalized_rotation(rotation);
  picture.crop_left = crop_left;
  picture.crop_top = crop_top;
  picture.crop_right = crop_right;
  picture.crop_bottom = crop_bottom;
  picture.flip_horizontal = flip_horizontal;
  picture.flip_vertical = flip_vertical;
  WordRun run = default_word_run();
  run.content = std::move(picture);
  return run;
}

} // namespace

// Six digits without a leading "#", high half of each channel first: red 255, green 128, blue 0
// gives FF8000.
std::string color_text(Rgb color) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t channel : {color.red, color.green, color.blue}) {
    out += kDigits[channel >> 4];
    out += kDigits[channel & 0x0F];
  }
  return out;
}

WordRun default_word_run() { return WordRun{}; }

DrawingShape default_drawing_shape() { return DrawingShape{}; }

// Only the page size is set; margins keep the defaults of WordSection until the caller changes
// them.
WordSection& add_section(WordDocument& document, double page_width, double page_height) {
  WordSection& section = document.sections.emplace_back();
  section.page_width = page_width;
  section.page_height = page_height;
  return section;
}

// The get cannot throw, because the block just appended holds a ParagraphBlock.
WordParagraph& add_paragraph(WordSection& section) {
  return std::get<ParagraphBlock>(section.blocks.emplace_back(ParagraphBlock{})).paragraph;
}

// A paragraph placed at a fixed position, with one line as high as its frame.
WordParagraph& add_frame_paragraph(WordSection& section, double x, double y, double width,
                                   double height) {
  WordParagraph& paragraph = add_paragraph(section);
  ParagraphFrame frame{x, y, at_least(width, 1), at_least(height, 1)};
  // Taken from the frame and not from the parameter, so both agree after the minimum is applied: a
  // height of 0 gives a frame and a line of 1.
  paragraph.line_spacing = frame.height;
  paragraph.line_rule = LineRule::Exact;
  paragraph.frame = frame;
  return paragraph;
}

WordTable& add_table(WordSection& section, WordTable table) {
  return std::get<TableBlock>(section.blocks.emplace_back(TableBlock{std::move(table)})).table;
}

// A negative or NaN position becomes 0. Stops keep the order of the calls; they are neither sorted
// nor checked for duplicates.
WordParagraph& add_tab_stop(WordParagraph& paragraph, double position) {
  paragraph.tab_stops.push_back(at_least(position, 0));
  return paragraph;
}

WordParagraph& add_tab_run(WordParagraph& paragraph) {
  WordRun& run = paragraph.runs.emplace_back(default_word_run());
  run.content = RunTab{};
  return paragraph;
}

// Text with no character left after filtering adds no run at all, so a caller cannot rely on the
// last run being the one it asked for.
WordParagraph& add_text_run(WordParagraph& paragraph, std::string_view text, double size,
                            std::string_view font, bool bold, bool italic, std::string_view color) {
  // Filtering comes before the emptiness test, so text made up only of dropped characters counts
  // as empty too.
  std::string kept = keep_xml_bmp_chars(text);
  if (kept.empty()) return paragraph;
  WordRun& run = paragraph.runs.emplace_back(default_word_run());
  run.content = RunText{std::move(kept)};
  run.size = size;
  run.font = std::string(font);
  run.color = std::string(color);
  run.bold = bold;
  run.italic = italic;
  return paragraph;
}

WordParagraph& add_inline_picture(WordParagraph& paragraph, Bytes data, bool is_jpeg, double width,
                                  double height, std::int32_t rotation, double crop_left,
                                  double crop_top, double crop_right, double crop_bottom,
                                  bool flip_horizontal, bool flip_vertical) {
  paragraph.runs.push_back(picture_run(std::move(data), is_jpeg, width, height, rotation, crop_left,
                                       crop_top, crop_right, crop_bottom, flip_horizontal,
                                       flip_vertical));
  return paragraph;
}

// The position is stored unchanged, so it may be negative.
WordParagraph& add_anchored_picture(WordParagraph& paragraph, Bytes data, bool is_jpeg,
                                    double width, double height, double x, double y,
                                    std::int32_t rotation, double crop_left, double crop_top,
                                    double crop_right, double crop_bottom, bool flip_horizontal,
                                    bool flip_vertical) {
  // The run is completed as a local value and then moved in, so the paragraph receives it with its
  // position and anchored flag already set.
  WordRun run = picture_run(std::move(data), is_jpeg, width, height, rotation, crop_left, crop_top,
                            crop_right, crop_bottom, flip_horizontal, flip_vertical);
  RunPicture& picture = std::get<RunPicture>(run.content);
  picture.x = x;
  picture.y = y;
  picture.anchored = true;
  paragraph.runs.push_back(std::move(run));
  return paragraph;
}

// The shape is moved in as it is. Its drawing id and stacking number are not part of the model;
// they are assigned when the document is written.
WordParagraph& add_shape_run(WordParagraph& paragraph, DrawingShape shape) {
  WordRun& run = paragraph.runs.emplace_back(default_word_run());
  run.content = std::move(shape);
  return paragraph;
}

} // namespace tolvex
