/*
 * Runs short content strings through the interpreter and compares the graphics state, text
 * matrices, current path or painted output with worked values. Operands gather on a stack until an
 * operator takes them, so many cases pin down which operands count and what a refused operator
 * leaves alone. Most tests use a new interpreter per string; the save cap test feeds one
 * interpreter twice because its saved states must carry over. The last two tests skip the
 * interpreter and call the array parser on a lexer placed just after an opening bracket.
 */
#include "content/interpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "run_text.h"

namespace tolvex {
namespace {

using test::repeat;
using test::run;

TEST(ContentOperators, TakeTheLastOperandsAndIgnoreEarlierOnes) {
  // The line and the S are needed because the path reaches the output once it is painted.
  ContentInterpreter in = run("10 20 30 40 50 60 5 5 m 7 7 l S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  const PathSegment& move = in.output.paths[0].subpaths.at(0).segments.at(0);
  EXPECT_EQ(move.x, 5);
  EXPECT_EQ(move.y, 5);
}

// Each of these must leave the graphics state, the text matrices and the path as
// they were: too few operands, a non-number among the counted ones, a keyword
// that empties the stack, a reference that is not followed.
TEST(ContentOperators, UnusableOperandsIgnoreTheOperator) {
  const char* cases[] = {
      "1 0 0 1 10 10 /X cm",
      "1 0 0 1 10 cm",
      "1 0 0 1 10 10 BX cm",
      "/A w",
      "(x) g",
      "0 1 rg",
      "0 0 1 /C rg",
      "1 2 3 k",
      "(x) 1 Tf",
      "/F1 (x) Tf",
      "1 (s) 2 \"",
      "1 2 (s) /N \"",
      "5 foo Td",
      "true Tc",
      "[1] Tz",
      "null TL",
      "1 Tj",
      "(x) TJ",
      "5 0 R w",
      "1 m",
      "1 2 3 v",
      "1 2 3 4 5 c",
      "1 2 3 re",
      "1 2 3 4 5 Tm",
      "Q",
      "1 0 0 1 1 1 cmx",
      "<< /A 1 >> w",
      "[1] 2 m",
  };
  // An interpreter that has run nothing supplies the expected state, so a change to the defaults
  // needs no edit here.
  const ContentInterpreter fresh;
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    ContentInterpreter in = run(content);
    EXPECT_EQ(in.state, fresh.state);
    EXPECT_EQ(in.text_matrix, Matrix::identity());
    EXPECT_EQ(in.line_matrix, Matrix::identity());
    // Catches path operators such as "1 2 3 v" that might add a segment before noticing an operand
    // is short.
    EXPECT_TRUE(in.path.empty());
  }
}

// A predicate rather than an expected state lets each case look at the one or two fields it sets.
struct StateCase {
  const char* content;
  std::function<bool(const GraphicsState&)> check;
};

TEST(ContentOperators, SetTheGraphicsState) {
  // In the first case the newer matrix applies before the older one: x = 10 x 2 + 5 = 25. Dashing
  // needs a nonzero length in the array, which may stand on either side of the phase, and a bare d
  // clears it.
  const std::vector<StateCase> cases = {
      {"2 0 0 2 5 5 cm 1 0 0 1 10 0 cm",
       [](const GraphicsState& s) { return s.ctm == Matrix{2, 0, 0, 2, 25, 5}; }},
      {"-3 w", [](const GraphicsState& s) { return s.line_width == 0; }},
      {"2.5 w", [](const GraphicsState& s) { return s.line_width == 2.5; }},
      {"[3 2] 0 d", [](const GraphicsState& s) { return s.dashed; }},
      {"[3 2] 0 d [] 0 d", [](const GraphicsState& s) { return !s.dashed; }},
      {"[3 2] 0 d [0] 0 d", [](const GraphicsState& s) { return !s.dashed; }},
      {"[3 2] 0 d d", [](const GraphicsState& s) { return !s.dashed; }},
      {"[[3]] 0 d", [](const GraphicsState& s) { return !s.dashed; }},
      {"0 [0 2] d", [](const GraphicsState& s) { return s.dashed; }},
      {"0.5 g",
       [](const GraphicsState& s) {
         // 0.5 x 255 = 127.5, which rounds up to 128.
         return s.fill_color == Rgb{128, 128, 128};
       }},
      {"1.2 G -0.1 g",
       [](const GraphicsState& s) {
         // Components outside 0 to 1 are clamped before scaling.
         return s.stroke_color == Rgb{255, 255, 255} && s.fill_color == Rgb{0, 0, 0};
       }},
      {"1 0.5 0 rg 0 0 1 RG",
       [](const GraphicsState& s) {
         return s.fill_color == Rgb{255, 128, 0} && s.stroke_color == Rgb{0, 0, 255};
       }},
      {"1 0 0 0 k 0.2 0.4 0.6 0.1 K",
       [](const GraphicsState& s) {
         // Each channel is (1 - ink) x (1 - black) x 255; for the stroke's red, 0.8 x 0.9 x 255 =
         // 183.6, giving 184.
         return s.fill_color == Rgb{0, 255, 255} && s.stroke_color == Rgb{184, 138, 92};
       }},
      {"2 Tc 3 Tw 50 Tz 14 TL 2 Ts 2.9 Tr",
       [](const GraphicsState& s) {
         // Tz is a percentage, so 50 is stored as 0.5, and the render mode drops its fraction: 2.9
         // becomes 2.
         return s.char_spacing == 2 && s.word_spacing == 3 && s.horizontal_scale == 0.5 &&
                s.leading == 14 && s.rise == 2 && s.render_mode == 2;
       }},
      {"99999999999 Tr", [](const GraphicsState& s) { return s.render_mode == 2147483647; }},
      {"-7.9 Tr", [](const GraphicsState& s) { return s.render_mode == -7; }},
      // The size is kept although no font could be loaded.
      {"/F9 10 Tf", [](const GraphicsState& s) { return s.font_size == 10 && !s.font; }},
      {"1 2 (s) \"",
       [](const GraphicsState& s) { return s.word_spacing == 1 && s.char_spacing == 2; }},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_TRUE(c.check(run(c.content).state));
  }
}

TEST(ContentOperators, MoveTheTextMatrices) {
  struct Case {
    const char* content;
    Matrix text, line;
    double leading;
  };
  // Td offsets are scaled by the line matrix: after the Tm, 1 x 2 + 10 = 12. TD also sets the
  // leading to minus its y, so the T* after it moves down 5 more. The ' operator moves to the next
  // line even without a string, while the double quote with too few operands moves nothing.
  const Case cases[] = {
      {"BT 10 20 Td 5 5 Td", {1, 0, 0, 1, 15, 25}, {1, 0, 0, 1, 15, 25}, 0},
      {"2 0 0 2 10 10 Tm 1 1 Td", {2, 0, 0, 2, 12, 12}, {2, 0, 0, 2, 12, 12}, 0},
      {"0 -5 TD T*", {1, 0, 0, 1, 0, -10}, {1, 0, 0, 1, 0, -10}, 5},
      {"14 TL T* ' ", {1, 0, 0, 1, 0, -28}, {1, 0, 0, 1, 0, -28}, 14},
      {"14 TL 1 2 (x) \"", {1, 0, 0, 1, 0, -14}, {1, 0, 0, 1, 0, -14}, 14},
      {"14 TL 1 (x) \"", Matrix::identity(), Matrix::identity(), 14},
      {"5 5 Td BT", Matrix::identity(), Matrix::identity(), 0},
      // Q restores the graphics state but not the text matrices.
      {"BT q 100 100 Td Q", {1, 0, 0, 1, 100, 100}, {1, 0, 0, 1, 100, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ContentInterpreter in = run(c.content);
    EXPECT_EQ(in.text_matrix, c.text);
    EXPECT_EQ(in.line_matrix, c.line);
    EXPECT_EQ(in.state.leading, c.leading);
  }
}

TEST(ContentOperators, SaveAndRestoreTheState) {
  EXPECT_EQ(run("2 w q 5 w 1 0 0 rg Q").state.line_width, 2);
  EXPECT_EQ(run("2 w q 5 w 1 0 0 rg Q").state.fill_color, (Rgb{0, 0, 0}));
  // A Q with nothing saved is ignored and does not stop the content after it.
  EXPECT_EQ(run("Q Q 3 w").state.line_width, 3);
  ContentInterpreter in = run("2 w q q 4 w Q Q Q");
  EXPECT_EQ(in.state.line_width, 2);
  EXPECT_TRUE(in.state_stack.empty());
}

TEST(ContentOperators, DeepSavesBeyondTheCapAreIgnoredWithTheirRestores) {
  // 4100 saves: 4096 are kept, the last 4 are ignored, and so are the first 4 Qs.
  ContentInterpreter in;
  // The 7 w comes after the ignored saves, so it changes the current state and no saved copy; the
  // four Qs cancel those saves and must leave 7 in place.
  std::string content = "2 w " + repeat("q ", 4100) + "7 w " + repeat("Q ", 4);
  run_content(in, as_bytes(content), 0);
  EXPECT_EQ(in.state_stack.size(), kMaxSavedStates);
  EXPECT_EQ(in.state.line_width, 7);
  // The fifth Q is the first to pop a kept state, whose width is still 2.
  run_content(in, as_bytes("Q"), 0);
  EXPECT_EQ(in.state.line_width, 2);
  EXPECT_EQ(in.state_stack.size(), kMaxSavedStates - 1);
}

TEST(ContentOperators, StrayClosingBracketsAreSkipped) {
  EXPECT_EQ(run("2 w > 3 w").state.line_width, 3);
  EXPECT_EQ(run("2 w ) 3 w").state.line_width, 3);
  // Skipped, not taken as an operator: the operands before them survive.
  EXPECT_EQ(run("4 > ) w").state.line_width, 4);
  // Inside an array the stray bracket must not end the array or swallow the operators after it.
  EXPECT_EQ(run("[1 > 2] 0 d 6 w").state.line_width, 6);
}

TEST(ContentOperands, ArraysKeepValuesAndDropKeywords) {
  Lexer lexer(as_bytes("1 [2 3] << /A [1] >> 4 R (s) /N true null >> ] 9"));
  Array array = parse_array_operand(lexer);
  // The dictionary becomes one Null, and the bracket inside it does not close the outer array. The
  // R is dropped but its 4 stays.
  Array expected{Object::number(1),     Object(Array{Object::number(2), Object::number(3)}),
                 Object::null(),        Object::number(4),
                 Object::string("s"),   Object::name("N"),
                 Object::boolean(true), Object::null()};
  EXPECT_EQ(array, expected);
  // The closing bracket has been consumed, so parsing resumes right after the array.
  EXPECT_EQ(lexer.next_token().number, 9);
}

TEST(ContentOperands, DeepAndLargeArraysAreBounded) {
  // One opening bracket fewer than closing ones, since the parser starts after the first.
  std::string deep = repeat("[", 99'999) + "1" + repeat("]", 100'000) + " 2";
  Lexer lexer(as_bytes(deep)); // after the first "["
  Array array = parse_array_operand(lexer);
  // The whole nest is consumed; what lies beyond the depth limit stands as Null.
  EXPECT_EQ(lexer.next_token().number, 2);
  const Array* level = &array;
  std::size_t depth = 1;
  // Walks down while a level holds a single array, and so stops at the level whose element was
  // replaced by Null.
  while (level->size() == 1 && level->at(0).as_array()) {
    level = level->at(0).as_array();
    ++depth;
  }
  EXPECT_LT(depth, 100u);
  ASSERT_EQ(level->size(), 1u);
  EXPECT_TRUE(level->at(0).is_null());

  std::string wide = repeat("1 ", 1000) + "]";
  Lexer wide_lexer(as_bytes(wide));
  // The second argument caps the number of elements kept: 10 of the 1000.
  EXPECT_EQ(parse_array_operand(wide_lexer, 10).size(), 10u);
}

} // namespace
} // namespace tolvex
