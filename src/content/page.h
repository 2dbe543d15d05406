// The page driver: one page's content, then the normal appearance of each
// visible annotation, interpreted into a PageContent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/geometry.h"
#include "content/limits.h"
#include "content/page_content.h"
#include "image/encoded_image.h"

namespace tolvex {

struct Page;
class PdfFile;

// What the pages of one document share and interpretation would otherwise build
// again for every page: decoded pictures and the content of form XObjects, each
// kept under the object number it was loaded from (image masks also under the
// colour they paint in). Font records are shared through the file itself
// (font/font_cache.h). Results are the same with or without a cache. A picture
// or form content is kept when it is met the second time (most are met once,
// and keeping those would only cost memory), up to a total of kMaxContentCacheBytes;
// beyond it they are built again each time.
class ContentCache {
public:
  // Pictures: nothing stored means not seen yet; a stored nothing remembers a
  // picture that failed to decode.
  const std::optional<EncodedImage>* image(std::uint32_t number, std::optional<Rgb> mask) const;
  // Copies the picture when it is kept.
  void keep_image(std::uint32_t number, std::optional<Rgb> mask,
                  const std::optional<EncodedImage>& image);

  // Decoded form contents.
  std::shared_ptr<const Bytes> form(std::uint32_t number) const;
  void keep_form(std::uint32_t number, std::shared_ptr<const Bytes> content);

private:
  static std::uint64_t mask_key(std::uint32_t number, std::optional<Rgb> mask);

  std::map<std::uint64_t, std::optional<EncodedImage>> images_;
  std::map<std::uint32_t, std::shared_ptr<const Bytes>> forms_;
  // Pictures and forms met once so far, not kept yet.
  std::set<std::uint64_t> images_seen_;
  std::set<std::uint32_t> forms_seen_;
  std::size_t bytes_ = 0;
};

// What a caller may let interpretation leave out.
struct InterpretOptions {
  // False: image XObjects and inline images are neither decoded nor placed (an
  // inline image's data is still read past), so the page has no images and no
  // failed images, and paint sequence numbers go to paths only. Text runs and
  // the shapes of paths are the same either way. For callers that write text.
  bool images = true;
  // False (with `images`): images are placed exactly as they would be, and the
  // same ones fail, but each picture is decoded only as far as telling whether
  // it decodes and holds no bytes (image/image.h, ImageContext::encode). For
  // callers that count or place pictures without showing them.
  bool image_bytes = true;
  // True: strings shown in the invisible render modes (3 and 7) give text runs
  // too, marked `invisible`, placed as visible text would be. False: they give
  // nothing, and only the text matrix moves. For callers that write the text a
  // reader could select and search, such as a scan's recognised-text layer.
  bool invisible_text = false;
  // False: painted paths are counted against the page's budgets and take their
  // paint sequence numbers as when kept, but the page keeps none of them, so it
  // has no paths. Text runs are the same either way. For callers that write
  // text alone.
  bool paths = true;
};

// Interprets one page: its content from the lower-left corner of its media box
// (device space is the page as [0, width] x [0, height]), then the normal
// appearance of every annotation that is not hidden, mapped onto its rectangle;
// the embeddable fonts that the page's own content selected, in the order they
// were first selected. Never fails: what cannot be read contributes nothing.
PageContent interpret_page(const Page& page, const PdfFile& file);
// The same, sharing what several pages use through `cache`, which must belong
// to this file.
PageContent interpret_page(const Page& page, const PdfFile& file, ContentCache& cache,
                           const InterpretOptions& options = {});

} // namespace tolvex
