// One parsed PDF file: its bytes, the cross-reference map (read from the file or
// rebuilt by scanning), the merged trailer, the decryptor of an encrypted file,
// and the loading of indirect objects with the typed lookups built on it.
//
// Objects are loaded on demand: opening a file reads only the cross-reference
// data, the objects the security set-up needs and the catalog; everything else is
// parsed the first time it is asked for and then served from a cache.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "core/cos.h"
#include "core/filters.h"
#include "core/parser.h"

namespace tolvex {

enum class XrefKind : std::uint8_t { Free = 0, InUse = 1, Compressed = 2 };

// One cross-reference entry. Fields that do not belong to the kind are 0.
struct XrefEntry {
  std::uint64_t offset = 0;        // InUse: position of the "N G obj" header in the data
  std::int32_t generation = 0;     // InUse
  std::uint32_t stream_number = 0; // Compressed: the object stream holding the object
  std::uint32_t index = 0;         // Compressed: its position in that stream
  XrefKind kind = XrefKind::Free;

  static XrefEntry free() { return {}; }
  static XrefEntry in_use(std::uint64_t offset, std::int32_t generation) {
    return {offset, generation, 0, 0, XrefKind::InUse};
  }
  static XrefEntry compressed(std::uint32_t stream_number, std::uint32_t index) {
    return {0, 0, stream_number, index, XrefKind::Compressed};
  }

