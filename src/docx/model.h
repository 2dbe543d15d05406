// The in-memory Word document: what the PDF-to-Word conversion builds page by
// page and the package writer turns into a .docx file.
//
// It knows nothing of PDF. Every length is in points on a page whose origin is
// the top-left corner, x growing to the right and y downwards; every colour is a
// text of six hexadecimal digits (red, green, blue). The writers convert units
// at the last moment.
//
// Records own everything they hold. The builders append at the end of a list and
// return a reference to what they appended (for the run builders, the paragraph);
// the reference stays valid until the next element is appended to the same list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"

namespace tolvex {

// How `WordParagraph::line_spacing` is meant.
enum class LineRule : std::uint8_t {
  Exact = 0,   // the line height is exactly line_spacing
  AtLeast = 1, // at least line_spacing
  Auto = 2,    // a multiple of single spacing in points per 12 points: 12 single, 24 double
};

// Horizontal alignment of paragraphs, tables and table cells.
enum class ParagraphAlignment : std::uint8_t {
  Left = 0,
  Center = 1,
  Right = 2,
  Justify = 3,
  Distribute = 4,
};

enum class VerticalTextAlign : std::uint8_t { None = 0, Superscript = 1, Subscript = 2 };

enum class FontStyle : std::uint8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

struct WordRun;

// The text of a shape that is a text box.
struct ShapeTextBox {
  std::vector<WordRun> runs;
  double rotation = 0; // degrees, clockwise
  bool behind_text = false;
  bool relative_to_margin = false; // the shape's x and y are measured from the margins

  friend bool operator==(const ShapeTextBox&, const ShapeTextBox&) = default;
};

// A vector drawing or a text box floating on the page.
struct DrawingShape {
  // Points relative to the shape's top-left corner, y downwards.
  std::vector<Subpath> subpaths;
  // How many consecutive subpaths form each drawn path; the last path takes the
  // subpaths left over, and an empty list means one path of all of them.
  std::vector<std::uint64_t> path_sizes;
  std::string fill_color = "000000";
  std::string stroke_color = "000000";
  // Present: the shape is a text box and not a vector drawing.
  std::optional<ShapeTextBox> text_box;
  double x = 0; // top-left corner from the page edges (the margins for a margin-relative text box)
  double y = 0;
  double width = 0;
  double height = 0;
  double line_width = 1.0;
  bool filled = false;
  bool stroked = false;
  bool even_odd = false; // the source path's fill rule; carried, not written
  bool dashed = false;

  friend bool operator==(const DrawingShape&, const DrawingShape&) = default;
};

// What a run shows: text, a tab, a picture or a shape, never two at once.
struct RunText {
  std::string text;

  friend bool operator==(const RunText&, const RunText&) = default;
};

// A single tab character.
struct RunTab {
  friend bool operator==(const RunTab&, const RunTab&) = default;
};

struct RunPicture {
  Bytes data;           // a complete PNG or JPEG file
  double width = 0;     // displayed size
  double height = 0;    //
  double crop_left = 0; // fractions of the picture cut away at each edge
  double crop_top = 0;
  double crop_right = 0;
  double crop_bottom = 0;
  double x = 0; // top-left corner of an anchored picture from the page edges
  double y = 0;
  std::int32_t rotation = 0; // clockwise degrees, 0..359
  bool is_jpeg = false;
  bool flip_horizontal = false;
  bool flip_vertical = false;
  bool anchored = false; // floats at (x, y) behind the text

  friend bool operator==(const RunPicture&, const RunPicture&) = default;
};

using RunContent = std::variant<RunText, RunTab, RunPicture, DrawingShape>;

// One run of a paragraph, a table-cell line or a text box: what it shows and the
// run properties, the formatting of its text.
struct WordRun {
  RunContent content;
  std::string font = "Calibri"; // family name
  std::string color = "000000";
  std::optional<std::string> highlight; // background of the text
  double size = 11;
  double spacing = 0;        // extra space between characters, may be negative
  double scale = 1.0;        // horizontal scale, 1.0 = 100 %
  double baseline_shift = 0; // positive raises the text
  bool bold = false;
  bool italic = false;
  bool rtl = false;
  bool underline = false;
  bool strike = false;
  VerticalTextAlign vertical_align = VerticalTextAlign::None;

