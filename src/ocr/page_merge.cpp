#include "ocr/page_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/page_scale.h"
#include "ocr/images.h"
#include "ocr/tables.h"

namespace tolvex {

namespace {

constexpr double kMinTextSize = 4;
constexpr double kMaxTextSize = 400;
// The narrowest advance a character may take when a negative spacing squeezes
// the text, as a fraction of the font size: the text stays readable and every
// width positive.
constexpr double kMinCharAdvance = 0.05;

// Text runs and cell runs the merge may make in one call. A piece costs a
// hundred times or more the bytes that ask for it (a character of a vertical
// line, a line feed in a cell), so this bounds the memory a hostile text can
// claim; real pages stay far below it.
struct PieceBudget {
  std::uint64_t left = 0;

  bool take(std::uint64_t pieces) {
    if (pieces > left) return false;
    left -= pieces;
    return true;
  }
};

// ---- Characters --------------------------------------------------------------------

struct Char {
  char32_t c = 0;
  std::size_t begin = 0; // byte range in the text
  std::size_t end = 0;
};

std::vector<Char> decode_chars(std::string_view text) {
  std::vector<Char> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t begin = pos;
    const char32_t c = next_code_point(text, pos);
    chars.push_back({c, begin, pos});
  }
  return chars;
}

bool is_shape_char(char32_t c) {
  switch (c) {
  case U'■':
  case U'□':
  case U'▲':
  case U'△':
  case U'◆':
  case U'◇':
  case U'○':
  case U'●':
  case U'★':
  case U'☆': return true;
  default: return false;
  }
}

// A line of bullets or check boxes alone: it keeps its own size.
bool only_shape_chars(std::string_view trimmed) {
  if (trimmed.empty()) return false;
  for (std::size_t pos = 0; pos < trimmed.size();)
    if (!is_shape_char(next_code_point(trimmed, pos))) return false;
  return true;
}

// ---- The OCR page's frame ----------------------------------------------------------

struct PageFrame {
  double width = 0;  // W: the OCR coordinate space, y upwards
  double height = 0; // H
  bool rotated = false;
  double scale = 1; // s: brings the longer side down to kMaxPageSide
};

PageFrame page_frame(const OcrPage& page, const PageLayout& target) {
  PageFrame frame;
  frame.rotated = page.rotation == 90 || page.rotation == 270;
  frame.width = std::fmax(frame.rotated ? target.height : target.width, 10.0);
  frame.height = std::fmax(frame.rotated ? target.width : target.height, 1.0);
  if (frame.width > kMaxPageSide || frame.height > kMaxPageSide)
    frame.scale = kMaxPageSide / std::fmax(frame.width, frame.height);
  return frame;
}

double box_width(const OcrLine& line) { return std::fmax(line.x1 - line.x0, 0.0); }
double box_height(const OcrLine& line) { return std::fmax(line.y1 - line.y0, 0.0); }

// ---- Size groups -------------------------------------------------------------------

double own_size(const OcrLine& line) {
  if (line.size && *line.size > 0) return std::fmin(*line.size, kMaxTextSize);
  return clamp_or_low(0.85 * box_height(line), kMinTextSize, kMaxTextSize);
}

bool same_shape(const OcrLine& a, const OcrLine& b) {
  const double wa = box_width(a), wb = box_width(b);
  const double ha = box_height(a), hb = box_height(b);
  return std::fmax(wa, wb) <= 2 * std::fmin(wa, wb) + 4 && std::fabs(b.x1 - a.x1) <= 3 &&
         std::fabs(hb - ha) <= 0.3 * ha;
}

// Lines of one shape class lie in one bucket: widths + 4 within a factor of 2,
// heights within a factor of 1.3 (zero heights alone). Two lines of one bucket
// whose right edges lie within 3 points always have the same shape, so a line
// finds its group among a few buckets and a window of right edges in each.
constexpr double kLogHeightStep = 0.26236426446749106; // log(1.3)
constexpr std::int64_t kZeroHeight = std::numeric_limits<std::int64_t>::min();

struct ShapeBucket {
  std::int64_t width_class = 0;
  std::int64_t height_class = 0;
  auto operator<=>(const ShapeBucket&) const = default;
};

std::optional<ShapeBucket> shape_bucket(const OcrLine& line) {
  const double w = box_width(line), h = box_height(line);
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(line.x1)) return std::nullopt;
  ShapeBucket bucket;
  bucket.width_class = saturating_cast<std::int64_t>(std::floor(std::log2(w + 4)));
  bucket.height_class =
      h > 0 ? saturating_cast<std::int64_t>(std::floor(std::log(h) / kLogHeightStep)) : kZeroHeight;
  return bucket;
}

