// Content built to exhaust the interpreter: each must finish quickly with bounded
// memory, and what follows the damage must still run where the damage allows.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "content/interpreter.h"
#include "run_text.h"

namespace tolvex {
namespace {

using test::repeat;
using test::run;

TEST(HostileContent, MegabytesOfSavesAndRestores) {
  ContentInterpreter saves = run(repeat("q ", 2'000'000) + "3 w");
  EXPECT_EQ(saves.state_stack.size(), kMaxSavedStates);
  EXPECT_EQ(saves.state.line_width, 3);

  ContentInterpreter restores = run("2 w " + repeat("Q ", 2'000'000) + "0 0 m 1 1 l S");
  EXPECT_EQ(restores.state.line_width, 2);
  EXPECT_EQ(restores.output.paths.size(), 1u);
}

TEST(HostileContent, DeeplyNestedArraysAndDictionaries) {
  EXPECT_EQ(run(repeat("[", 100'000) + repeat("]", 100'000) + " 4 w").state.line_width, 4);
  EXPECT_EQ(run(repeat("<<", 100'000) + repeat(">>", 100'000) + " 4 w").state.line_width, 4);
  EXPECT_EQ(run("BI /D " + repeat("[<<", 100'000) + " ID x EI 4 w").state.line_width, 1);
  // Unclosed nests swallow the rest.
  EXPECT_EQ(run(repeat("[", 100'000) + " 4 w").state.line_width, 1);
}

TEST(HostileContent, FloodsOfOperandsKeepTheLastOnes) {
  EXPECT_EQ(run(repeat("1 ", 1'500'000) + "7 w").state.line_width, 7);
  ContentInterpreter arrays = run(repeat("[1 2 3 4 5 6 7] ", 200'000) + "9 w");
  EXPECT_EQ(arrays.state.line_width, 9);
  ContentInterpreter wide = run("[" + repeat("0 ", 1'500'000) + "] 8 w");
  EXPECT_EQ(wide.state.line_width, 8);
}

TEST(HostileContent, HugePathsAreCapped) {
  ContentInterpreter in = run("0 0 m " + repeat("1 1 l ", 1'200'000) + "S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_LT(in.output.paths[0].subpaths.at(0).segments.size(), 1'200'001u);
}

TEST(HostileContent, PagesOfTinyPathsAreCapped) {
  ContentInterpreter in = run(repeat("0 0 m s ", 500'000));
  EXPECT_GT(in.output.paths.size(), 100'000u);
  EXPECT_LT(in.output.paths.size(), 500'000u);
  EXPECT_EQ(in.output.paths.back().seq, in.output.paths.size()); // refused paths take no number
}

TEST(HostileContent, RandomBytesAndRandomTokens) {
  std::mt19937 random(12345);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xFF);
  run(bytes);

  // Operators and syntax mixed at random reach far more of the interpreter.
  const char* words[] = {"q",  "Q",  "1", "-2.5", "0",  "cm", "re", "m",  "l",  "c",
                         "v",  "y",  "h", "W",    "n",  "f",  "S",  "B*", "[",  "]",
                         "<<", ">>", "(", ")",    "<",  ">",  "/N", "BI", "ID", "EI",
                         "Tj", "TJ", "d", "w",    "Td", "'",  "\"", "BT", "Tm", "rg"};
  for (int round = 0; round < 4; ++round) {
    std::string content;
    for (int i = 0; i < 200'000; ++i) {
      content += words[random() % std::size(words)];
      content += ' ';
    }
    run(content);
  }
}

} // namespace
} // namespace tolvex