  bool is_text() const { return std::holds_alternative<RunText>(content); }
  bool is_tab() const { return std::holds_alternative<RunTab>(content); }
  // The text of a text run; empty for the other kinds.
  std::string_view text() const {
    const auto* text = std::get_if<RunText>(&content);
    return text ? std::string_view(text->text) : std::string_view();
  }
  // The text of a text run to change; a run of another kind becomes an empty
  // text run first.
  std::string& text_mut() {
    if (!is_text()) content = RunText{};
    return std::get<RunText>(content).text;
  }
  const RunPicture* picture() const { return std::get_if<RunPicture>(&content); }
  RunPicture* picture() { return std::get_if<RunPicture>(&content); }
  const DrawingShape* shape() const { return std::get_if<DrawingShape>(&content); }
  DrawingShape* shape() { return std::get_if<DrawingShape>(&content); }

  friend bool operator==(const WordRun&, const WordRun&) = default;
};

// An absolute text frame: top-left corner from the page edges, size at least 1.
struct ParagraphFrame {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;

  friend bool operator==(const ParagraphFrame&, const ParagraphFrame&) = default;
};

struct ParagraphBorder {
  std::string color;
  double width = 0;

  friend bool operator==(const ParagraphBorder&, const ParagraphBorder&) = default;
};

struct WordParagraph {
  std::optional<ParagraphFrame> frame;
  std::optional<double> line_spacing; // read with line_rule; absent: single spacing
  std::optional<double> first_line_indent;
  std::vector<WordRun> runs;
  std::vector<double> tab_stops; // left tabs in the order added, never negative
  std::optional<ParagraphBorder> bottom_border;
  std::optional<std::string> shading;
  double space_before = 0;
  double space_after = 0;
  double indent_left = 0;
  double indent_right = 0;
  bool bidi = false;
  bool keep_next = false;
  LineRule line_rule = LineRule::Exact;
  ParagraphAlignment alignment = ParagraphAlignment::Left;

  friend bool operator==(const WordParagraph&, const WordParagraph&) = default;
};

// Which grid lines of a table are drawn.
struct TableRules {
  std::vector<bool> row_rules;    // rows + 1 horizontal lines, top first
  std::vector<bool> column_rules; // columns + 1 vertical lines, left first

  friend bool operator==(const TableRules&, const TableRules&) = default;
};

struct WordCellImage {
  Bytes data; // a PNG or JPEG file
  double width = 1;
  double height = 1;
  bool is_jpeg = false;
  bool anchored = false; // floats centred over the cell instead of standing in its text

  friend bool operator==(const WordCellImage&, const WordCellImage&) = default;
};

struct WordTableCell {
  std::string text;                        // lines separated by LF; used when `lines` is empty
  std::vector<std::vector<WordRun>> lines; // styled text, one list of runs per line
  std::optional<WordCellImage> picture;
  std::optional<std::string> shading;
  std::uint64_t row = 0; // grid position of the top-left corner
  std::uint64_t col = 0;
  std::uint64_t row_span = 1; // 0 counts as 1
  std::uint64_t col_span = 1;
  double inset_left = 0;
  double inset_right = 0;
  bool rtl = false;
  bool vertical_center = false;
  ParagraphAlignment alignment = ParagraphAlignment::Left;

  friend bool operator==(const WordTableCell&, const WordTableCell&) = default;
};

struct WordTable {
  std::vector<double> column_widths;
  std::vector<double> row_heights; // minimum heights
  // Each cell once, at its top-left grid position; positions no cell covers are
  // written as empty cells.
  std::vector<WordTableCell> cells;
  std::optional<TableRules> rules; // absent: every grid line is drawn
  double x = 0;                    // top-left corner from the page edges, when floating
  double y = 0;
  std::uint64_t rows = 0;
  std::uint64_t columns = 0;
  double font_size = 0; // size of plain cell text
  double indent = 0;
  bool floating = false;
  ParagraphAlignment alignment = ParagraphAlignment::Left;

  friend bool operator==(const WordTable&, const WordTable&) = default;
};

// A paragraph of the body; framed when its paragraph has a frame.
struct ParagraphBlock {
  WordParagraph paragraph;

