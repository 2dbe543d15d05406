// Running content streams given as text, for the interpreter suites.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "content/interpreter.h"

namespace tolvex::test {

// A fresh interpreter after running `content` at depth 0.
inline ContentInterpreter run(std::string_view content) {
  ContentInterpreter in;
  run_content(in, as_bytes(content), 0);
  return in;
}

// `text` written `count` times.
inline std::string repeat(std::string_view text, std::size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    out += text;
  return out;
}

} // namespace tolvex::test