  friend bool operator==(const XrefEntry&, const XrefEntry&) = default;
};

// An object header found by scanning the file.
struct ScannedHeader {
  std::uint64_t offset = 0; // position of the object number's first digit
  std::int32_t generation = 0;
};

struct PdfFileState;

// A PDF file opened for reading. It is used by one thread at a time. Its
// cross-reference map, scan results and object caches (core/file_state.h) are
// core's own: other modules reach objects through the lookups below, and keep
// state of their own per file in its typed extension slots. Loading objects
// changes only that state, which is why the lookups take a const file.
class PdfFile {
public:
  PdfFile();
  ~PdfFile();
  PdfFile(PdfFile&&) noexcept;
  PdfFile& operator=(PdfFile&&) noexcept;
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Reads the file at `path` and opens it with the password (none = the empty
  // password). Fails only for a missing or unreadable file, a password the
  // security handler refuses, and a file in which no catalog can be found even
  // after rebuilding the cross-reference map.
  static Result<PdfFile> load(const std::string& path,
                              std::optional<std::string_view> password = std::nullopt);
  // The same for bytes already in memory; `path` is used in messages only.
  static Result<PdfFile> from_bytes(std::string path, Bytes data,
                                    std::optional<std::string_view> password = std::nullopt);

  const std::string& path() const; // as the caller gave it; used in messages
  const Bytes& data() const;       // the whole file
  // The header version ("1.7"), digits and dots only; may be empty.
  const std::string& version() const;
  bool linearized() const; // "/Linearized" occurs in the first 1024 bytes
  // The merged trailer: the newest value of each key.
  const Dictionary& trailer() const;
  bool encrypted() const; // the trailer's Encrypt entry leads to a dictionary
  // Whether the file has been scanned for object headers: damage made opening
  // rebuild the cross-reference map or a lookup search for a misplaced object.
  bool scanned() const;
  // The object numbers the cross-reference map lists, ascending.
  std::vector<std::uint32_t> object_numbers() const;

  // The value of type T that another module keeps for this file (the font
  // module's record cache), made on first use and kept as long as the file: one
  // slot per type.
  template <class T> T& extension() const {
    std::shared_ptr<void>& slot = extensions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

private:
  friend PdfFileState& file_state(const PdfFile& file);

  std::unique_ptr<PdfFileState> state_;
  mutable std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
};

// Installs the decryptor for the trailer's Encrypt entry: drops any previous
// one, sets `encrypted()` when Encrypt leads to a dictionary (an entry that leads
// to nothing else leaves the file unencrypted), fails with Unsupported
// ("unsupported security handler: NAME") for a handler other than the standard
// one and with PasswordRequired (the path as message) when the file cannot be
// decrypted with this password. Called by PdfFile::load, again after a repair.
Result<void> setup_security(PdfFile& file, ByteView password);

// Scans the whole file for object headers ("N G obj") into the state's
// `repair_map` and for "obj" keywords into its `obj_keywords`. Runs once per
// file; later calls return at once.
void scan_object_headers(const PdfFile& file);

// A parser for one parse of the file's data that starts at `offset`: an indirect
// object, a cross-reference section or a trailer. What the parse reads (up to
// the parser's position when the FileParse ends) is added to the state's
// `parsed_bytes`.
// While that stays within the allowance of parse_reading_spent, the parser sees
// the whole data; past it, only the bytes before the next "obj" keyword after
// the header at `offset` (if one starts there) and before `stop`, so that a file
// of objects that never end reads each only up to the next.
class FileParse {
public:
  FileParse(const PdfFile& file, std::uint64_t offset, std::uint64_t stop = UINT64_MAX);
  ~FileParse();
  FileParse(const FileParse&) = delete;
  FileParse& operator=(const FileParse&) = delete;

  Parser parser;

private:
  const PdfFile& file_;
  std::uint64_t start_;
};

// The object numbers listed in the header of an object stream, in header order.
// Reads (and caches) the stream like loading one of its objects does.
std::vector<std::uint32_t> object_stream_members(const PdfFile& file, std::uint32_t container);

// ---- Objects ------------------------------------------------------------------

// The indirect object with this number (a copy). Every failure gives Null: a
// missing, free, damaged or cyclic object, a failed decompression or a bad
// object stream.
Object load_object(const PdfFile& file, std::uint32_t number);

// Follows references for at most 64 loads; after the 64th load the object reached
// is returned even when it is still a Reference.
Object resolve(const PdfFile& file, const Object& object);
std::optional<std::string> resolve_name(const PdfFile& file, const Object& object);
std::optional<double> resolve_number(const PdfFile& file, const Object& object);
// The first `count` elements of an array (fewer when it is shorter), each
// resolved to a number; nothing when one of them is not a number.
std::optional<std::vector<double>> number_array(const PdfFile& file, const Array& array,
                                                std::size_t count);
std::optional<Array> resolve_array(const PdfFile& file, const Object& object);
// A Stream is not a dictionary here.
std::optional<Dictionary> resolve_dict(const PdfFile& file, const Object& object);
std::optional<Stream> resolve_stream(const PdfFile& file, const Object& object);

// Lookups of the first entry with exactly this key, resolved as above; nothing
// when the key is missing or the value has another type.
std::optional<double> dict_get_number(const PdfFile& file, const Dictionary& dict,
                                      std::string_view key);
// The number truncated toward zero and saturated to 32 bits; NaN gives 0.
std::optional<std::int32_t> dict_get_int(const PdfFile& file, const Dictionary& dict,
                                         std::string_view key);
std::optional<std::string> dict_get_name(const PdfFile& file, const Dictionary& dict,
                                         std::string_view key);
// A String decoded as a text string; "" when missing or not a String.
std::string dict_get_text(const PdfFile& file, const Dictionary& dict, std::string_view key);
std::optional<Array> dict_get_array(const PdfFile& file, const Dictionary& dict,
                                    std::string_view key);
std::optional<Dictionary> dict_get_dict(const PdfFile& file, const Dictionary& dict,
                                        std::string_view key);
std::optional<Stream> dict_get_stream(const PdfFile& file, const Dictionary& dict,
                                      std::string_view key);

// Decodes a stream's data through its filters, resolving their parameters in
// this file; an output beyond `limit` fails as in the filters.
Result<Bytes> decode_stream_data(const PdfFile& file, const Stream& stream,
                                 std::size_t limit = kMaxDecodedStreamSize);

// The length resolver that parsers of this file use for a stream's indirect
// Length: the referenced object when it is a number.
std::optional<std::int64_t> resolve_length(const PdfFile& file, ObjectRef ref);

} // namespace tolvex
