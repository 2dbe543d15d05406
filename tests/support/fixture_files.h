// Reading the committed fixtures under tests/fixtures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"

namespace tolvex::testing {

// The bytes of tests/fixtures/<relative>; an empty buffer (and a test failure)
// when the file cannot be read.
inline Bytes fixture_bytes(const std::string& relative) {
  auto data = read_whole_file(std::string(TOLVEX_FIXTURES_DIR) + "/" + relative);
  EXPECT_TRUE(data.has_value()) << "cannot read fixture " << relative;
  return data ? std::move(*data) : Bytes{};
}

// The non-empty lines of a text fixture, each split at spaces.
inline std::vector<std::vector<std::string>> fixture_rows(const std::string& relative) {
  const Bytes data = fixture_bytes(relative);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  for (std::uint8_t byte : data) {
    if (byte == ' ' || byte == '\n') {
      if (!field.empty()) row.push_back(std::move(field));
      field.clear();
      if (byte == '\n' && !row.empty()) rows.push_back(std::move(row)), row.clear();
    } else {
      field.push_back(static_cast<char>(byte));
    }
  }
  if (!field.empty()) row.push_back(std::move(field));
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

} // namespace tolvex::testing
