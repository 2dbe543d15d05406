/*
 * Turns a loaded PDF file into a list of pages, a summary and the content bytes of a page.
 * Document::open loads the file, then collects the pages, then builds the summary, which needs
 * their count. The page walk starts at the trailer's Root, goes depth first through Kids and hands
 * inheritable attributes down by value, with one set of visited object numbers for the whole tree.
 * Page content is read separately, from the dictionary kept in each Page.
 */
#include "core/document.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/numeric.h"
#include "core/filters.h"
#include "core/limits.h"

namespace tolvex {

namespace {

// What a page-tree node hands to its kids.
struct Inherited {
  // An empty field means that neither the node nor an ancestor gave a usable value.
  std::optional<Box> media_box;
  std::optional<Box> crop_box;
  std::optional<Dictionary> resources;
  std::optional<std::int32_t> rotation;
};

// The node's box under `key` (MediaBox, CropBox), normalised.
std::optional<Box> usable_box(const PdfFile& file, const Dictionary& node, std::string_view key) {
  const Object* value = node.get(key);
  if (value == nullptr) return std::nullopt;
  auto box = resolve_array(file, *value);
  // Elements after the fourth are ignored. An empty result makes the walk fall back to the
  // inherited box.
  if (!box || box->size() < 4) return std::nullopt;
  double v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    auto number = box->at(i).as_number(); // references do not count
    if (!number) return std::nullopt;
    v[i] = *number;
  }
  return Box::from_corners(v[0], v[1], v[2], v[3]);
}

// The object reached from `value` by following references as resolve does, and
// the number of the last object loaded on the way (none for a direct value).
struct Reached {
  Object object;
  std::optional<std::uint32_t> number;
};

// The number is that of the last object in the chain: if value refers to object 5 and that holds a
// reference to 7, it is 7. The bound ends circular chains; the object may then still be a
// reference, which callers treat as neither array nor dictionary.
Reached follow_references(const PdfFile& file, const Object& value) {
  Reached reached{value, std::nullopt};
  for (int loads = 0; loads < kMaxReferenceLoads; ++loads) {
    auto ref = reached.object.as_ref();
    if (!ref) break;
    reached.number = ref->number;
    reached.object = load_object(file, ref->number);
  }
  return reached;
}

class PageTreeWalk {
public:
  PageTreeWalk(const PdfFile& file, std::vector<Page>& pages) : file_(file), pages_(pages) {}

  // Needed for the root, which walk does not meet as a kid; a kid that leads back to it is then
  // skipped.
  void mark_visited(std::uint32_t number) { visited_.insert(number); }

  // The depth is bounded, so the recursion is too.
  void walk(const Dictionary& node, const Inherited& inherited,
            std::optional<std::uint32_t> object_number, int depth) {
    if (depth > kMaxPageTreeDepth) return;
    Inherited own;
    if (const Object* resources = node.get("Resources")) {
      // A value that is no dictionary leaves this empty, so the inherited one applies. A node's
      // own Resources replace the inherited ones and are not merged with them.
      own.resources = resolve_dict(file_, *resources);
    }
    if (!own.resources) own.resources = inherited.resources.value_or(Dictionary());
    own.media_box = usable_box(file_, node, "MediaBox");
    if (!own.media_box) own.media_box = inherited.media_box;
    own.crop_box = usable_box(file_, node, "CropBox");
    if (!own.crop_box) own.crop_box = inherited.crop_box;
    if (const Object* rotate = node.get("Rotate")) {
      if (auto number = resolve_number(file_, *rotate)) {
        own.rotation = saturating_cast<std::int32_t>(*number);
      }
    }
    if (!own.rotation) own.rotation = inherited.rotation;

    // Compared in place: a Type that leads to a long name costs no copy of it.
    Object type;
    // Without a Type the object stays Null and matches neither name below.
    if (const Object* value = node.get("Type")) type = resolve(file_, *value);
    std::optional<Array> kids;
    std::optional<std::uint32_t> kids_number;
    if (const Object* value = node.get("Kids")) {
      Reached reached = follow_references(file_, *value);
      if (const Array* array = reached.object.as_array()) {
        kids = *array;
        kids_number = reached.number;
      }
    }

    // Type decides first: Page is a leaf even with Kids, and Pages is not one even without. With a
    // missing or different Type, the node is a leaf when it has no Kids array.
    const bool leaf = type.is_name("Page") || (!type.is_name("Pages") && !kids);
    if (leaf) {
      Page page;
      page.dictionary = node;
      page.resources = *own.resources;
      page.object_number = object_number;
      page.index = pages_.size();
      if (own.media_box) page.media_box = *own.media_box;
      page.crop_box = own.crop_box;
      const std::int32_t r = own.rotation.value_or(0);
      // The remainder keeps the sign of r, hence the second step: -90 becomes 270, and 450 becomes
      // 90.
      page.rotation = ((r % 360) + 360) % 360;
      pages_.push_back(std::move(page));
      return;
    }
    if (!kids) return;
    // Objects are taken once by the number they are stored under, whatever
    // reference leads there: a Kids array is one too, since its direct kids could
    // name it again and double the walk at every level.
    if (kids_number && !visited_.insert(*kids_number).second) return;
    for (const Object& kid : *kids) {
      Reached reached = follow_references(file_, kid);
      // Direct kids have no number and are not tracked. A number is recorded even if its object
      // turns out not to be a dictionary.
      if (reached.number && !visited_.insert(*reached.number).second) continue;
      const Dictionary* dict = reached.object.as_dict();
      if (dict == nullptr) continue;
      std::optional<std::uint32_t> number;
      // This is the number the kid itself names, which differs from reached.number when that
      // object holds a further reference.
      if (auto ref = kid.as_ref()) number = ref->number;
      walk(*dict, own, number, depth + 1);
    }
  }

private:
  const PdfFile& file_;
  std::vector<Page>& pages_;
  std::unordered_set<std::uint32_t> visited_;
};

} // namespace