  friend bool operator==(const ParagraphBlock&, const ParagraphBlock&) = default;
};

struct TableBlock {
  WordTable table;

  friend bool operator==(const TableBlock&, const TableBlock&) = default;
};

using WordBlock = std::variant<ParagraphBlock, TableBlock>;

// One output page.
struct WordSection {
  std::vector<WordBlock> blocks; // reading order
  double page_width = 0;
  double page_height = 0;
  double margin_left = 0;
  double margin_right = 0;
  double margin_top = 0;
  double margin_bottom = 0;
  // The section break may be carried by the last paragraph instead of one of its own.
  bool break_in_last_paragraph = false;

  friend bool operator==(const WordSection&, const WordSection&) = default;
};

// A font program to embed in the package.
struct WordFont {
  std::string name; // family name written to the font table
  Bytes data;       // the whole TrueType/OpenType program
  FontStyle style = FontStyle::Regular;

  friend bool operator==(const WordFont&, const WordFont&) = default;
};

struct WordDocument {
  std::vector<WordSection> sections; // page order
  std::vector<WordFont> fonts;       // in the order chosen; empty when none is embedded

  friend bool operator==(const WordDocument&, const WordDocument&) = default;
};

// A picture stored in the package, made when the package writer registers it.
struct MediaItem {
  std::string name;            // inside word/media/: "image" + number + ".jpg" or ".png"
  Bytes data;                  // the picture file, unchanged
  std::string relationship_id; // "rId" + (number + 100)
  std::uint64_t number = 0;    // 1-based position in the media list; the picture's object id

  friend bool operator==(const MediaItem&, const MediaItem&) = default;
};

// The model's text of a colour: six upper-case hexadecimal digits, red first.
std::string color_text(Rgb color);

// A run with every default: empty text, Calibri 11 pt in black, scale 1.0, no
// picture or shape, every flag off.
WordRun default_word_run();

// A shape with both colours black, line width 1.0, no subpaths, no text box, a
// zero box and every flag off.
DrawingShape default_drawing_shape();

// Appends a section of the given page size with no blocks and zero margins.
WordSection& add_section(WordDocument& document, double page_width, double page_height);

// Appends a paragraph with every default.
WordParagraph& add_paragraph(WordSection& section);

// Appends a paragraph framed at (x, y) with width and height raised to at least
// 1 (NaN gives 1), and exact line spacing equal to that height.
WordParagraph& add_frame_paragraph(WordSection& section, double x, double y, double width,
                                   double height);

// Moves the table into a new block at the end of the section.
WordTable& add_table(WordSection& section, WordTable table);

// Appends a left tab stop; a position that is not above 0 (NaN included) becomes 0.
WordParagraph& add_tab_stop(WordParagraph& paragraph, double position);

// Appends a tab run.
WordParagraph& add_tab_run(WordParagraph& paragraph);

// Appends a text run of the characters of `text` that XML allows (TAB, LF, CR,
// U+0020..U+D7FF, U+E000..U+FFFD) with the given size, font, styles and colour;
// when no character is left it appends nothing.
WordParagraph& add_text_run(WordParagraph& paragraph, std::string_view text, double size,
                            std::string_view font, bool bold, bool italic, std::string_view color);

// Appends a picture standing in the line: width and height raised to at least 1
// (NaN gives 1), the rotation reduced into 0..359, crops and flips as given.
WordParagraph& add_inline_picture(WordParagraph& paragraph, Bytes data, bool is_jpeg, double width,
                                  double height, std::int32_t rotation, double crop_left,
                                  double crop_top, double crop_right, double crop_bottom,
                                  bool flip_horizontal, bool flip_vertical);

// As add_inline_picture, but the picture floats behind the text with its
// top-left corner at (x, y), which are stored unchanged.
WordParagraph& add_anchored_picture(WordParagraph& paragraph, Bytes data, bool is_jpeg,
                                    double width, double height, double x, double y,
                                    std::int32_t rotation, double crop_left, double crop_top,
                                    double crop_right, double crop_bottom, bool flip_horizontal,
                                    bool flip_vertical);

// Appends a run showing the shape.
WordParagraph& add_shape_run(WordParagraph& paragraph, DrawingShape shape);

} // namespace tolvex
