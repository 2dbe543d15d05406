#include "content/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/numeric.h"
#include "content/page.h"
#include "core/file.h"
#include "core/lexer.h"

namespace tolvex {

namespace {

// The Object of a Number, String, Name, boolean or null token.
std::optional<Object> simple_object(const Token& token) {
  switch (token.kind) {
  case TokenKind::Number: return Object::number(token.number);
  case TokenKind::String: {
    ByteView bytes = token.bytes();
    return Object::string(Bytes(bytes.begin(), bytes.end()));
  }
  case TokenKind::Name: return Object::name(std::string(token.text()));
  case TokenKind::True: return Object::boolean(true);
  case TokenKind::False: return Object::boolean(false);
  case TokenKind::Null: return Object::null();
  default: return std::nullopt;
  }
}

// Counts nesting from 1 and reads until it is back at 0 or the data ends.
void skip_nested(Lexer& lexer, TokenKind open, TokenKind close) {
  std::size_t depth = 1;
  while (depth > 0) {
    Token token = next_content_token(lexer);
    if (token.kind == TokenKind::Eof) return;
    if (token.kind == open) {
      ++depth;
    } else if (token.kind == close) {
      --depth;
    }
  }
}

// How an array or dictionary value is read: every element (nested ones
// included) takes one unit of `budget`, and elements beyond it are read and
// dropped; dictionaries inside are kept or stand as Null.
struct ValueReader {
  Lexer& lexer;
  std::size_t budget;
  bool keep_dictionaries;

  bool take() {
    if (budget == 0) return false;
    --budget;
    return true;
  }

  // The value that starts with `token`, or nothing for a token that gives none
  // (keywords, closing brackets, the end).
  std::optional<Object> value(const Token& token, unsigned depth) {
    switch (token.kind) {
    case TokenKind::ArrayStart:
      if (depth >= kMaxArrayDepth || budget == 0) {
        skip_nested(lexer, TokenKind::ArrayStart, TokenKind::ArrayEnd);
        return Object::null();
      }
      return Object(array(depth + 1));
    case TokenKind::DictionaryStart:
      if (!keep_dictionaries || depth >= kMaxArrayDepth || budget == 0) {
        skip_dict_operand(lexer);
        return Object::null();
      }
      return Object(dictionary(depth + 1));
    default: return simple_object(token);
    }
  }

  // After "[", up to "]" or the end. Keywords and ">>" are dropped, so "5 0 R"
  // leaves the two numbers.
  Array array(unsigned depth) {
    Array out;
    for (;;) {
      Token token = next_content_token(lexer);
      if (token.kind == TokenKind::Eof || token.kind == TokenKind::ArrayEnd) return out;
      if (token.kind == TokenKind::DictionaryEnd || token.kind == TokenKind::Keyword) continue;
      bool keep = take();
      std::optional<Object> element = value(token, depth);
      if (keep && element) out.push_back(std::move(*element));
    }
  }

  // After "<<", up to ">>" or the end: a name and the value after it make an
  // entry; anything else at the place of a key is dropped.
  Dictionary dictionary(unsigned depth) {
    Dictionary out;
    for (;;) {
      Token token = next_content_token(lexer);
      if (token.kind == TokenKind::Eof || token.kind == TokenKind::DictionaryEnd) return out;
      if (token.kind != TokenKind::Name) continue;
      std::string key(token.text());
      Token next = next_content_token(lexer);
      if (next.kind == TokenKind::Eof || next.kind == TokenKind::DictionaryEnd) return out;
      bool keep = take();
      std::optional<Object> entry = value(next, depth);
      if (keep && entry) out.set(std::move(key), std::move(*entry));
    }
  }
};

// The operands collected since the last operator. The vector is reused from
// operator to operator; `weights_` holds the objects each operand counts.
class OperandStack {
public:
  OperandStack() {
    items_.reserve(8);
    weights_.reserve(8);
  }

  std::span<const Object> view() const { return items_; }

  void push(Object object, std::size_t weight = 1) {
    make_room(weight);
    items_.push_back(std::move(object));
    weights_.push_back(weight);
    total_ += weight;
  }

  void push_array(Lexer& lexer) {
    make_room(kOperandObjectBudget / 2);
    const std::size_t budget = kOperandObjectBudget - total_;
    ValueReader reader{lexer, budget, false};
    Array array = reader.array(1);
    const std::size_t weight = budget - reader.budget + 1;
    items_.push_back(Object(std::move(array)));
    weights_.push_back(weight);
    total_ += weight;
  }