std::vector<Page> collect_pages(const PdfFile& file) {
  std::vector<Page> pages;
  const Object* root = file.trailer().get("Root");
  if (root == nullptr) return pages;
  auto catalog = resolve_dict(file, *root);
  if (!catalog) return pages;
  const Object* pages_value = catalog->get("Pages");
  if (pages_value == nullptr) return pages;
  // The number is needed as well as the dictionary, so resolve_dict would not do here.
  const Reached tree = follow_references(file, *pages_value);
  const Dictionary* root_node = tree.object.as_dict();
  if (root_node == nullptr) return pages;
  PageTreeWalk walk(file, pages);
  if (tree.number) walk.mark_visited(*tree.number);
  walk.walk(*root_node, Inherited{}, std::nullopt, 0);
  return pages;
}

DocumentSummary document_summary(const PdfFile& file, std::uint64_t page_count,
                                 const std::string& path) {
  DocumentSummary summary;
  summary.path = path;
  summary.version = file.version();
  summary.page_count = page_count;
  summary.encrypted = file.encrypted();
  summary.linearized = file.linearized();
  const Object* info_value = file.trailer().get("Info");
  if (info_value == nullptr) return summary;
  auto info = resolve_dict(file, *info_value);
  if (!info) return summary;
  summary.title = dict_get_text(file, *info, "Title");
  summary.author = dict_get_text(file, *info, "Author");
  summary.subject = dict_get_text(file, *info, "Subject");
  summary.keywords = dict_get_text(file, *info, "Keywords");
  summary.creator = dict_get_text(file, *info, "Creator");
  summary.producer = dict_get_text(file, *info, "Producer");
  summary.creation_date = dict_get_text(file, *info, "CreationDate");
  summary.mod_date = dict_get_text(file, *info, "ModDate");
  return summary;
}

Result<Document> Document::open(const std::string& path, std::optional<std::string_view> password) {
  auto file = PdfFile::load(path, password);
  if (!file) return fail(file.error());
  Document document;
  // The path is copied out before the file is moved from.
  document.path = file->path();
  document.file = std::move(*file);
  document.pages = collect_pages(document.file);
  document.summary = document_summary(document.file, document.pages.size(), path);
  return document;
}

ProbeSummary ProbeSummary::from_document(const Document& document) {
  const DocumentSummary& summary = document.summary;
  // Values are matched to the fields of ProbeSummary by position, so the order must follow its
  // declaration; two swapped strings would still compile.
  return {document.path,    summary.version,    summary.title,     summary.author,
          summary.producer, summary.page_count, summary.encrypted, summary.linearized};
}

Result<ProbeSummary> load_probe_summary(const std::string& path,
                                        std::optional<std::string_view> password) {
  auto document = Document::open(path, password);
  if (!document) return fail(document.error());
  return ProbeSummary::from_document(*document);
}

Bytes page_content(const Page& page, const PdfFile& file, std::size_t limit) {
  const Object* contents = page.dictionary.get("Contents");
  if (contents == nullptr) return {};
  const Object value = resolve(file, *contents);
  if (const Stream* stream = value.as_stream()) {
    auto decoded = decode_stream_data(file, *stream, limit);
    // A single stream over the limit gives empty content, not a shortened one.
    return decoded && decoded->size() <= limit ? std::move(*decoded) : Bytes();
  }
  const Array* array = value.as_array();
  if (array == nullptr) return {};
  // The whole content is held to the limit. A stream the array lists again is
  // copied from where it was first placed, not decoded anew, so that a long array
  // naming one stream costs no more than its output.
  Bytes out;
  struct Placed {
    // An offset into out and not a pointer, since out may reallocate as it grows.
    std::size_t start;
    std::size_t size;
  };
  std::unordered_map<std::uint32_t, Placed> placed;
  for (const Object& element : *array) {
    if (out.size() >= limit) break;
    // The check above keeps out.size() below limit, so this cannot wrap. With a limit of 100 and
    // 40 bytes written, room is 59, and the LF fills the last byte.
    const std::size_t room = limit - out.size() - 1; // one LF follows
    const std::optional<ObjectRef> ref = element.as_ref();
    if (ref) {
      if (auto earlier = placed.find(ref->number); earlier != placed.end()) {
        const Placed part = earlier->second;
        if (part.size <= room) {
          const std::size_t at = out.size();
          // Resizing comes first because it can invalidate iterators. The earlier part ends at or
          // before the old end, so source and target do not overlap.
          out.resize(at + part.size);
          std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(part.start), part.size,
                      out.begin() + static_cast<std::ptrdiff_t>(at));
        }
        out.push_back('\n');
        continue;
      }
    }
    auto stream = resolve_stream(file, element);
    // An element that is no stream adds nothing, not even an LF.
    if (!stream) continue;
    const std::size_t start = out.size();
    // Data without filters comes back whole, whatever the limit.
    if (auto decoded = decode_stream_data(file, *stream, room);
        decoded && decoded->size() <= room) {
      out.insert(out.end(), decoded->begin(), decoded->end());
    }
    // Recorded with size 0 when nothing was added, so a repeat adds only its LF without another
    // decoding attempt. Room only shrinks, so a stream that was too large would not fit later
    // either.
    if (ref) placed.emplace(ref->number, Placed{start, out.size() - start});
    out.push_back('\n');
  }
  return out;
}

} // namespace tolvex
