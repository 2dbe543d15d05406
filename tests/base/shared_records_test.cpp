// The two holders of the page records: a shared text one pointer wide, and a
// list that grows in chunks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/chunked_list.h"
#include "base/shared_text.h"

namespace tolvex {
namespace {

TEST(SharedText, CopiesShareOneTextAndCompareByContent) {
  static_assert(sizeof(SharedText) == sizeof(void*));
  const SharedText name("Helvetica-Bold");
  SharedText copy = name;
  EXPECT_EQ(copy.data(), name.data());
  EXPECT_EQ(copy, "Helvetica-Bold");
  EXPECT_EQ(copy, SharedText("Helvetica-Bold")); // another allocation, equal text
  EXPECT_NE(copy, SharedText("Helvetica"));
  EXPECT_EQ(std::string("F:") + copy, "F:Helvetica-Bold");

  SharedText moved = std::move(copy);
  EXPECT_EQ(moved.view(), "Helvetica-Bold");
  copy = moved; // assigned again after the move
  EXPECT_EQ(copy.size(), 14u);

  const SharedText empty("");
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, SharedText());
  EXPECT_EQ(empty.view(), "");
}

TEST(ChunkedList, GrowsInChunksKeepsOrderAndHandsOverOnce) {
  ChunkedList<std::string, 4, 16> list;
  for (int i = 0; i < 100; ++i)
    list.push_back(std::to_string(i));
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list[0], "0");
  EXPECT_EQ(list[57], "57");
  EXPECT_EQ(list.back(), "99");
  EXPECT_THROW(list.at(100), std::out_of_range);
  int expected = 0;
  for (const std::string& item : list)
    EXPECT_EQ(item, std::to_string(expected++));
  EXPECT_EQ(expected, 100);

  // What is stored never moves while the list grows.
  const std::string* first = &list[0];
  list.push_back("100");
  EXPECT_EQ(first, &list[0]);

  const std::vector<std::string> all = list.take_vector();
  ASSERT_EQ(all.size(), 101u);
  EXPECT_EQ(all[100], "100");
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());

  ChunkedList<int> moved_from;
  moved_from.push_back(1);
  ChunkedList<int> moved_to = std::move(moved_from);
  EXPECT_EQ(moved_to.size(), 1u);
  // A list moved from is left empty, ready for use again.
  EXPECT_TRUE(moved_from.empty()); // NOLINT(bugprone-use-after-move)
}

} // namespace
} // namespace tolvex