  void clear() {
    items_.clear();
    weights_.clear();
    total_ = 0;
  }

private:
  // Drops the oldest operands until `weight` more objects fit, with room to
  // spare for as many again, so that this happens rarely.
  void make_room(std::size_t weight) {
    if (total_ + weight <= kOperandObjectBudget) return;
    const std::size_t target = (kOperandObjectBudget - weight) / 2;
    std::size_t drop = 0;
    while (drop < items_.size() && total_ > target) {
      total_ -= weights_[drop];
      ++drop;
    }
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(drop));
    weights_.erase(weights_.begin(), weights_.begin() + static_cast<std::ptrdiff_t>(drop));
  }

  std::vector<Object> items_;
  std::vector<std::size_t> weights_;
  std::size_t total_ = 0;
};

// Operator names of up to three bytes packed with their length into one
// integer, so that the dispatch is a single switch.
constexpr std::uint32_t operator_key(std::string_view name) {
  if (name.empty() || name.size() > 3) return 0;
  std::uint32_t key = static_cast<std::uint32_t>(name.size()) << 24;
  for (std::size_t i = 0; i < name.size(); ++i) {
    key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (16 - 8 * i);
  }
  return key;
}

constexpr std::uint32_t op(std::string_view name) { return operator_key(name); }

const Object* last_operand(std::span<const Object> operands) {
  return operands.empty() ? nullptr : &operands.back();
}

std::optional<double> last_number(std::span<const Object> operands) {
  const Object* last = last_operand(operands);
  return last ? last->as_number() : std::nullopt;
}

const std::string* last_name(std::span<const Object> operands) {
  const Object* last = last_operand(operands);
  return last ? last->as_name() : nullptr;
}

const Bytes* last_string(std::span<const Object> operands) {
  const Object* last = last_operand(operands);
  return last ? last->as_string() : nullptr;
}

Matrix matrix_of(const std::array<double, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

// d: dashed when some operand is an array holding a positive number.
bool has_dash(std::span<const Object> operands) {
  for (const Object& operand : operands) {
    const Array* array = operand.as_array();
    if (!array) continue;
    for (const Object& element : *array) {
      std::optional<double> value = element.as_number();
      if (value && *value > 0) return true;
    }
  }
  return false;
}

void save_state(ContentInterpreter& in) {
  if (in.state_stack.size() >= kMaxSavedStates) {
    ++in.ignored_saves;
    return;
  }
  in.state_stack.push_back(in.state);
}

void restore_state(ContentInterpreter& in) {
  if (in.ignored_saves > 0) {
    --in.ignored_saves;
    return;
  }
  if (in.state_stack.size() <= in.stack_floor) return;
  in.state = std::move(in.state_stack.back());
  in.state_stack.pop_back();
}

// ---- Inline images ------------------------------------------------------------------

// The full key an inline image dictionary keeps for an abbreviated or full key.
std::optional<std::string_view> inline_image_key(std::string_view key) {
  struct Pair {
    std::string_view abbreviation, full;
  };
  static constexpr Pair kKeys[] = {
      {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"D", "Decode"},
      {"DP", "DecodeParms"},       {"F", "Filter"},      {"H", "Height"},
      {"IM", "ImageMask"},         {"W", "Width"},
  };
  for (const Pair& pair : kKeys) {
    if (key == pair.abbreviation || key == pair.full) return pair.full;
  }
  return std::nullopt;
}

bool is_white_or_delimiter(std::uint8_t byte) { return !is_pdf_regular(byte); }

// The position of the EI that ends inline image data starting at `start`: white
// space or a delimiter before it, and white space, a delimiter or the end after it.
std::optional<std::size_t> find_inline_image_end(ByteView data, std::size_t start) {
  const std::size_t size = data.size();
  std::size_t i = start;
  while (i + 1 < size) {
    const void* found = std::memchr(data.data() + i, 'E', size - 1 - i);
    if (!found) return std::nullopt;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data.data());
    if (data[i + 1] == 'I' && i > 0 && is_white_or_delimiter(data[i - 1]) &&
        (i + 2 == size || is_white_or_delimiter(data[i + 2]))) {
      return i;
    }
    ++i;
  }
  return std::nullopt;
}

// ---- XObjects -----------------------------------------------------------------------

// Do: an image is placed, a form runs as nested content one level down.
void invoke_xobject(ContentInterpreter& in, const std::string& name, unsigned depth) {
  if (!in.file) return;
  const PdfFile& file = *in.file;
  std::optional<Dictionary> xobjects = dict_get_dict(file, in.resources, "XObject");
  if (!xobjects) return;
  const Object* entry = xobjects->get(name);
  if (!entry) return;
  std::optional<Stream> stream = resolve_stream(file, *entry);
  if (!stream) return;
  std::optional<std::string> subtype = dict_get_name(file, stream->dictionary, "Subtype");
  if (!subtype) return;
  std::optional<std::uint32_t> number;
  if (std::optional<ObjectRef> ref = entry->as_ref()) number = ref->number;
  if (*subtype == "Image") {
    place_image(in, *stream, number);
    return;
  }
  if (*subtype != "Form") return;
  // The form is not clipped to its BBox.
  Matrix matrix;
  if (std::optional<Array> array = dict_get_array(file, stream->dictionary, "Matrix")) {
    if (std::optional<Matrix> m = read_matrix(file, *array)) matrix = *m;
  }
  std::optional<Dictionary> resources = dict_get_dict(file, stream->dictionary, "Resources");
  run_nested_content(in, *stream, matrix.then(in.state.ctm),
                     resources ? std::move(*resources) : in.resources, depth + 1, number);
}

// ---- The operator table ---------------------------------------------------------------

void execute_operator(ContentInterpreter& in, std::string_view name,
                      std::span<const Object> operands, Lexer& lexer, unsigned depth) {
  GraphicsState& gs = in.state;
  switch (operator_key(name)) {
  // Graphics state.
  case op("q"): save_state(in); break;
  case op("Q"): restore_state(in); break;
  case op("cm"):
    if (auto v = operand_numbers<6>(operands)) gs.ctm = matrix_of(*v).then(gs.ctm);
    break;
  case op("w"):
    if (auto v = last_number(operands)) gs.line_width = *v > 0 ? *v : 0; // NaN gives 0
    break;
  case op("d"): gs.dashed = has_dash(operands); break;
  case op("gs"):
    if (const std::string* n = last_name(operands)) apply_ext_gstate(in, *n);
    break;

  // Path construction.
  case op("m"):
    if (auto v = operand_numbers<2>(operands)) move_to(in, (*v)[0], (*v)[1]);
    break;
  case op("l"):
    if (auto v = operand_numbers<2>(operands)) line_to(in, (*v)[0], (*v)[1]);
    break;
  case op("c"):
    if (auto v = operand_numbers<6>(operands)) {
      curve_to(in, (*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]);
    }
    break;
  case op("v"):
    if (auto v = operand_numbers<4>(operands)) {
      curve_to_v(in, in.current_point, (*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    }
    break;
  case op("y"):
    if (auto v = operand_numbers<4>(operands)) {
      curve_to(in, (*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[2], (*v)[3]);
    }
    break;
  case op("h"): close_subpath(in); break;
  case op("re"):
    if (auto v = operand_numbers<4>(operands))
      append_rectangle(in, (*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    break;

  // Painting and clipping.
  case op("f"):
  case op("F"): paint_path(in, true, false, false, false); break;
  case op("f*"): paint_path(in, true, false, true, false); break;
  case op("S"): paint_path(in, false, true, false, false); break;
  case op("s"): paint_path(in, false, true, false, true); break;
  case op("B"): paint_path(in, true, true, false, false); break;
  case op("B*"): paint_path(in, true, true, true, false); break;
  case op("b"): paint_path(in, true, true, false, true); break;
  case op("b*"): paint_path(in, true, true, true, true); break;
  case op("n"): end_path(in); break;
  case op("W"):
  case op("W*"): set_clip(in); break;

  // Colour.
  // g, rg and k (and their stroke forms) also select their device space.
  case op("g"):
    if (auto v = last_number(operands)) {
      std::uint8_t c = color_channel(*v);
      gs.fill_color = {c, c, c};
      gs.fill_space.reset();
    }
    break;
  case op("G"):
    if (auto v = last_number(operands)) {
      std::uint8_t c = color_channel(*v);
      gs.stroke_color = {c, c, c};
      gs.stroke_space.reset();
    }
    break;
  case op("rg"):
    if (auto v = operand_numbers<3>(operands)) {
      gs.fill_color = {color_channel((*v)[0]), color_channel((*v)[1]), color_channel((*v)[2])};
      gs.fill_space.reset();
    }
    break;
  case op("RG"):
    if (auto v = operand_numbers<3>(operands)) {
      gs.stroke_color = {color_channel((*v)[0]), color_channel((*v)[1]), color_channel((*v)[2])};
      gs.stroke_space.reset();
    }
    break;
  case op("k"):
    if (auto v = operand_numbers<4>(operands)) {
      gs.fill_color = cmyk_to_rgb((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
      gs.fill_space.reset();
    }
    break;
  case op("K"):
    if (auto v = operand_numbers<4>(operands)) {
      gs.stroke_color = cmyk_to_rgb((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
      gs.stroke_space.reset();
    }
    break;
  case op("cs"):
  case op("CS"):
    if (const std::string* n = last_name(operands)) set_color_space(in, *n, name[0] == 'C');
    break;
  case op("sc"):
  case op("scn"):
  case op("SC"):
  case op("SCN"): {
    const bool stroke = name[0] == 'S';
    set_color_from_operands(in, operands, stroke);
    if (const std::string* n = last_name(operands)) set_pattern_color(in, *n, stroke);
    break;
  }
  case op("sh"):
    if (const std::string* n = last_name(operands)) fill_clip_with_shading(in, *n);
    break;

  // Text state and positioning.
  case op("BT"): in.text_matrix = in.line_matrix = Matrix::identity(); break;
  case op("Tc"):
    if (auto v = last_number(operands)) gs.char_spacing = *v;
    break;
  case op("Tw"):
    if (auto v = last_number(operands)) gs.word_spacing = *v;
    break;
  case op("Tz"):
    if (auto v = last_number(operands)) gs.horizontal_scale = *v / 100;
    break;
  case op("TL"):
    if (auto v = last_number(operands)) gs.leading = *v;
    break;
  case op("Ts"):
    if (auto v = last_number(operands)) gs.rise = *v;
    break;
  case op("Tr"):
    if (auto v = last_number(operands)) gs.render_mode = saturating_cast<std::int32_t>(*v);
    break;
  case op("Tf"):
    if (operands.size() >= 2) {
      const std::string* font_name = operands[operands.size() - 2].as_name();
      std::optional<double> size = operands.back().as_number();
      if (font_name && size) {
        gs.font = load_font(in, *font_name);
        in.state.font_size = *size;
        // The page's fonts are those its own content selects.
        if (depth == 0 && gs.font &&
            std::find(in.output.selected_fonts.begin(), in.output.selected_fonts.end(), gs.font) ==
                in.output.selected_fonts.end()) {
          in.output.selected_fonts.push_back(gs.font);
        }
      }
    }
    break;
  case op("Td"):
    if (auto v = operand_numbers<2>(operands)) next_line(in, (*v)[0], (*v)[1]);
    break;
  case op("TD"):
    if (auto v = operand_numbers<2>(operands)) {
      gs.leading = -(*v)[1];
      next_line(in, (*v)[0], (*v)[1]);
    }
    break;
  case op("Tm"):
    if (auto v = operand_numbers<6>(operands)) in.text_matrix = in.line_matrix = matrix_of(*v);
    break;
  case op("T*"): next_line(in, 0, -gs.leading); break;

  // Text showing.
  case op("Tj"):
    if (const Bytes* s = last_string(operands)) show_text(in, *s);
    break;
  case op("TJ"):
    if (const Object* last = last_operand(operands); last && last->as_array()) {
      show_text_array(in, last->as_array()->items());
    }
    break;
  case op("'"):
    next_line(in, 0, -gs.leading);
    if (const Bytes* s = last_string(operands)) show_text(in, *s);
    break;
  case op("\""):
    if (operands.size() >= 3) {
      std::optional<double> aw = operands[operands.size() - 3].as_number();
      std::optional<double> ac = operands[operands.size() - 2].as_number();
      const Bytes* s = operands.back().as_string();
      if (aw && ac && s) {
        gs.word_spacing = *aw;
        gs.char_spacing = *ac;
        next_line(in, 0, -gs.leading);
        show_text(in, *s);
      }
    }
    break;

  // XObjects and inline images.
  case op("Do"):
    if (const std::string* n = last_name(operands)) invoke_xobject(in, *n, depth);
    break;
  case op("BI"):
    if (std::optional<Stream> image = read_inline_image(lexer)) place_image(in, *image);
    break;
  default: break;
  }
}

} // namespace

Token next_content_token(Lexer& lexer) {
  for (;;) {
    Token token = lexer.next_token();
    if (token.kind == TokenKind::Eof) {
      if (lexer.position < lexer.data.size()) continue;
      return token;
    }
    if (token.kind == TokenKind::Keyword && token.text() == ")") continue;
    return token;
  }
}

void skip_dict_operand(Lexer& lexer) {
  skip_nested(lexer, TokenKind::DictionaryStart, TokenKind::DictionaryEnd);
}

Array parse_array_operand(Lexer& lexer, std::size_t max_objects) {
  return ValueReader{lexer, max_objects, false}.array(1);
}

std::optional<Stream> read_inline_image(Lexer& lexer) {
  Dictionary dict;
  for (bool collecting = true; collecting;) {
    Token token = next_content_token(lexer);
    switch (token.kind) {
    case TokenKind::Eof: return std::nullopt;
    case TokenKind::Keyword:
      if (token.text() == "ID") collecting = false;
      if (token.text() == "EI") return std::nullopt;
      break;
    case TokenKind::Name: {
      std::optional<std::string_view> key = inline_image_key(token.text());
      Token value = next_content_token(lexer);
      std::optional<Object> object;
      switch (value.kind) {
      case TokenKind::Eof: return std::nullopt;
      case TokenKind::ArrayStart:
      case TokenKind::DictionaryStart:
        // Decode parameters are dictionaries (or arrays of them), so both are
        // read whole here.
        object = ValueReader{lexer, kInlineValueBudget, true}.value(value, 0);
        break;
      case TokenKind::Keyword:
        // A key without a value directly before ID still ends the entries.
        if (value.text() == "ID") collecting = false;
        if (value.text() == "EI") return std::nullopt;
        break;
      default: object = simple_object(value); break;
      }
      if (key && object) dict.set(*key, std::move(*object));
      break;
    }
    default: break;
    }
  }

  const ByteView data = lexer.data;
  std::size_t start = lexer.position;
  // One white-space or delimiter byte separates ID from the data, and only one:
  // an LF after a CR is already data.
  if (start < data.size() && is_white_or_delimiter(data[start])) ++start;
  std::optional<std::size_t> end_marker = find_inline_image_end(data, start);
  if (!end_marker) {
    lexer.position = data.size();
    return std::nullopt;
  }
  // Only the end of line (or the one white-space byte) before EI is cut off: the
  // data keeps its own last bytes, binary samples and hexadecimal ">" alike.
  std::size_t end = *end_marker;
  if (end > start && is_pdf_white_space(data[end - 1])) {
    --end;
    if (data[end] == '\n' && end > start && data[end - 1] == '\r') --end;
  }
  lexer.position = *end_marker + 2;

  dict.set("Subtype", Object::name("Image"));
  return Stream(std::move(dict), Bytes(data.begin() + static_cast<std::ptrdiff_t>(start),
                                       data.begin() + static_cast<std::ptrdiff_t>(end)));
}

std::optional<Matrix> read_matrix(const PdfFile& file, const Array& array) {
  if (array.size() < 6) return std::nullopt;
  std::optional<std::vector<double>> v = number_array(file, array, 6);
  if (!v) return std::nullopt;
  const std::vector<double>& m = *v;
  return Matrix{m.at(0), m.at(1), m.at(2), m.at(3), m.at(4), m.at(5)};
}

// The decoded content of a form or appearance, through the document cache when
// there is one and the stream has an object number.
std::shared_ptr<const Bytes> nested_content_bytes(ContentInterpreter& in, const Stream& stream,
                                                  std::optional<std::uint32_t> number) {
  if (number && in.cache) {
    if (std::shared_ptr<const Bytes> cached = in.cache->form(*number)) return cached;
  }
  Result<Bytes> content = decode_stream_data(*in.file, stream);
  if (!content) return nullptr;
  auto bytes = std::make_shared<const Bytes>(std::move(*content));
  if (number && in.cache) in.cache->keep_form(*number, bytes);
  return bytes;
}

void run_nested_content(ContentInterpreter& in, const Stream& stream, const Matrix& ctm,
                        Dictionary resources, unsigned depth, std::optional<std::uint32_t> number) {
  if (depth >= kMaxContentDepth || in.nested_runs_left == 0) return;
  if (number &&
      std::find(in.nested_chain.begin(), in.nested_chain.end(), *number) != in.nested_chain.end()) {
    return;
  }
  --in.nested_runs_left;

  // Everything the nested content may change is set aside first.
  GraphicsState saved_state = in.state;
  Dictionary saved_resources = std::exchange(in.resources, std::move(resources));
  FontCache saved_fonts = std::exchange(in.font_cache, FontCache{});
  const std::size_t saved_floor = std::exchange(in.stack_floor, in.state_stack.size());
  const std::size_t saved_ignored = std::exchange(in.ignored_saves, 0);
  in.state.ctm = ctm;

  if (in.file) {
    if (std::shared_ptr<const Bytes> content = nested_content_bytes(in, stream, number);
        content && content->size() <= in.nested_bytes_left) {
      in.nested_bytes_left -= content->size();
      if (number) in.nested_chain.push_back(*number);
      run_content(in, *content, depth);
      if (number) in.nested_chain.pop_back();
    }
  }

  // The states the content saved and left on the stack go; those of the invoking
  // content were out of its reach.
  in.state_stack.resize(in.stack_floor);
  in.stack_floor = saved_floor;
  in.ignored_saves = saved_ignored;
  in.state = std::move(saved_state);
  in.resources = std::move(saved_resources);
  in.font_cache = std::move(saved_fonts);
}

namespace {

// "[ … ] TJ" whose array holds strings and numbers alone, as nearly every
// page's does, is shown straight from the tokens: no Object is made of its
// elements. Keywords and ">>" inside are dropped, as when the array is read as
// an operand. Anything else (another kind of element, an array that no TJ
// follows) leaves the lexer where it was and gives false, for the array to be
// read as an operand. The array is at most half the operand budget, which is
// what reading it as an operand always keeps whole.
bool show_text_array_directly(ContentInterpreter& in, Lexer& lexer, std::vector<Token>& elements) {
  const std::uint64_t start = lexer.position;
  elements.clear();
  for (bool open = true; open;) {
    Token token = next_content_token(lexer);
    switch (token.kind) {
    case TokenKind::Number:
    case TokenKind::String:
      if (elements.size() >= kOperandObjectBudget / 2) {
        lexer.position = start;
        return false;
      }
      elements.push_back(std::move(token));
      break;
    case TokenKind::Keyword:
    case TokenKind::DictionaryEnd: break;
    case TokenKind::ArrayEnd: open = false; break;
    default: lexer.position = start; return false;
    }
  }
  if (!next_content_token(lexer).is_keyword("TJ")) {
    lexer.position = start;
    return false;
  }
  if (!in.state.font) return true;
  for (const Token& element : elements) {
    if (element.kind == TokenKind::Number) {
      shift_text(in, element.number);
    } else {
      show_text(in, element.bytes());
    }
  }
  return true;
}

} // namespace

void run_content(ContentInterpreter& interpreter, ByteView content, unsigned depth) {
  if (depth >= kMaxContentDepth || content.empty()) return;
  Lexer lexer(content);
  OperandStack operands;
  std::vector<Token> text_array; // reused by every "[ … ] TJ"
  for (;;) {
    Token token = next_content_token(lexer);
    switch (token.kind) {
    case TokenKind::Eof: return;
    case TokenKind::ArrayStart:
      if (show_text_array_directly(interpreter, lexer, text_array)) {
        operands.clear();
      } else {
        operands.push_array(lexer);
      }
      break;
    case TokenKind::DictionaryStart:
      // An inline dictionary operand (a marked-content property list) is never kept.
      skip_dict_operand(lexer);
      operands.push(Object::null());
      break;
    case TokenKind::ArrayEnd:
    case TokenKind::DictionaryEnd: break;
    case TokenKind::Keyword:
      execute_operator(interpreter, token.text(), operands.view(), lexer, depth);
      operands.clear();
      break;
    case TokenKind::String: {
      // "(…) Tj", the commonest pair of all, shows the string straight from the
      // token: no operand is made of it, so a page of a million strings makes
      // no allocation per string on the way.
      const std::uint64_t after_string = lexer.position;
      if (next_content_token(lexer).is_keyword("Tj")) {
        show_text(interpreter, token.bytes());
        operands.clear();
        break;
      }
      lexer.position = after_string;
      operands.push(*simple_object(token));
      break;
    }
    default: operands.push(*simple_object(token)); break;
    }
  }
}

} // namespace tolvex
