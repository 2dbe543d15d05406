// Font dictionaries for tests, written as PDF object text and resolved in memory
// the way a file's lookups resolve them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "core/cos.h"
#include "core/filters.h"
#include "core/parser.h"

namespace tolvex::testing {

// One object from its PDF text; a parse failure fails the test and gives Null.
inline Object parse_pdf_object(std::string_view text) {
  const Bytes bytes = to_bytes(text);
  Parser parser(bytes);
  Result<Object> object = parser.parse_object();
  EXPECT_TRUE(object.has_value()) << "cannot parse " << text;
  return object ? std::move(*object) : Object();
}

inline Dictionary parse_pdf_dict(std::string_view text) {
  const Object object = parse_pdf_object(text);
  EXPECT_TRUE(object.as_dict()) << "not a dictionary: " << text;
  return object.as_dict() ? *object.as_dict() : Dictionary();
}

// Numbered objects; resolver() follows references for at most 64 loads, and a
// missing object loads as Null.
class ObjectStore {
public:
  void add(std::uint32_t number, std::string_view text) {
    objects_[number] = parse_pdf_object(text);
  }
  void add(std::uint32_t number, Object object) { objects_[number] = std::move(object); }
  // A stream of the dictionary text and the data as stored.
  void add_stream(std::uint32_t number, std::string_view dict, Bytes data) {
    objects_[number] = Object(Stream(parse_pdf_dict(dict), std::move(data)));
  }
  void add_stream(std::uint32_t number, std::string_view dict, std::string_view data) {
    add_stream(number, dict, to_bytes(data));
  }

  ObjectResolver resolver() const {
    return [this](const Object& value) {
      Object current = value;
      for (int loads = 0; loads < 64; ++loads) {
        const std::optional<ObjectRef> ref = current.as_ref();
        if (!ref) break;
        auto found = objects_.find(ref->number);
        current = found == objects_.end() ? Object() : found->second;
      }
      return current;
    };
  }

private:
  std::map<std::uint32_t, Object> objects_;
};

} // namespace tolvex::testing
