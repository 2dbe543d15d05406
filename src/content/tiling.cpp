/*
 * Runs a pattern cell through a small interpreter and boils it down to one weighted mean colour.
 * pattern_content gathers the bytes and the dictionary, then the loop in tiling_pattern_color
 * tracks a matrix, a fill colour and the bounds of the current path. Fills and images each hand a
 * colour and an area to CellAverage, which divides the sums at the end. The result is an estimate:
 * areas are those of bounding boxes, and a fill keeps its full weight even where a later one
 * covers it.
 */
#include "content/tiling.h"

#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "content/interpreter.h"
#include "core/file.h"
#include "core/lexer.h"
#include "image/smask.h"

namespace tolvex {

namespace {

// The decoded content of a pattern and its dictionary.
struct PatternContent {
  // The stream's own dictionary or the plain pattern dictionary, so that PaintType and Resources
  // are looked up the same way for both forms.
  Dictionary dict;
  Bytes content;
};

// One part that is not a stream or does not decode rejects the whole pattern, so no colour is
// worked out from half a cell.
std::optional<PatternContent> pattern_content(const PdfFile& file, const Object& pattern) {
  const Object resolved = resolve(file, pattern);
  if (const Stream* stream = resolved.as_stream()) {
    Result<Bytes> data = decode_stream_data(file, *stream, kMaxTilingContent);
    if (!data) return std::nullopt;
    return PatternContent{stream->dictionary, std::move(*data)};
  }
  const Dictionary* dict = resolved.as_dict();
  if (!dict) return std::nullopt;
  const Object* contents = dict->get("Contents");
  if (!contents) return std::nullopt;
  const Object value = resolve(file, *contents);
  PatternContent out{*dict, {}};
  if (const Stream* stream = value.as_stream()) {
    Result<Bytes> data = decode_stream_data(file, *stream, kMaxTilingContent);
    if (!data) return std::nullopt;
    out.content = std::move(*data);
    return out;
  }
  const Array* parts = value.as_array();
  if (!parts) return std::nullopt;
  for (const Object& part : *parts) {
    std::optional<Stream> stream = resolve_stream(file, part);
    if (!stream) return std::nullopt;
    Result<Bytes> data = decode_stream_data(file, *stream, kMaxTilingContent);
    // Reaching the limit is already too much, because the newline added below needs the last byte.
    if (!data || out.content.size() + data->size() >= kMaxTilingContent) return std::nullopt;
    out.content.insert(out.content.end(), data->begin(), data->end());
    // Keeps tokens of neighbouring parts apart: a part ending in 1 and one starting with 0 would
    // otherwise read as 10.
    out.content.push_back('\n');
  }
  return out;
}

// The running sums of one evaluation.
class CellAverage {
public:
  // The negated test also turns away NaN. One infinite or NaN weight would spoil the sums for
  // good.
  void add(Rgb color, double weight) {
    if (!(weight > 0) || !std::isfinite(weight)) return;
    total_ += weight;
    red_ += color.red * weight;
    green_ += color.green * weight;
    blue_ += color.blue * weight;
  }