std::vector<double> line_sizes(const std::vector<OcrLine>& lines) {
  std::vector<double> sizes;
  sizes.reserve(lines.size());
  for (const OcrLine& line : lines)
    sizes.push_back(own_size(line));

  // Each taking part line in its bucket, the buckets sorted by right edge.
  std::map<ShapeBucket, std::vector<std::size_t>> buckets;
  std::vector<std::optional<ShapeBucket>> bucket_of(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (only_shape_chars(trim_white_space(lines[i].text))) continue;
    bucket_of[i] = shape_bucket(lines[i]);
    if (bucket_of[i]) buckets[*bucket_of[i]].push_back(i);
  }
  for (auto& [key, members] : buckets)
    std::stable_sort(members.begin(), members.end(),
                     by_total_order([&](std::size_t i) { return lines[i].x1; }));

  std::vector<bool> grouped(lines.size(), false);
  std::vector<std::size_t> group;
  std::vector<double> group_sizes;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (grouped[j] || !bucket_of[j]) continue;
    const OcrLine& first = lines[j];
    const ShapeBucket home = *bucket_of[j];
    group.assign(1, j);
    const bool zero_height = home.height_class == kZeroHeight;
    const std::int64_t h_from = zero_height ? 0 : -3, h_to = zero_height ? 0 : 2;
    for (std::int64_t dw = -2; dw <= 2; ++dw) {
      for (std::int64_t dh = h_from; dh <= h_to; ++dh) {
        ShapeBucket key{home.width_class + dw, zero_height ? kZeroHeight : home.height_class + dh};
        auto found = buckets.find(key);
        if (found == buckets.end()) continue;
        const std::vector<std::size_t>& members = found->second;
        auto it = std::lower_bound(
            members.begin(), members.end(), first.x1 - 3,
            [&](std::size_t i, double edge) { return total_order_less(lines[i].x1, edge); });
        for (; it != members.end() && lines[*it].x1 <= first.x1 + 3; ++it) {
          const std::size_t k = *it;
          if (k > j && !grouped[k] && same_shape(first, lines[k])) group.push_back(k);
        }
      }
    }
    if (group.size() < 2) continue;
    group_sizes.clear();
    for (std::size_t i : group)
      group_sizes.push_back(sizes[i]);
    std::stable_sort(group_sizes.begin(), group_sizes.end(), total_order_less);
    const double common = group_sizes[group_sizes.size() / 2];
    for (std::size_t i : group) {
      sizes[i] = common;
      grouped[i] = true;
    }
  }
  return sizes;
}

// ---- Text lines --------------------------------------------------------------------

TextRun ocr_run(const OcrLine& line, std::string text, std::string_view font_of) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = std::string(ocr_font_name(font_of));
  run.bold = line.bold;
  run.color = parse_rgb_hex(line.color);
  return run;
}

TextLine line_around(std::string text, double x0, double x1, double baseline, double size) {
  TextLine out;
  out.text = std::move(text);
  out.x0 = x0;
  out.x1 = x1;
  out.y0 = baseline - 0.25 * size;
  out.y1 = baseline + 0.85 * size;
  out.size = size;
  return out;
}

