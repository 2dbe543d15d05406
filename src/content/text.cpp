// Text state and text showing: text runs in device space, glyph outlines of
// fonts without text, the font cache of a content scope and the opacities of
// ExtGState resources.
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"
#include "content/interpreter.h"
#include "core/file.h"
#include "font/font_cache.h"
#include "font/program.h"

namespace tolvex {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The length of the image of the text space x axis (M.a, M.c) and of the y axis
// (M.b, M.d): the columns of the linear part, as the run sizes pair them.
double column_x_norm(const Matrix& m) { return std::sqrt(m.a * m.a + m.c * m.c); }
double column_y_norm(const Matrix& m) { return std::sqrt(m.b * m.b + m.d * m.d); }

bool unbounded(double v) { return std::isinf(v) || std::isnan(v); }

// The page's default clip box turns the clip test off.
bool clip_test_on(const Box& box) {
  return !(unbounded(box.x0) && unbounded(box.y0) && unbounded(box.x1) && unbounded(box.y1));
}

double run_angle(const Matrix& m) {
  // Upright text, the common case: atan2 gives 0 with the sign of m.b.
  if (m.b == 0 && m.a > 0) return m.b;
  double angle = std::atan2(m.b, m.a) * kDegreesPerRadian;
  const double whole = round_ties_away(angle);
  if (std::fabs(angle - whole) < 0.01) angle = whole;
  return angle;
}

// Maps a glyph's outline from glyph space into device space and appends it.
// `scale` takes glyph units to text space.
void append_device_outline(const std::vector<Subpath>& glyph, const Matrix& m, double scale,
                           double font_size, double horizontal_scale, double rise,
                           std::vector<Subpath>& out) {
  const double sx = scale * font_size * horizontal_scale;
  const double sy = scale * font_size;
  auto map = [&](double gx, double gy, double& x, double& y) {
    const double u = gx * sx;
    const double v = gy * sy + rise;
    x = m.e + u * m.a + v * m.c;
    y = m.f + u * m.b + v * m.d;
  };
  for (const Subpath& subpath : glyph) {
    Subpath mapped;
    mapped.closed = subpath.closed;
    mapped.segments.reserve(subpath.segments.size());
    for (const PathSegment& s : subpath.segments) {
      PathSegment d;
      d.kind =
          s.kind == SegmentKind::Line || s.kind == SegmentKind::Cubic ? s.kind : SegmentKind::Move;
      map(s.x, s.y, d.x, d.y);
      if (d.kind == SegmentKind::Cubic) {
        map(s.c1x, s.c1y, d.c1x, d.c1y);
        map(s.c2x, s.c2y, d.c2x, d.c2y);
      }
      mapped.segments.push_back(d);
    }
    out.push_back(std::move(mapped));
  }
}

// Appends a glyph's text to the text of its run, which holds the glyphs in the
// order the page shows them, left to right. A glyph that stands for several
// right-to-left letters (a lam-alef ligature, a word mapped from one glyph)
// holds them in reading order; they go in shown order too, so that putting the
// line into reading order restores them.
void append_glyph_text(std::string& text, std::string_view glyph) {
  if (glyph.size() == 1) {
    text.push_back(glyph.front()); // one ASCII character, the commonest glyph text
  } else if (glyph.size() > 2 && code_point_count(glyph) >= 2 && is_rtl_letters(glyph)) {
    text += visual_order_of_rtl_letters(glyph);
  } else {
    text += glyph;
  }
}

// The font dictionary of a resource name, and the number of the object it came
// from when the resources refer to it.
struct FontResource {
  Dictionary dict;
  std::optional<std::uint32_t> number;
};

std::optional<FontResource> find_font_resource(const ContentInterpreter& in,
                                               std::string_view name) {
  if (!in.file) return std::nullopt;
  const std::optional<Dictionary> fonts = dict_get_dict(*in.file, in.resources, "Font");
  if (!fonts) return std::nullopt;
  const Object* entry = fonts->get(name);
  if (!entry) return std::nullopt;
  std::optional<Dictionary> dict = resolve_dict(*in.file, *entry);
  if (!dict) return std::nullopt;
  FontResource found{std::move(*dict), std::nullopt};
  if (const std::optional<ObjectRef> ref = entry->as_ref()) found.number = ref->number;
  return found;
}

// The font's base-font name as the runs of the page share it.
SharedText run_font_name(ContentInterpreter& in, const std::shared_ptr<const Font>& font) {
  // Strings of one font mostly follow each other: the last answer is kept. The
  // map holds every font it names, so no other font can take its address.
  if (in.last_run_font == font.get()) return in.last_run_font_name;
  auto [entry, inserted] = in.run_font_names.try_emplace(font.get());
  if (inserted) entry->second = {font, SharedText(font->base_font)};
  in.last_run_font = font.get();
  in.last_run_font_name = entry->second.name;
  return entry->second.name;
}

} // namespace

