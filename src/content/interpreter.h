// The content-stream interpreter: the operator loop over page content, form
// XObjects and annotation appearances, the graphics state with its save stack,
// and the operations the operators call (path construction, painting and
// clipping here; text, colour and image placement in their own files).
//
// Nothing is rasterised: painting operators append records in device space to
// the interpreter's output lists. Interpretation never fails; an operator whose
// operands do not fit, an unknown operator and a missing resource are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/chunked_list.h"
#include "base/geometry.h"
#include "content/limits.h"
#include "content/page_content.h"
#include "core/cos.h"
#include "core/lexer.h"
#include "image/color_space.h"

namespace tolvex {

class ContentCache;
struct Font;
class PdfFile;

struct DevicePoint {
  double x = 0, y = 0;

  friend constexpr bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// Everything q saves and Q restores, as one unit. Copies are cheap: the font and
// the clip path are shared, never changed in place.
struct GraphicsState {
  // The last clipping path, device space; null when nothing has clipped.
  std::shared_ptr<const std::vector<Subpath>> clip_path;
  Matrix ctm;
  std::shared_ptr<const Font> font; // null when no font is selected
  double font_size = 12;
  double char_spacing = 0;
  double word_spacing = 0;
  double horizontal_scale = 1; // Tz / 100
  double leading = 0;
  double rise = 0;
  double fill_alpha = 1;
  double stroke_alpha = 1;
  double line_width = 1; // user space
  // Intersection of the device boxes of the clipping paths; unbounded at first.
  Box clip_box = Box::unbounded();
  std::int32_t render_mode = 0;
  bool dashed = false;
  Rgb fill_color;
  Rgb stroke_color;
  // The colour spaces cs and CS selected; null for the device spaces that g, rg
  // and k select, in which sc and scn decide by the number of operands.
  std::shared_ptr<const ColorSpace> fill_space;
  std::shared_ptr<const ColorSpace> stroke_space;

  friend bool operator==(const GraphicsState&, const GraphicsState&) = default;
};

// Fonts of one content scope by resource name; a null value remembers a font
// that failed to load.
using FontCache = std::unordered_map<std::string, std::shared_ptr<const Font>>;

// What one page interpretation records, in content order. The page content, its
// forms and its annotation appearances all run on the same interpreter, so the
// lists and the counters accumulate over the page.
struct ContentOutput {
  // Chunked, so that a page of millions of runs is never held twice while it
  // grows.
  ChunkedList<TextRun> runs;
  std::vector<PlacedImage> images;
  std::vector<PaintedPath> paths;
  std::uint64_t failed_images = 0;
  // Paint sequence counter shared by painted paths and placed images; each
  // record takes the next number, the first being 1.
  std::uint64_t paint_seq = 0;
  // Fonts that Tf selected in the page's own content (not in forms or
  // appearances), each once, in the order first selected.
  std::vector<std::shared_ptr<const Font>> selected_fonts;
};

// One page interpretation: the state the operators change (the graphics state
// and its save stack, the text matrices, the path being built), the scope of
// the content being run (file, resources, caches), the work budgets of the page,
// and apart from all of these the output the operators record.
struct ContentInterpreter {
  ContentOutput output;

  // False: images are passed over without being decoded (InterpretOptions).
  bool place_images = true;
  // False: placed pictures hold no bytes (InterpretOptions::image_bytes).
  bool encode_images = true;
  // True: invisible text gives runs marked `invisible` (InterpretOptions).
  bool keep_invisible_text = false;
  // False: painted paths are counted but not kept (InterpretOptions).
  bool keep_paths = true;

  // The current path, device space, and its open subpath (always the last one).
  std::vector<Subpath> path;
  std::optional<std::size_t> current_subpath;
  DevicePoint current_point;
  DevicePoint subpath_start;
  Box pending_clip_box = Box::unbounded();
  bool clip_pending = false;

  GraphicsState state;
  std::vector<GraphicsState> state_stack;
  // Entries below this depth belong to the content that invoked the running form
  // or appearance: its Q cannot pop them.
  std::size_t stack_floor = 0;
  // q operators ignored because the stack was full; their Q is ignored too.
  std::size_t ignored_saves = 0;

  Matrix text_matrix;
  Matrix line_matrix;