// A tall, narrow box of several characters: each character becomes a line of
// its own, one below the other, centred on the box.
void add_vertical_line(const OcrLine& line, const PageFrame& frame, PieceBudget& budget,
                       std::vector<TextLine>& out) {
  std::vector<Char> chars = decode_chars(line.text);
  std::erase_if(chars, [](const Char& ch) { return is_white_space(ch.c); });
  if (!budget.take(chars.size())) return;
  const double count = static_cast<double>(chars.size());
  const double hh = std::fmax(box_height(line), 1.0);
  const double ww = std::fmax(line.x1 - line.x0, 1.0);
  const double size =
      clamp_or_low(std::fmin(0.7 * ww, 0.9 * hh / count), kMinTextSize, kMaxTextSize);
  const double margin = std::fmin(0.05 * hh, 0.5 * hh / count);
  const double step = std::fmax((hh - 2 * margin - size) / (count - 1), 0.5 * hh / count);
  const double advance = 1.05 * size;
  const double left = std::fmin(std::fmax(frame.width - advance, 0.0),
                                std::fmax((line.x0 + line.x1) / 2 - advance / 2, 0.0));
  const double right = std::fmin(left + advance, frame.width);

  for (std::size_t i = 0; i < chars.size(); ++i) {
    const double baseline = line.y1 - margin - 0.9 * size - static_cast<double>(i) * step;
    std::string text(
        std::string_view(line.text).substr(chars[i].begin, chars[i].end - chars[i].begin));
    TextRun run = ocr_run(line, text, line.text);
    run.x = left;
    run.y = baseline;
    run.width = advance;
    run.size = size;
    TextLine piece = line_around(std::move(text), left, right, baseline, size);
    piece.runs.push_back(std::move(run));
    out.push_back(std::move(piece));
  }
}

// Underline flag of each character, from ranges of character positions.
std::vector<bool> underline_flags(const std::vector<OcrRange>& ranges, std::size_t count) {
  std::vector<std::int64_t> change(count + 1, 0);
  for (const OcrRange& range : ranges) {
    const std::uint64_t end = std::min<std::uint64_t>(range.end, count);
    if (range.first >= end) continue;
    ++change[static_cast<std::size_t>(range.first)];
    --change[static_cast<std::size_t>(end)];
  }
  std::vector<bool> flags(count, false);
  std::int64_t depth = 0;
  for (std::size_t k = 0; k < count; ++k) {
    depth += change[k];
    flags[k] = depth > 0;
  }
  return flags;
}

// One horizontal line, fitted to its box: text that would run well past the box
// or close to the page's right edge is set smaller.
void add_horizontal_line(const OcrLine& line, std::string_view trimmed,
                         const std::vector<Char>& chars, double line_size, const PageFrame& frame,
                         PieceBudget& budget, std::vector<TextLine>& out) {
  const std::size_t n = chars.size();
  const std::vector<bool> underlined = underline_flags(line.underline, n);
  std::uint64_t stretches = 1;
  for (std::size_t k = 1; k < n; ++k)
    stretches += underlined[k] != underlined[k - 1] ? 1 : 0;
  if (!budget.take(stretches)) return;

  const bool east_asian =
      std::any_of(chars.begin(), chars.end(), [](const Char& ch) { return is_wide_char(ch.c); });
  std::vector<double> advances;
  advances.reserve(n);
  double narrowest = std::numeric_limits<double>::infinity();
  double em = 0;
  for (const Char& ch : chars) {
    advances.push_back(estimate_char_advance(ch.c, east_asian));
    narrowest = std::fmin(narrowest, advances.back());
    em += advances.back();
  }
  const double requested = clamp_or_low(line_size, kMinTextSize, kMaxTextSize);
  // Spacing per character as a fraction of the size, never squeezing a
  // character below the narrowest advance allowed.
  const double spacing = std::fmax(line.spacing / requested, kMinCharAdvance - narrowest);
  em += static_cast<double>(n - 1) * spacing;

  const double w = box_width(line);
  const double available = std::fmax(frame.width - line.x0 - 12, 8.0);
  const double factor = requested > 80 ? 1.05 : 1.25;
  const double limit = std::fmin(available, std::fmax(line.x1 - line.x0, 8.0) * factor);
  const double size = limit < requested * em ? std::fmax(limit / em, kMinTextSize) : requested;
  const double baseline = line.y0 + 0.15 * std::fmin(std::fmax(line.y1 - line.y0, 1.0), 1.2 * size);
  const double gap = spacing * size;
  const double text_width = em * size;
  const double target_width = 0.8 * text_width > w ? 1.02 * text_width : 1.02 * w;
  const double right = line.x0 + std::fmin(std::fmax(available, text_width), target_width);

  TextLine result =
      line_around(std::string(trimmed), line.x0, std::fmin(right, frame.width), baseline, size);
  double x = line.x0;
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first;
    double advance_sum = 0;
    while (last < n && underlined[last] == underlined[first])
      advance_sum += advances[last++];
    TextRun run = ocr_run(
        line,
        std::string(trimmed.substr(chars[first].begin, chars[last - 1].end - chars[first].begin)),
        trimmed);
    run.x = x;
    run.y = baseline;
    run.width = static_cast<double>(last - first - 1) * gap + size * advance_sum;
    if (last == n) run.width = std::fmax(run.width, right - x);
    run.size = size;
    run.char_spacing = gap;
    run.explicit_spacing = gap > 0;
    run.underline = underlined[first];
    x += run.width;
    result.runs.push_back(std::move(run));
    first = last;
  }
  out.push_back(std::move(result));
}