void next_line(ContentInterpreter& in, double tx, double ty) {
  Matrix& lm = in.line_matrix;
  lm.e += tx * lm.a + ty * lm.c;
  lm.f += tx * lm.b + ty * lm.d;
  in.text_matrix = lm;
}

void show_text(ContentInterpreter& in, ByteView bytes) {
  const GraphicsState& gs = in.state;
  if (!gs.font) return;
  // Once the page's record budget cannot hold even a run of inline text, no
  // string can be recorded any more, and none is decoded.
  if (in.record_bytes_left < sizeof(TextRun) && !gs.font->outline_glyphs) return;
  // Nothing here changes the state, whose share keeps the font alive while the
  // string is shown.
  const std::shared_ptr<const Font>& font_share = gs.font;
  const Font& font = *font_share;

  const Matrix start = in.text_matrix.then(gs.ctm);
  const double angle = run_angle(start);
  const double device_size = gs.font_size * column_y_norm(start);
  // Glyphs move the text matrix's translation alone, so the linear part of the
  // glyph matrices, and the length of their x column, stay those of `start`.
  const double x_norm = column_x_norm(start);
  const double device_char_spacing = gs.char_spacing * gs.horizontal_scale * x_norm;
  const bool clip_test = clip_test_on(gs.clip_box);
  const bool outlines = font.outline_glyphs;
  const bool invisible = gs.render_mode == 3 || gs.render_mode == 7;
  // Invisible text paints nothing; its text is kept only when the caller asked.
  const bool collect_text = !outlines && (!invisible || in.keep_invisible_text);
  const double outline_scale = font.cff ? font.cff->font_matrix_scale : 0.001;

  std::string text;
  if (collect_text) text.reserve(bytes.size());
  double width = 0;
  bool any_visible = false;
  double origin_x = 0, origin_y = 0;
  std::vector<Subpath> outline;
  std::vector<Subpath> glyph_outline;
  // Outlines beyond what the page may still paint are not collected: the path
  // would be refused anyway.
  std::uint64_t outline_units = 4; // as record_painted_path counts them
  bool outline_over_budget = false;

  // Glyphs are taken one at a time, so a long string never holds them all.
  const Matrix& ctm = gs.ctm;
  font.visit_glyphs(bytes, [&](const GlyphView& glyph) {
    // in.text_matrix.then(ctm): only the translation changes from glyph to
    // glyph, worked out as Matrix::then does.
    Matrix m = start;
    m.e = in.text_matrix.e * ctm.a + in.text_matrix.f * ctm.c + ctm.e;
    m.f = in.text_matrix.e * ctm.b + in.text_matrix.f * ctm.d + ctm.f;
    const double w = font.takes_word_spacing(glyph.code) ? gs.word_spacing : 0;
    const double advance =
        (glyph.width / 1000 * gs.font_size + gs.char_spacing + w) * gs.horizontal_scale;
    const double ox = m.e + gs.rise * m.c;
    const double oy = m.f + gs.rise * m.d;
    const bool visible =
        !clip_test || gs.clip_box.contains(ox + advance / 2 * m.a, oy + advance / 2 * m.b, 0.5);
    if (visible) {
      if (!any_visible) {
        origin_x = ox;
        origin_y = oy;
        any_visible = true;
      }
      if (outlines) {
        if (!invisible && !outline_over_budget) {
          glyph_outline.clear();
          if (font.glyph_outline(glyph.code, glyph_outline)) {
            for (const Subpath& subpath : glyph_outline) {
              if (!subpath.segments.empty()) outline_units += subpath.segments.size() + 1;
            }
            outline_over_budget = outline_units > in.paint_units_left;
            if (!outline_over_budget) {
              append_device_outline(glyph_outline, m, outline_scale, gs.font_size,
                                    gs.horizontal_scale, gs.rise, outline);
            }
          }
        }
      } else if (collect_text && glyph.text.size() <= kMaxRunTextBytes - text.size()) {
        append_glyph_text(text, glyph.text);
      }
      width += advance * x_norm;
    }
    in.text_matrix.e += advance * in.text_matrix.a;
    in.text_matrix.f += advance * in.text_matrix.b;
  });

  if (outlines) {
    if (invisible) return;
    if (outline.empty() || outline_over_budget) return;
    PaintedPath painted;
    painted.subpaths = std::move(outline);
    painted.line_width = 1.0;
    painted.fill = true;
    painted.fill_color = blend_towards_white(gs.fill_color, gs.fill_alpha);
    record_painted_path(in, std::move(painted));
    return;
  }
  if (!collect_text || !any_visible || text.empty()) return;

  const bool fill_and_stroke = gs.render_mode == 2 || gs.render_mode == 6;
  const bool fake_bold =
      fill_and_stroke && gs.line_width * column_y_norm(gs.ctm) >= 0.01 * std::fabs(device_size);
  if (!take_record_bytes(in, sizeof(TextRun) + heap_bytes(text))) return;
  TextRun run;
  run.text = std::move(text);
  run.font_name = run_font_name(in, font_share);
  run.x = origin_x;
  run.y = origin_y;
  run.width = width;
  run.size = device_size;
  run.char_spacing = device_char_spacing;
  run.angle = angle;
  run.horizontal_scale = gs.horizontal_scale;
  run.bold = font.bold || fake_bold;
  run.italic = font.italic;
  run.invisible = invisible;
  run.color = gs.fill_color;
  in.output.runs.push_back(std::move(run));
}

