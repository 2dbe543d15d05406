// PDF values: Object with its Dictionary, Array, Stream and ObjectRef, and the
// conversions from PDF bytes to text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/cow.h"

namespace tolvex {

class Object;

// An indirect reference. Loading by reference uses the number alone.
struct ObjectRef {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;

  friend constexpr bool operator==(const ObjectRef&, const ObjectRef&) = default;
  friend constexpr auto operator<=>(const ObjectRef&, const ObjectRef&) = default;
};

struct DictEntry;

// An ordered list of (key, value) entries. Keys are name texts, compared as exact
// byte sequences; the order is the order in which keys were first set.
// Copies share their entries until one of them is changed.
class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(std::initializer_list<std::pair<std::string_view, Object>> entries);
  // Takes entries whose keys are already distinct, keeping their order; readers that
  // check keys themselves build large dictionaries this way without a quadratic search.
  explicit Dictionary(std::vector<DictEntry> entries);

  // The value of the first entry with exactly this key; references are not
  // followed.
  const Object* get(std::string_view key) const;
  // Mutable access to an existing value, or nullptr.
  Object* get_mut(std::string_view key);
  // Replaces the value of an existing key in place, or appends a new entry.
  void set(std::string_view key, Object value);
  void set(std::string&& key, Object value);
  void set(const char* key, Object value);
  // Removes the first entry with this key; true when one was removed.
  bool remove(std::string_view key);

  bool contains(std::string_view key) const { return get(key) != nullptr; }
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const std::vector<DictEntry>& entries() const { return entries_.get(); }
  std::vector<DictEntry>::const_iterator begin() const;
  std::vector<DictEntry>::const_iterator end() const;

  friend bool operator==(const Dictionary& a, const Dictionary& b);

 private:
  Cow<std::vector<DictEntry>> entries_;
};

// A list of objects; copies share their elements until one of them is changed.
class Array {
 public:
  Array() = default;
  Array(std::initializer_list<Object> items);
  explicit Array(std::vector<Object> items);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Checked access: an index out of range is an internal fault.
  const Object& at(std::size_t index) const;
  Object& at_mut(std::size_t index);
  // nullptr when the index is out of range.
  const Object* get(std::size_t index) const;
  void push_back(Object value);
  void reserve(std::size_t count);
  const std::vector<Object>& items() const { return items_.get(); }
  std::vector<Object>& items_mut() { return items_.mut(); }
  std::vector<Object>::const_iterator begin() const;
  std::vector<Object>::const_iterator end() const;

  friend bool operator==(const Array& a, const Array& b);

 private:
  Cow<std::vector<Object>> items_;
};

// A stream: its dictionary and its data as stored (decrypted, not decoded). The
// data is shared between copies until one of them is changed.
struct Stream {
  Dictionary dictionary;
  Cow<Bytes> data;

  Stream() = default;
  Stream(Dictionary dict, Bytes bytes) : dictionary(std::move(dict)), data(std::move(bytes)) {}

  const Bytes& bytes() const { return data.get(); }

  friend bool operator==(const Stream& a, const Stream& b);
};

enum class ObjectKind : std::uint8_t {
  Null,
  Boolean,
  Number,
  String,
  Name,
  Array,
  Dictionary,
  Stream,
  Reference
};

// A PDF value. Copying is cheap (payloads are shared behind the scenes) and
// behaves as a deep copy: changing a copy never changes the original.
class Object {
 public:
  Object() = default;  // Null

  static Object null() { return Object(); }
  static Object boolean(bool value) { return Object(value); }
  static Object number(double value) { return Object(value); }
  static Object string(Bytes bytes) { return Object(StringValue{Text<Bytes>(std::move(bytes))}); }
  static Object string(std::string_view bytes) { return string(to_bytes(bytes)); }
  static Object name(std::string text) {
    return Object(NameValue{Text<std::string>(std::move(text))});
  }
  static Object reference(ObjectRef ref) { return Object(ref); }
  static Object reference(std::uint32_t number, std::uint16_t generation) {
    return Object(ObjectRef{number, generation});
  }
  Object(Array array) : value_(std::move(array)) {}
  Object(Dictionary dict) : value_(std::move(dict)) {}
  Object(Stream stream) : value_(std::move(stream)) {}

  ObjectKind kind() const { return static_cast<ObjectKind>(value_.index()); }
  bool is_null() const { return kind() == ObjectKind::Null; }

  std::optional<bool> as_bool() const;
  std::optional<double> as_number() const;
  const Bytes* as_string() const;
  const std::string* as_name() const;  // the name text, without "/"
  const Array* as_array() const;
  const Dictionary* as_dict() const;  // a Stream is not a Dictionary
  const Stream* as_stream() const;
  std::optional<ObjectRef> as_ref() const;

  Array* as_array_mut();
  Dictionary* as_dict_mut();
  Stream* as_stream_mut();

  // True when this is the name `text`.
  bool is_name(std::string_view text) const;

  friend bool operator==(const Object& a, const Object& b) { return a.value_ == b.value_; }

 private:
  struct NullValue {
    friend constexpr bool operator==(NullValue, NullValue) { return true; }
  };
  // The bytes of a string or name: kept in place when short, shared between
  // copies when long, so that copying a value that holds a long one (as every
  // lookup through a reference does) stays cheap.
  template <class T>
  class Text {
   public:
    static constexpr std::size_t kShareFrom = 64;

    explicit Text(T value) {
      if (value.size() >= kShareFrom) {
        shared_ = std::make_shared<const T>(std::move(value));
      } else {
        small_ = std::move(value);
      }
    }
    const T& get() const { return shared_ ? *shared_ : small_; }
    friend bool operator==(const Text& a, const Text& b) { return a.get() == b.get(); }

   private:
    T small_;
    std::shared_ptr<const T> shared_;
  };
  struct StringValue {
    Text<Bytes> bytes;
    friend bool operator==(const StringValue&, const StringValue&) = default;
  };
  struct NameValue {
    Text<std::string> text;
    friend bool operator==(const NameValue&, const NameValue&) = default;
  };

  explicit Object(bool value) : value_(value) {}
  explicit Object(double value) : value_(value) {}
  explicit Object(StringValue value) : value_(std::move(value)) {}
  explicit Object(NameValue value) : value_(std::move(value)) {}
  explicit Object(ObjectRef ref) : value_(ref) {}

  // Alternatives in ObjectKind order.
  std::variant<NullValue, bool, double, StringValue, NameValue, Array, Dictionary, Stream,
               ObjectRef>
      value_;
};

struct DictEntry {
  std::string key;
  Object value;

  friend bool operator==(const DictEntry&, const DictEntry&) = default;
};

// The PDF rule for text strings: UTF-16BE after FE FF, UTF-8 after EF BB BF,
// otherwise PDFDocEncoding.
std::string decode_text_string(ByteView bytes);

// One character per byte, the code point equal to the byte value, as UTF-8.
std::string latin1_to_string(ByteView bytes);
void append_latin1(std::string& out, ByteView bytes);

}  // namespace tolvex