// The lines one OCR line gives: none, one horizontal line, or one line per
// character of a vertical line.
void add_ocr_line(const OcrLine& line, double size, const PageFrame& frame, PieceBudget& budget,
                  std::vector<TextLine>& out) {
  const double h = box_height(line), w = box_width(line);
  if (frame.height > 10 && h > 0.25 * frame.height && w > 0.3 * frame.width) return;
  const std::string_view trimmed = trim_white_space(line.text);
  const std::vector<Char> chars = decode_chars(trimmed);
  if (chars.size() >= 2 && h > 1.6 * w) {
    add_vertical_line(line, frame, budget, out);
    return;
  }
  if (!chars.empty()) add_horizontal_line(line, trimmed, chars, size, frame, budget, out);
}

// ---- One OCR page ------------------------------------------------------------------

// What one OCR page puts into its page, built before any page changes.
struct MergedPage {
  PageFrame frame;
  std::vector<TextLine> lines;     // scaled
  std::vector<Table> tables;       // scaled
  std::vector<PlacedImage> images; // scaled
  bool keep_paths = false;
  std::uint64_t characters = 0;
  std::uint64_t pieces = 0; // taken from the budget
};

// The cell runs a table will have: one per line of each cell inside its grid.
std::uint64_t table_pieces(const OcrTable& table) {
  std::uint64_t pieces = 0;
  for (const OcrTableCell& cell : table.cells)
    if (cell.row < table.rows && cell.col < table.cols)
      pieces +=
          1 + static_cast<std::uint64_t>(std::count(cell.text.begin(), cell.text.end(), '\n'));
  return pieces;
}

bool is_large(double x0, double y0, double x1, double y1, double half_page) {
  return std::fmax(x1 - x0, 0.0) * std::fmax(y1 - y0, 0.0) >= half_page;
}

// Nothing when the OCR page has neither a usable line nor a usable table.
std::optional<MergedPage> build_merged_page(const OcrPage& page, const PageLayout& target,
                                            PieceBudget& budget) {
  const std::uint64_t budget_before = budget.left;
  MergedPage merged;
  merged.frame = page_frame(page, target);
  const PageFrame& frame = merged.frame;

  const std::vector<double> sizes = line_sizes(page.lines);
  for (std::size_t i = 0; i < page.lines.size(); ++i)
    add_ocr_line(page.lines[i], sizes[i], frame, budget, merged.lines);
  for (const TextLine& line : merged.lines)
    merged.characters += non_white_space_count(line.text);

  for (const OcrTable& table : page.tables) {
    auto converted = ocr_table_to_table(table, frame.scale);
    if (!converted || !budget.take(table_pieces(table))) continue;
    for (const TableCell& cell : converted->cells)
      merged.characters += non_white_space_count(cell.text);
    merged.tables.push_back(std::move(*converted));
  }
  merged.pieces = budget_before - budget.left;
  if (merged.lines.empty() && merged.tables.empty()) return std::nullopt;

  const double half_page = frame.width * frame.height * 0.5;
  bool large_ocr_picture = false;
  for (std::size_t i = 0; i < page.images.size(); ++i) {
    auto placed = ocr_image_to_placed_image(i, page.images[i]);
    if (!placed) continue;
    large_ocr_picture =
        large_ocr_picture || is_large(placed->x0, placed->y0, placed->x1, placed->y1, half_page);
    merged.images.push_back(std::move(*placed));
  }
  const bool large_scan =
      std::any_of(target.images.begin(), target.images.end(), [&](const PlacedImage& image) {
        return is_large(image.x0, image.y0, image.x1, image.y1, half_page);
      });
  merged.keep_paths = !frame.rotated && large_scan && !large_ocr_picture;

  if (frame.scale < 1) scale_page_items(merged.lines, merged.images, {}, frame.scale);
  return merged;
}