void show_text_array(ContentInterpreter& in, std::span<const Object> elements) {
  if (!in.state.font || elements.empty()) return;
  for (const Object& element : elements) {
    if (std::optional<double> n = element.as_number()) {
      shift_text(in, *n);
    } else if (const Bytes* bytes = element.as_string()) {
      show_text(in, *bytes);
    }
  }
}

void shift_text(ContentInterpreter& in, double adjustment) {
  const double d = -adjustment / 1000 * in.state.font_size * in.state.horizontal_scale;
  in.text_matrix.e += d * in.text_matrix.a;
  in.text_matrix.f += d * in.text_matrix.b;
}

std::shared_ptr<const Font> load_font(ContentInterpreter& in, std::string_view name) {
  if (auto cached = in.font_cache.find(std::string(name)); cached != in.font_cache.end()) {
    return cached->second;
  }
  std::shared_ptr<const Font> font;
  if (std::optional<FontResource> resource = find_font_resource(in, name)) {
    if (resource->number) {
      font =
          font_records(*in.file).find_or_build(*in.file, *resource->number, resource->dict, name);
    } else {
      font = std::make_shared<const Font>(Font::from_dict(*in.file, resource->dict, name));
    }
  }
  in.font_cache.emplace(std::string(name), font);
  return font;
}

void apply_ext_gstate(ContentInterpreter& in, std::string_view name) {
  if (!in.file) return;
  const std::optional<Dictionary> states = dict_get_dict(*in.file, in.resources, "ExtGState");
  if (!states) return;
  const Object* entry = states->get(name);
  if (!entry) return;
  const std::optional<Dictionary> state = resolve_dict(*in.file, resolve(*in.file, *entry));
  if (!state) return;
  if (const Object* ca = state->get("ca")) {
    if (std::optional<double> v = resolve_number(*in.file, *ca)) {
      in.state.fill_alpha = clamp_or_low(*v, 0, 1);
    }
  }
  if (const Object* ca = state->get("CA")) {
    if (std::optional<double> v = resolve_number(*in.file, *ca)) {
      in.state.stroke_alpha = clamp_or_low(*v, 0, 1);
    }
  }
}

} // namespace tolvex
