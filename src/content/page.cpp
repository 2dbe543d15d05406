// The page driver, annotation appearances and the placing of images.
#include "content/page.h"

#include <cmath>
#include <unordered_set>

#include "content/interpreter.h"
#include "core/document.h"
#include "core/file.h"
#include "font/program.h"
#include "image/image.h"

namespace tolvex {

namespace {

// The box whose corners are the first four elements of an array, as numbers.
std::optional<Box> corner_box(const PdfFile& file, const std::optional<Array>& array) {
  if (!array || array->size() < 4) return std::nullopt;
  std::optional<std::vector<double>> v = number_array(file, *array, 4);
  if (!v) return std::nullopt;
  return Box::from_corners(v->at(0), v->at(1), v->at(2), v->at(3));
}

// The normal appearance stream of an annotation: N itself, or the state that AS
// names, or the only state there is.
std::optional<Stream> normal_appearance(const PdfFile& file, const Dictionary& annotation) {
  const std::optional<Dictionary> appearances = dict_get_dict(file, annotation, "AP");
  if (!appearances) return std::nullopt;
  const Object* normal = appearances->get("N");
  if (!normal) return std::nullopt;
  if (std::optional<Stream> stream = resolve_stream(file, *normal)) return stream;
  const std::optional<Dictionary> states = resolve_dict(file, *normal);
  if (!states) return std::nullopt;
  if (const std::optional<std::string> state = dict_get_name(file, annotation, "AS")) {
    if (const Object* chosen = states->get(*state)) {
      if (std::optional<Stream> stream = resolve_stream(file, *chosen)) return stream;
    }
  }
  if (states->size() == 1) return resolve_stream(file, states->entries().front().value);
  return std::nullopt;
}

// Runs one annotation's normal appearance fitted onto its rectangle.
void run_annotation(ContentInterpreter& in, const Object& element) {
  const PdfFile& file = *in.file;
  const std::optional<Dictionary> annotation = resolve_dict(file, element);
  if (!annotation) return;
  // Hidden (2) and NoView (32) annotations are not shown.
  if (const std::optional<std::int32_t> flags = dict_get_int(file, *annotation, "F");
      flags && (*flags & 0x22) != 0) {
    return;
  }
  // A NaN corner coordinate gives way to the other corner's.
  const std::optional<Box> rect = corner_box(file, dict_get_array(file, *annotation, "Rect"));
  if (!rect) return;
  const double width = rect->width(), height = rect->height();
  if (!(width >= 0.5) || !(height >= 0.5)) return;

  const std::optional<Stream> appearance = normal_appearance(file, *annotation);
  if (!appearance) return;
  const Dictionary& dict = appearance->dictionary;
  Box bbox{0, 0, 1, 1};
  if (const std::optional<Box> box = corner_box(file, dict_get_array(file, dict, "BBox"))) {
    if (!box->has_area()) return;
    bbox = *box;
  }
  Matrix matrix;
  if (const std::optional<Array> array = dict_get_array(file, dict, "Matrix")) {
    if (std::optional<Matrix> m = read_matrix(file, *array)) matrix = *m;
  }
  std::optional<Dictionary> resources = dict_get_dict(file, dict, "Resources");

  // The appearance's box, untransformed, is fitted onto the rectangle; its own
  // matrix applies before that fit.
  const double sx = width / bbox.width(), sy = height / bbox.height();
  const Matrix fit{sx, 0, 0, sy, rect->x0 - bbox.x0 * sx, rect->y0 - bbox.y0 * sy};
  run_nested_content(in, *appearance, matrix.then(fit).then(in.state.ctm),
                     resources ? std::move(*resources) : in.resources, 1);
}

// The embeddable fonts of the fonts the page content selected: one per base-font
// name, the first selected first.
std::vector<EmbeddedFont> embeddable_fonts(const ContentInterpreter& in) {
  std::vector<EmbeddedFont> out;
  std::unordered_set<std::string> taken;
  for (const std::shared_ptr<const Font>& font : in.output.selected_fonts) {
    if (!font || !font->embedded) continue;
    if (taken.insert(font->embedded->base_font).second) out.push_back(*font->embedded);
  }
  return out;
}

PageContent interpret(const Page& page, const PdfFile& file, ContentCache* cache,
                      const InterpretOptions& options) {
  ContentInterpreter in(&file, page.resources);
  in.cache = cache;
  in.place_images = options.images;
  in.encode_images = options.image_bytes;
  in.keep_invisible_text = options.invisible_text;
  in.keep_paths = options.paths;
  // Device space starts at the media box's lower-left corner.
  in.state.ctm = Matrix::translation(-page.media_box.x0, -page.media_box.y0);
  run_content(in, page_content(page, file), 0);
  if (const std::optional<Array> annotations = dict_get_array(file, page.dictionary, "Annots")) {
    for (const Object& element : *annotations)
      run_annotation(in, element);
  }
  return PageContent{.runs = in.output.runs.take_vector(),
                     .images = std::move(in.output.images),
                     .paths = std::move(in.output.paths),
                     .fonts = embeddable_fonts(in),
                     .failed_images = in.output.failed_images};
}

double clamp_unit(double v) { return std::fmin(std::fmax(v, 0.0), 1.0); }

} // namespace

// ---- The document cache --------------------------------------------------------------

std::uint64_t ContentCache::mask_key(std::uint32_t number, std::optional<Rgb> mask) {
  std::uint64_t key = std::uint64_t{number} << 25;
  if (mask) {
    key |= std::uint64_t{1} << 24 | std::uint64_t{mask->red} << 16 |
           std::uint64_t{mask->green} << 8 | mask->blue;
  }
  return key;
}

const std::optional<EncodedImage>* ContentCache::image(std::uint32_t number,
                                                       std::optional<Rgb> mask) const {
  auto it = images_.find(mask_key(number, mask));
  return it == images_.end() ? nullptr : &it->second;
}

void ContentCache::keep_image(std::uint32_t number, std::optional<Rgb> mask,
                              const std::optional<EncodedImage>& image) {
  const std::uint64_t key = mask_key(number, mask);
  if (images_seen_.insert(key).second) return; // the first time
  const std::size_t size = image ? image->bytes.size() : 0;
  if (bytes_ + size > kMaxContentCacheBytes) return;
  if (images_.emplace(key, image).second) bytes_ += size;
}

std::shared_ptr<const Bytes> ContentCache::form(std::uint32_t number) const {
  auto it = forms_.find(number);
  return it == forms_.end() ? nullptr : it->second;
}

void ContentCache::keep_form(std::uint32_t number, std::shared_ptr<const Bytes> content) {
  if (forms_seen_.insert(number).second) return; // the first time
  const std::size_t size = content ? content->size() : 0;
  if (bytes_ + size > kMaxContentCacheBytes) return;
  if (forms_.emplace(number, std::move(content)).second) bytes_ += size;
}

// ---- The page driver -------------------------------------------------------------------

PageContent interpret_page(const Page& page, const PdfFile& file) {
  return interpret(page, file, nullptr, InterpretOptions{});
}

PageContent interpret_page(const Page& page, const PdfFile& file, ContentCache& cache,
                           const InterpretOptions& options) {
  return interpret(page, file, &cache, options);
}

// ---- Images ------------------------------------------------------------------------------

void place_image(ContentInterpreter& in, const Stream& image, std::optional<std::uint32_t> number) {
  if (!in.file || !in.place_images) return;
  // A budget that cannot hold even the record keeps no picture: it is not even
  // decoded.
  if (in.record_bytes_left < sizeof(PlacedImage)) return;
  const PdfFile& file = *in.file;

  // An image mask paints in the fill colour, so its picture depends on it.
  std::optional<Rgb> mask;
  if (const Object* flag = image.dictionary.get("ImageMask");
      flag && resolve(file, *flag).as_bool().value_or(false)) {
    mask = in.state.fill_color;
  }
  ImageContext context;
  context.fill_color = in.state.fill_color;
  context.encode = in.encode_images;
  // Only inline images may name a colour space of the resources.
  if (!number) context.resources = &in.resources;

  std::optional<EncodedImage> picture;
  const std::optional<EncodedImage>* cached =
      number && in.cache ? in.cache->image(*number, mask) : nullptr;
  if (cached) {
    picture = *cached;
  } else {
    picture = decode_image_xobject(file, image, context);
    if (number && in.cache) in.cache->keep_image(*number, mask, picture);
  }
  if (!picture) {
    ++in.output.failed_images;
    return;
  }

  // The unit square's corners in device space; NaN coordinates are passed over.
  const Matrix& m = in.state.ctm;
  const double xs[4] = {m.e, m.a + m.e, m.c + m.e, m.a + m.c + m.e};
  const double ys[4] = {m.f, m.b + m.f, m.d + m.f, m.b + m.d + m.f};
  PointBounds box;
  for (int i = 0; i < 4; ++i)
    box.add(xs[i], ys[i]);
  const double w = box.width(), h = box.height();
  if (!(w >= 0.5) || !(h >= 0.5)) return;

  const Box clipped = box.intersect(in.state.clip_box);
  if (!(clipped.width() >= 0.5) || !(clipped.height() >= 0.5)) return;

  // Cut fractions in device directions, then told for the picture's own edges.
  const double left = clamp_unit((clipped.x0 - box.x0) / w);
  const double bottom = clamp_unit((clipped.y0 - box.y0) / h);
  const double right = 1 - clamp_unit((clipped.x1 - box.x0) / w);
  const double top = 1 - clamp_unit((clipped.y1 - box.y0) / h);
  const bool flip_x = m.a < 0, flip_y = m.d < 0;

  std::int32_t rotation = 0;
  constexpr double kTiny = 0.0001;
  if (std::fabs(m.a) < kTiny && std::fabs(m.d) < kTiny && std::fabs(m.b) > kTiny &&
      std::fabs(m.c) > kTiny) {
    rotation = m.b > 0 ? 270 : 90;
  }

  if (!take_record_bytes(in, sizeof(PlacedImage) + picture->bytes.capacity())) return;
  PlacedImage placed;
  placed.image = std::move(*picture);
  placed.x0 = clipped.x0;
  placed.y0 = clipped.y0;
  placed.x1 = clipped.x1;
  placed.y1 = clipped.y1;
  placed.crop_left = flip_x ? right : left;
  placed.crop_right = flip_x ? left : right;
  placed.crop_top = flip_y ? bottom : top;
  placed.crop_bottom = flip_y ? top : bottom;
  placed.seq = ++in.output.paint_seq;
  placed.page_rotation = 0;
  placed.rotation = rotation;
  placed.flip_x = flip_x;
  placed.flip_y = flip_y;
  in.output.images.push_back(std::move(placed));
}

} // namespace tolvex