  const PdfFile* file = nullptr; // null: resources cannot be looked up
  Dictionary resources;          // of the content being run
  FontCache font_cache;          // of the content being run
  // What the document's pages share, when the caller keeps it; null otherwise.
  ContentCache* cache = nullptr;
  // The objects of the forms and appearances now running, outermost first: one
  // already on the chain is not entered again, so forms that draw each other
  // run once each, however often a form is drawn side by side.
  std::vector<std::uint32_t> nested_chain;
  // Colour spaces that indirect resource entries named, by object number, so
  // that a space (and its tint transform) is read once per page.
  std::unordered_map<std::uint32_t, std::shared_ptr<const ColorSpace>> color_spaces;
  // Colours of tiling patterns by object number (nothing: the pattern gives
  // none), so that a pattern set again and again is read once per page.
  std::unordered_map<std::uint32_t, std::optional<Rgb>> tiling_colors;

  // Work left on this page (content/limits.h): nested contents, their bytes, and
  // what painted paths may still record.
  std::uint64_t nested_runs_left = kNestedRunsPerPage;
  std::uint64_t nested_bytes_left = kNestedBytesPerPage;
  std::uint64_t paint_units_left = kPaintUnitsPerPage;
  // Memory the page's records may still take (kPageRecordBytes).
  std::uint64_t record_bytes_left = kPageRecordBytes;
  // Segments in the current path.
  std::size_t path_segments = 0;

  // The shared base-font name of each font that showed text, so that all runs
  // of a font share one copy of it.
  struct RunFontName {
    std::shared_ptr<const Font> font;
    SharedText name;
  };
  std::unordered_map<const Font*, RunFontName> run_font_names;
  // The font of the last lookup in run_font_names and its name.
  const Font* last_run_font = nullptr;
  SharedText last_run_font_name;

