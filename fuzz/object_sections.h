// Inputs of the harnesses that take PDF objects: sections separated by the four
// bytes FF FE FD FC. The harness decides what its leading sections are; every
// later section is one object in PDF syntax (a stream with its "stream" keyword
// and data), numbered 1, 2, 3 ... in order, so the objects can refer to each
// other and the leading sections can refer to them as "1 0 R" and so on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "core/cos.h"
#include "core/file.h"
#include "core/file_state.h"
#include "core/parser.h"

namespace tolvex::fuzz {

inline constexpr std::uint8_t kSeparator[4] = {0xFF, 0xFE, 0xFD, 0xFC};

// The sections of the input, as views into it.
inline std::vector<ByteView> split_sections(ByteView input) {
  std::vector<ByteView> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 4 <= input.size();) {
    if (input[i] == kSeparator[0] && input[i + 1] == kSeparator[1] &&
        input[i + 2] == kSeparator[2] && input[i + 3] == kSeparator[3]) {
      sections.push_back(input.subspan(start, i - start));
      i += 4;
      start = i;
    } else {
      ++i;
    }
  }
  sections.push_back(input.subspan(start));
  return sections;
}

// The object that a section's text starts with; Null when it does not parse.
inline Object parse_section(ByteView section) {
  Parser parser(section);
  Result<Object> object = parser.parse_object();
  return object ? std::move(*object) : Object();
}

// A file with no bytes whose object cache holds the sections from `first` on
// as objects 1, 2, 3 ..., so that references to them resolve as they would in
// a loaded file. At most 64 objects are taken.
inline PdfFile file_with_objects(const std::vector<ByteView>& sections, std::size_t first) {
  PdfFile file;
  std::uint32_t number = 1;
  for (std::size_t i = first; i < sections.size() && number <= 64; ++i, ++number) {
    file_state(file).object_cache.insert_or_assign(number, parse_section(sections[i]));
  }
  return file;
}

} // namespace tolvex::fuzz