  // Red with weight 1 and black with weight 3 give a red channel of 255 / 4 = 63.75, rounded to
  // 64. Without any weight there is no colour, and no division by zero.
  std::optional<Rgb> result() const {
    if (!(total_ > 0)) return std::nullopt;
    auto channel = [this](double sum) {
      return static_cast<std::uint8_t>(clamp_or_low(round_ties_away(sum / total_), 0, 255));
    };
    return Rgb{channel(red_), channel(green_), channel(blue_)};
  }

private:
  double total_ = 0, red_ = 0, green_ = 0, blue_ = 0;
};

} // namespace

std::optional<Rgb> xobject_average_color(const PdfFile& file, const Dictionary& resources,
                                         std::string_view name) {
  const std::optional<Dictionary> xobjects = dict_get_dict(file, resources, "XObject");
  if (!xobjects) return std::nullopt;
  const Object* entry = xobjects->get(name);
  if (!entry) return std::nullopt;
  const std::optional<Stream> stream = resolve_stream(file, *entry);
  if (!stream) return std::nullopt;
  // Forms are not followed: only images have an average colour.
  if (dict_get_name(file, stream->dictionary, "Subtype") != "Image") return std::nullopt;
  return image_average_color(file, *stream);
}

std::optional<Rgb> tiling_pattern_color(const PdfFile& file, const Object& pattern) {
  std::optional<PatternContent> cell = pattern_content(file, pattern);
  if (!cell) return std::nullopt;
  // A missing PaintType passes as coloured.
  if (std::optional<std::int32_t> paint = dict_get_int(file, cell->dict, "PaintType");
      paint && *paint != 1) {
    return std::nullopt;
  }
  // Without resources, Do finds no image, but path fills still count.
  const Dictionary resources = dict_get_dict(file, cell->dict, "Resources").value_or(Dictionary());

  Matrix matrix;
  std::vector<Matrix> saved;
  Rgb fill;
  PointBounds box;
  CellAverage average;
  std::vector<Object> operands;
  std::size_t operators = 0;

  Lexer lexer(cell->content);
  for (;;) {
    Token token = next_content_token(lexer);
    if (token.kind == TokenKind::Eof) break;
    if (token.kind == TokenKind::Number || token.kind == TokenKind::Name) {
      // Past the limit the oldest operand goes, so those nearest the operator stay.
      if (operands.size() >= kMaxTilingOperands) operands.erase(operands.begin());
      operands.push_back(token.kind == TokenKind::Number ? Object::number(token.number)
                                                         : Object::name(std::string(token.text())));
      continue;
    }
    if (token.kind != TokenKind::Keyword) continue;
    // Each keyword counts, known or not. Running over drops the sums gathered so far instead of
    // returning a partial average.
    if (++operators > kMaxTilingOperators) return std::nullopt;

    const std::string_view op = token.text();
    const std::span<const Object> args(operands);
    if (op == "q") {
      // Saved matrices are bounded by the operator budget.
      saved.push_back(matrix);
    } else if (op == "Q") {
      if (saved.empty()) {
        // A Q without a matching q falls back to the identity.
        matrix = Matrix::identity();
      } else {
        matrix = saved.back();
        saved.pop_back();
      }
    } else if (op == "cm") {
      if (auto v = operand_numbers<6>(args)) {
        // The new matrix applies first and the one in force after it, so nested scalings multiply.
        matrix = Matrix{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]}.then(matrix);
      }
    } else if (op == "g") {
      if (auto v = operand_numbers<1>(args)) {
        const std::uint8_t c = color_channel((*v)[0]);
        fill = {c, c, c};
      }
    } else if (op == "rg") {
      if (auto v = operand_numbers<3>(args)) {
        fill = {color_channel((*v)[0]), color_channel((*v)[1]), color_channel((*v)[2])};
      }
    } else if (op == "k") {
      if (auto v = operand_numbers<4>(args)) fill = cmyk_to_rgb((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    } else if (op == "m" || op == "l") {
      // Bounds stay in the coordinates as written; the matrix enters only through its determinant
      // when the path is filled.
      if (auto v = operand_numbers<2>(args)) box.add((*v)[0], (*v)[1]);
    } else if (op == "c") {
      if (auto v = operand_numbers<6>(args)) {
        // Control points widen the bounds too, so a curve may count for more than it covers.
        for (std::size_t i = 0; i < 6; i += 2)
          box.add((*v)[i], (*v)[i + 1]);
      }
    } else if (op == "re") {
      if (auto v = operand_numbers<4>(args)) {
        box.add((*v)[0], (*v)[1]);
        box.add((*v)[0] + (*v)[2], (*v)[1] + (*v)[3]);
      }
    } else if (op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" ||
               op == "b*") {
      // Bounds without a coordinate on an axis have no area to weigh.
      if (!box.empty()) {
        // A 10 by 5 rectangle under a scaling of 2 on both axes weighs 50 * 4 = 200. The absolute
        // value keeps mirrored cells from weighing negative.
        average.add(fill, box.width() * box.height() * std::fabs(matrix.determinant()));
      }
      box = PointBounds();
    } else if (op == "S" || op == "s" || op == "n") {
      // Strokes add no weight, but the bounds must go, or the next fill would include this path.
      box = PointBounds();
    } else if (op == "Do") {
      if (!operands.empty()) {
        if (const std::string* name = operands.back().as_name()) {
          if (std::optional<Rgb> color = xobject_average_color(file, resources, *name)) {
            // An image fills the unit square, so the determinant alone is its area: a matrix of 30
            // by 20 weighs 600.
            average.add(*color, std::fabs(matrix.determinant()));
          }
        }
      }
    }
    // Unknown operators clear their operands as well, so leftovers never reach the next operator.
    operands.clear();
  }
  return average.result();
}

} // namespace tolvex