  ContentInterpreter() = default;
  ContentInterpreter(const PdfFile* pdf, Dictionary page_resources)
      : file(pdf), resources(std::move(page_resources)) {}
};

// ---- The operator loop (interpreter.cpp) ---------------------------------------

// Runs one content stream with the interpreter's current state, resources and
// font cache. Returns at once when `depth` >= kMaxContentDepth or the content is
// empty.
void run_content(ContentInterpreter& interpreter, ByteView content, unsigned depth);

// Runs a form's or an annotation appearance's stream as nested content: the
// state, resources and font cache are set aside and restored afterwards, `ctm`
// becomes the state's matrix, and the content cannot pop the states saved by the
// content that invoked it. A stream that does not decode runs nothing, nor one
// whose object is already running further out (a form that draws itself,
// directly or through others). `number` is the object the stream was loaded
// from, under which the document cache keeps its decoded content.
void run_nested_content(ContentInterpreter& interpreter, const Stream& stream, const Matrix& ctm,
                        Dictionary resources, unsigned depth,
                        std::optional<std::uint32_t> number = std::nullopt);

// A matrix from the first six elements of an array; nothing when the array is
// shorter or one of them is not a number.
std::optional<Matrix> read_matrix(const PdfFile& file, const Array& array);

// The next token of a content stream: a stray ">" (which the lexer reads as the
// end) and a stray ")" are skipped, so the rest of the stream still runs.
Token next_content_token(Lexer& lexer);
// Reads an array operand after its "[" up to the matching "]" or the end: numbers,
// strings, names, booleans and nulls are kept, arrays nest (deep ones stand as
// Null), a dictionary stands as Null, keywords are dropped ("5 0 R" leaves 5 and
// 0). At most `max_objects` elements are kept, nested ones included.
Array parse_array_operand(Lexer& lexer, std::size_t max_objects = kInlineValueBudget);
// Skips a dictionary operand after its "<<" up to the matching ">>" or the end.
void skip_dict_operand(Lexer& lexer);
// Reads an inline image after BI: its entries up to ID (abbreviated and full keys
// alike, stored under the full names, with Subtype Image) and its data up to EI.
// The lexer ends up after EI. Nothing when the entries end without ID or no EI
// follows the data (the lexer is then at the end).
std::optional<Stream> read_inline_image(Lexer& lexer);

// The last N operands as numbers: nothing when there are fewer than N or one of
// them is not a Number object itself (references are not followed).
template <std::size_t N>
std::optional<std::array<double, N>> operand_numbers(std::span<const Object> operands) {
  if (operands.size() < N) return std::nullopt;
  std::array<double, N> out{};
  const Object* first = operands.data() + (operands.size() - N);
  for (std::size_t i = 0; i < N; ++i) {
    std::optional<double> value = first[i].as_number();
    if (!value) return std::nullopt;
    out[i] = *value;
  }
  return out;
}

// ---- Paths, painting and clipping (paths.cpp) ----------------------------------

// Path construction from user-space coordinates, mapped by the state's ctm.
void move_to(ContentInterpreter& interpreter, double x, double y);
void line_to(ContentInterpreter& interpreter, double x, double y);
void curve_to(ContentInterpreter& interpreter, double x1, double y1, double x2, double y2,
              double x3, double y3);
// The v operator: the first control point is `c1`, a device point.
void curve_to_v(ContentInterpreter& interpreter, DevicePoint c1, double x2, double y2, double x3,
                double y3);
// Opens a subpath at a device point when none is open.
void ensure_subpath(ContentInterpreter& interpreter, DevicePoint point);
// h: closes the open subpath; nothing when none is open.
void close_subpath(ContentInterpreter& interpreter);
// x y w h re, corners in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1).
void append_rectangle(ContentInterpreter& interpreter, double x, double y, double width,
                      double height);
// Paints the current path (when fill or stroke is set) and ends it.
void paint_path(ContentInterpreter& interpreter, bool fill, bool stroke, bool even_odd, bool close);
// Applies a pending clip and clears the current path.
void end_path(ContentInterpreter& interpreter);
// W and W*: the current path becomes the pending clip.
void set_clip(ContentInterpreter& interpreter);

// Takes `bytes` from the page's record budget; false, and nothing taken, when
// the budget cannot hold them.
bool take_record_bytes(ContentInterpreter& interpreter, std::uint64_t bytes);
// What a record holds on the heap beyond its own size: a string's buffer when it
// does not fit inline, a vector's capacity.
std::uint64_t heap_bytes(const std::string& text);

// Appends a painted path with the next paint sequence number. False, and nothing
// recorded, when it has no subpath or the page's allowance for paths or its
// record budget is spent.
bool record_painted_path(ContentInterpreter& interpreter, PaintedPath path);
// A colour blended towards white by an opacity: unchanged at 1 or more.
Rgb blend_towards_white(Rgb color, double alpha);
// The state's line width in device space: scaled by the square root of the ctm's
// area factor, which counts as 1 for a singular matrix.
double device_line_width(const GraphicsState& state);

// ---- Text (text.cpp) -------------------------------------------------------------

// Moves to the start of a new line: line matrix = translation(tx, ty) × line
// matrix; the text matrix follows.
void next_line(ContentInterpreter& interpreter, double tx, double ty);
void show_text(ContentInterpreter& interpreter, ByteView bytes);
void show_text_array(ContentInterpreter& interpreter, std::span<const Object> elements);
// A number of a TJ array: moves the text position back by `adjustment`
// thousandths of text space (scaled by the font size and horizontal scale).
void shift_text(ContentInterpreter& interpreter, double adjustment);
// The font of a resource name, through the scope's font cache.
std::shared_ptr<const Font> load_font(ContentInterpreter& interpreter, std::string_view name);
// gs: the opacities of an ExtGState resource.
void apply_ext_gstate(ContentInterpreter& interpreter, std::string_view name);

// ---- Colour (color.cpp) ----------------------------------------------------------

// cs and CS: selects a colour space (a device name, Pattern, or a resource of
// /ColorSpace) and sets the colour it starts with. A name that gives no usable
// space selects the device spaces and leaves the colour as it is.
void set_color_space(ContentInterpreter& interpreter, std::string_view name, bool stroke);
// sc, scn, SC, SCN: as many trailing numbers as the selected space has
// components go through that space (a tint transform, a palette, Lab); in the
// device spaces, and when the count does not fit the space, one number is grey,
// three RGB and four CMYK. Before a pattern name, the numbers colour an
// uncoloured pattern through the Pattern space's underlying space.
void set_color_from_operands(ContentInterpreter& interpreter, std::span<const Object> operands,
                             bool stroke);
// scn with a pattern name: the colour of a shading pattern or a coloured tiling
// pattern; patterns that give none leave the colour as it is.
void set_pattern_color(ContentInterpreter& interpreter, std::string_view name, bool stroke);
// sh: fills the clip path with the shading's colour.
void fill_clip_with_shading(ContentInterpreter& interpreter, std::string_view name);
// The values of a shading's /Function: one function's representative values,
// or those of an array of functions (one per component) joined in order.
std::optional<std::vector<double>> eval_shading_function(const PdfFile& file,
                                                         const Dictionary& shading);

// ---- Images (page.cpp) -----------------------------------------------------------

// An image XObject or inline image drawn into the unit square of the ctm.
// `number` is the object of an image XObject (inline images have none), under
// which the document cache keeps its picture.
void place_image(ContentInterpreter& interpreter, const Stream& image,
                 std::optional<std::uint32_t> number = std::nullopt);

} // namespace tolvex