void put_into_page(MergedPage merged, PageLayout& target) {
  const PageFrame& frame = merged.frame;
  if (!merged.keep_paths)
    target.paths.clear();
  else if (frame.scale < 1)
    scale_page_items({}, {}, target.paths, frame.scale);
  target.width = frame.width * frame.scale;
  target.height = frame.height * frame.scale;
  target.lines = std::move(merged.lines);
  target.images = std::move(merged.images);
  target.tables = std::move(merged.tables);
}

} // namespace

double estimate_char_advance(char32_t c, bool east_asian) {
  if (is_wide_char(c)) return 1.05;
  if (east_asian && ((c >= 0x2018 && c <= 0x201D) || c == 0x2013 || c == 0x2014 || c == 0x2026))
    return 1.05;
  if (is_white_space(c)) return 0.28;
  if (c >= '0' && c <= '9') return 0.5;
  if (c >= 'A' && c <= 'Z') return 0.7;
  if (c >= 'a' && c <= 'z') return 0.52;
  if (c >= 0x80 && is_alphabetic(c)) return is_uppercase(c) ? 0.7 : 0.52;
  switch (c) {
  case '+':
  case '-':
  case '<':
  case '=':
  case '>':
  case '~':
  case U'×':
  case U'÷': return 0.55;
  default: return 0.6;
  }
}

OcrMergeCounts apply_ocr_pages(const OcrDocument& ocr, std::vector<PageLayout>& pages,
                               std::span<const std::size_t> indices) {
  return apply_ocr_pages(ocr, pages, indices, kMaxOcrMergedPieces);
}

OcrMergeCounts apply_ocr_pages(const OcrDocument& ocr, std::vector<PageLayout>& pages,
                               std::span<const std::size_t> indices, std::uint64_t max_pieces) {
  static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t), "page numbers fit page indices");
  OcrMergeCounts counts;
  if (indices.empty()) return counts;
  // The first entry showing each document page.
  std::unordered_map<std::size_t, std::size_t> entry_of;
  const std::size_t entries = std::min(indices.size(), pages.size());
  for (std::size_t k = 0; k < entries; ++k)
    entry_of.emplace(indices[k], k);

  // Every OCR page is laid on its page as extracted; a later one with content
  // replaces an earlier one. Pages change only once all are built.
  std::vector<std::optional<MergedPage>> merged(pages.size());
  std::vector<double> idle_scale(pages.size(), 1.0);
  PieceBudget budget{max_pieces};
  for (const OcrPage& page : ocr.pages) {
    if (page.page == 0) continue;
    auto found = entry_of.find(static_cast<std::size_t>(page.page - 1));
    if (found == entry_of.end()) continue;
    const std::size_t k = found->second;
    auto built = build_merged_page(page, pages[k], budget);
    if (built) {
      if (merged[k]) budget.left += merged[k]->pieces; // the replaced content is let go
      merged[k] = std::move(built);
      continue;
    }
    // Nothing to merge: the page stays as extracted, brought within Word's
    // limit unless the OCR page calls it turned.
    const PageFrame frame = page_frame(page, pages[k]);
    if (!frame.rotated) idle_scale[k] = std::fmin(idle_scale[k], frame.scale);
  }

  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (merged[k]) {
      counts.pages += 1;
      counts.characters += merged[k]->characters;
      put_into_page(std::move(*merged[k]), pages[k]);
    } else if (idle_scale[k] < 1) {
      scale_page_layout(pages[k], idle_scale[k]);
    }
  }
  return counts;
}

} // namespace tolvex
