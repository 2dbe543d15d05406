// PDF functions: evaluation at any input, the calculator's limits, and the
// representative values of shadings.
#include "core/function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/file.h"
#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using namespace std::string_literals;

// A file holding the given function objects as objects 10, 11, …; each entry is
// a dictionary body, or "dict|data" for a stream.
struct Functions {
  PdfFile file;

  // Entry i of bodies becomes object 10 + i, so a body can point at another by number: "11 0 R"
  // means the second entry. The builder's order matters: the page first, then the functions, then
  // finish with the trailer, and only then is the file opened.
  explicit Functions(const std::vector<std::string>& bodies) {
    PdfBuilder pdf;
    pdf.one_page("");
    std::uint32_t number = 10;
    for (const std::string& body : bodies) {
      // The split is at the first bar, so binary data after it may contain further 0x7C bytes,
      // while the dictionary part must contain none.
      const std::size_t bar = body.find('|');
      if (bar == std::string::npos) {
        pdf.object(number, body);
      } else {
        // The builder writes the stream dictionary's brackets itself.
        std::string entries = body.substr(0, bar);
        // The outermost brackets are found from both ends, so a nested dictionary would stay
        // whole. For "<< /N 1 >>", open is 0 and close is 8, and the six characters between them
        // are kept. A stream body must have both brackets, since the subtraction relies on two
        // valid positions.
        const std::size_t open = entries.find("<<"), close = entries.rfind(">>");
        entries = entries.substr(open + 2, close - open - 2);
        pdf.stream(number, entries, body.substr(bar + 1));
      }
      ++number;
    }
    pdf.finish("/Root 1 0 R");
    file = test::open_ok(pdf, "functions.pdf");
  }

  // Returns an empty optional when the object is refused as a function. The number defaults to the
  // first body.
  std::optional<Function> load(std::uint32_t number = 10) const {
    return Function::load(file, Object::reference(number, 0));
  }
};

// A failed evaluation is reported without ending the test. The outputs are returned as they stand,
// so a following expect_near also reports any difference in size.
std::vector<double> eval(const Function& f, std::vector<double> inputs) {
  std::vector<double> out;
  EXPECT_TRUE(f.evaluate(inputs, out));
  return out;
}

// The size check is fatal because the loop indexes both vectors by got's size. It leaves just this
// helper, and the calling test carries on.
void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9) << "output " << i;
}

TEST(Function, ExponentialClipsInputToDomainAndOutputToRange) {
  Functions f({"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 2] /N 2 "
               "/Range [0 1 0 1 0 1] >>"});
  std::optional<Function> fn = f.load();
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn->input_count(), 1u);
  EXPECT_EQ(fn->output_count(), 3u);
  // Each output is C0 + x^N * (C1 - C0). With x = 0.5 and N = 2 the factor is 0.25, which scales
  // C1 = (1, 0.5, 2).
  expect_near(eval(*fn, {0.5}), {0.25, 0.125, 0.5});
  expect_near(eval(*fn, {7}), {1, 0.5, 1}); // input clipped to 1, third output to 1
  // The input has to be clipped before it is squared: -1 taken as it stands would give a factor of
  // 1 and the same outputs as the case above.
  expect_near(eval(*fn, {-1}), {0, 0, 0});
}

TEST(Function, SampledInterpolatesThroughEncodeAndDecode) {
  // Three 8-bit samples 0, 128, 255.
  Functions f({"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8 "
               ">>|\x00\x80\xff"s,
               // The same samples read backwards through Encode, and Decode to 0..2.
               "<< /FunctionType 0 /Domain [0 1] /Range [0 2] /Size [3] /BitsPerSample 8 "
               "/Encode [2 0] /Decode [0 2] >>|\x00\x80\xff"s,
               // Two inputs, the first varying fastest: samples (0,0)=0 (1,0)=255
               // (0,1)=0 (1,1)=255, 16 bits each.
               "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] "
               "/BitsPerSample 16 >>|\x00\x00\xff\xff\x00\x00\xff\xff"s,
               // 12-bit samples 0x000, 0xFFF, and data that ends early.
               "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 12 "
               ">>|\x00\x0f\xff"s});
  std::optional<Function> plain = f.load(10);
  ASSERT_TRUE(plain);
  // Input 0.25 maps to sample position 0.5, halfway between samples 0 and 128, hence 64 of 255.
  // Input 0.5 lands exactly on the middle sample.
  expect_near(eval(*plain, {0.25}), {64.0 / 255});
  expect_near(eval(*plain, {0.5}), {128.0 / 255});
  expect_near(eval(*plain, {1}), {1});

  std::optional<Function> reversed = f.load(11);
  ASSERT_TRUE(reversed);
  // Encode sends input 0 to sample 2, whose value 255 decodes to the top of 0..2. Input 1 goes to
  // sample 0.
  expect_near(eval(*reversed, {0}), {2});
  expect_near(eval(*reversed, {1}), {0});

  std::optional<Function> grid = f.load(12);
  ASSERT_TRUE(grid);
  // Both rows hold the same values, so the second input has no effect and the first lies midway
  // between 0 and 1. If the second input varied fastest, this would give 0.3, and the next check
  // would give 0.
  expect_near(eval(*grid, {0.5, 0.3}), {0.5});
  expect_near(eval(*grid, {1, 0}), {1});

  std::optional<Function> twelve = f.load(13);
  ASSERT_TRUE(twelve);
  // The three data bytes hold exactly two 12-bit samples, so position 1 reads 0xFFF. Sample 2
  // would start at bit 24, past the end; it counts as 0 and does not stop the function from
  // loading.
  expect_near(eval(*twelve, {0.5}), {1});
  expect_near(eval(*twelve, {1}), {0}); // beyond the data
}

TEST(Function, StitchingPicksThePartByBoundsAndEncodes) {
  Functions f({"<< /FunctionType 3 /Domain [0 1] /Functions [11 0 R 12 0 R] /Bounds [0.5] "
               "/Encode [0 1 1 0] >>",
               "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",
               "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>",
               // Leads back to itself.
               "<< /FunctionType 3 /Domain [0 1] /Functions [13 0 R] /Bounds [] >>"});
  std::optional<Function> fn = f.load(10);
  ASSERT_TRUE(fn);
  // The first part covers 0 to 0.5 and is encoded to 0..1, so 0.25 becomes 0.5 there.
  expect_near(eval(*fn, {0.25}), {0.5});
  // Encode for the second part is reversed: its lower end 0.5 becomes 1, giving 20, and its upper
  // end 1 becomes 0, giving 10. The first part would have given 1 at the bound.
  expect_near(eval(*fn, {0.5}), {20}); // a bound belongs to the part above it
  expect_near(eval(*fn, {1}), {10});
  // Object 13 lists itself as its part, so loading has to notice the cycle and refuse instead of
  // recursing without end.
  EXPECT_FALSE(f.load(13));
}

// One program with its operands, pushed in order so that the last input is on top. As empty
// outputs stand for failure, a program that succeeds with no outputs can't be expressed here.
struct CalculatorCase {
  const char* program;
  std::vector<double> inputs;
  std::vector<double> outputs; // empty: the evaluation fails
};

TEST(Function, CalculatorPrograms) {
  // Outputs are taken from the top of the stack, and what lies below is ignored. The atan program
  // pops two of its three inputs and then leaves 0, 0.125, 0, 0; with three outputs the result is
  // 0.125, 0, 0. Likewise "exch pop 1 exch sub" turns 0.1 0.2 0.3 into 0.1 0.3, then 0.1 1 0.3,
  // then 0.1 0.7.
  const CalculatorCase cases[] = {
      {"{ 2 mul }", {0.3}, {0.6}},
      {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", {0.7}, {1}},
      {"{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }", {0.3}, {0}},
      {"{ dup 0.5 lt { pop 0.25 } if }", {0.4}, {0.25}},
      {"{ dup 0.5 lt { pop 0.25 } if }", {0.6}, {0.6}},
      {"{ 3 1 roll }", {0.1, 0.2, 0.3}, {0.3, 0.1, 0.2}},
      {"{ 3 -1 roll }", {0.1, 0.2, 0.3}, {0.2, 0.3, 0.1}},
      {"{ 2 index 2 copy pop pop pop }", {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}},
      {"{ exch pop 1 exch sub }", {0.1, 0.2, 0.3}, {0.1, 0.7}},
      {"{ pop pop 1 1 atan 360 div 0 0 }", {0, 0, 0}, {0.125, 0, 0}},
      {"{ pop pop 90 sin 180 cos neg 7 2 idiv 10 div }", {0, 0, 0}, {1, 1, 0.3}},
      {"{ pop pop -7 2 mod 2 add 1 3 bitshift 8 div 2.7 cvi 2 div }", {0, 0, 0}, {1, 1, 1}},
      {"{ pop pop true false or { 1 } { 0 } ifelse 5 3 and 0.5 mul 0 not 1 add }",
       {0, 0, 0},
       {1, 0.5, 0}},
      {"{ pop pop 2.5 round 3 div 100 log 2 div 1 exp 1 ln 1 add }", {0, 0, 0}, {1, 1, 1}},
      {"{ 1 0 div }", {0.5}, {}},      // division by zero
      {"{ pop pop }", {0.5}, {}},      // stack underflow
      {"{ 0.5 { 1 } if }", {0.5}, {}}, // if needs a boolean
      {"{ -1 sqrt }", {0.5}, {}},
  };
  for (const CalculatorCase& c : cases) {
    SCOPED_TRACE(c.program);
    // The number of pairs sets how many inputs and outputs the function has. The bounds of -10 to
    // 10 are wide enough that clipping changes none of the values in the table.
    std::string domain = "/Domain [", range = "/Range [";
    for (std::size_t i = 0; i < c.inputs.size(); ++i)
      domain += "-10 10 ";
    // A failing case still gets one output pair, so that it loads and the failure comes from
    // running the program.
    for (std::size_t i = 0; i < std::max<std::size_t>(c.outputs.size(), 1); ++i)
      range += "-10 10 ";
    Functions f({"<< /FunctionType 4 " + domain + "] " + range + "] >>|" + c.program});
    std::optional<Function> fn = f.load();
    // Programs that fail must load too: underflow, a wrong operand type and division by zero show
    // up at evaluation.
    ASSERT_TRUE(fn);
    std::vector<double> out;
    const bool ok = fn->evaluate(c.inputs, out);
    if (c.outputs.empty()) {
      EXPECT_FALSE(ok);
      // A failed evaluation must leave no partial results behind.
      EXPECT_TRUE(out.empty());
    } else {
      ASSERT_TRUE(ok);
      expect_near(out, c.outputs);
    }
  }
}

TEST(Function, CalculatorLimits) {
  auto repeat = [](std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
      out += text;
    return out;
  };
  const std::string head = "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>|";
  // Too many operands for the stack: loads, but fails when run.
  Functions overflow({head + "{ " + repeat("1 ", kMaxCalculatorStack) + "}"});
  std::optional<Function> fn = overflow.load();
  ASSERT_TRUE(fn);
  EXPECT_FALSE(fn->evaluate(std::vector<double>{0.5}));

  // Each body has one reason to be refused. "dup pop" keeps the stack level, so length alone is at
  // issue, and half the limit plus one pairs exceeds the limit whether it is odd or even.
  const std::string refused[] = {
      head + "{ " + repeat("dup pop ", kMaxCalculatorProgram / 2 + 1) + "}", // too long
      head + "{ " + repeat("true { ", kMaxCalculatorNesting + 1) +
          repeat("} if ", kMaxCalculatorNesting + 1) + "}", // nested too deep
      head + "{ 1 frobnicate }",                            // unknown operator
      head + "{ true { 1 } }",                              // a block without if
      head + "{ 1 2 add",                                   // no closing brace
      head + "1 2 add",                                     // no braces at all
      "<< /FunctionType 4 /Range [0 1] >>|{ }",             // no Domain
  };
  for (const std::string& body : refused) {
    // The bodies built by repetition are long, so the trace shows just their start.
    SCOPED_TRACE(body.substr(0, 80));
    EXPECT_FALSE(Functions({body}).load());
  }
}

// Programs of random operators and blocks either refuse to load or evaluate
// to a result or a failure; none faults, however its stack goes.
TEST(Function, RandomCalculatorProgramsAreHarmless) {
  // Braces are drawn like any other word, so blocks may come out unbalanced or lack their if. The
  // values 99 and 1e300 give copy, index, roll and the integer operators counts and operands far
  // out of range.
  const char* words[] = {
      "dup", "exch",     "pop",  "copy",  "index", "roll",  "add",   "sub",     "mul",
      "div", "idiv",     "mod",  "neg",   "abs",   "sqrt",  "sin",   "cos",     "atan",
      "exp", "ln",       "log",  "cvi",   "cvr",   "round", "floor", "ceiling", "truncate",
      "eq",  "ne",       "gt",   "lt",    "ge",    "le",    "and",   "or",      "xor",
      "not", "bitshift", "true", "false", "{",     "}",     "if",    "ifelse",  "0",
      "1",   "2",        "-1",   "3",     "99",    "0.5",   "1e300", "-1e300"};
  // The fixed seed and the plain remainder below give the same programs on every run, so a failure
  // can be repeated.
  std::mt19937 random(7);
  int loaded = 0;
  for (int round = 0; round < 500; ++round) {
    std::string program = "{ ";
    for (int i = 0; i < 60; ++i) {
      program += words[random() % std::size(words)];
      program += ' ';
    }
    program += "}";
    Functions f({"<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1] >>|" + program});
    std::optional<Function> fn = f.load();
    if (!fn) continue;
    ++loaded;
    std::vector<double> out;
    const std::vector<double> inputs = {0.25, 0.75};
    // Either result is acceptable, but a success must give one value for each of the two Range
    // pairs.
    if (fn->evaluate(inputs, out)) {
      EXPECT_EQ(out.size(), 2u);
    }
  }
  // Without this check the test would pass even if every program were refused and none evaluated.
  EXPECT_GT(loaded, 0);
}

TEST(Function, RefusesMalformedFunctions) {
  const char* bodies[] = {
      "<< /FunctionType 7 /Domain [0 1] >>",
      "<< /Domain [0 1] /C0 [0] /C1 [1] >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", // no stream
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 7 >>|ab",
      "<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>|ab", // no Range
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>|ab",
      "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>|ab",
      "<< /FunctionType 3 /Domain [0 1] /Functions [] /Bounds [] >>",
      "<< /FunctionType 3 /Domain [0 1] /Functions [11 0 R] /Bounds [0.5] >>",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    // The sound function at object 11 gives the last body a valid part, so the refusal there comes
    // from Bounds: one part allows no bound.
    Functions f({body, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"});
    EXPECT_FALSE(f.load());
  }
}

TEST(Function, SampleDataFarBeyondWhatTheSamplesNeedIsRefused) {
  // Two samples need two bytes; a small stream inflating to 4 MiB is refused
  // before it is decoded whole, for evaluation and representative values alike.
  PdfBuilder pdf;
  pdf.one_page("");
  const std::string dict = "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8";
  // Compression keeps these repeated bytes small in the file, so the size shows up only on
  // inflating.
  pdf.stream(10, dict, std::string(std::size_t{4} << 20, '\x7f'), {.flate = true});
  pdf.stream(11, dict, std::string(1000, '\x7f'), {.flate = true});
  pdf.finish("/Root 1 0 R");
  auto file = PdfFile::from_bytes("bomb.pdf", pdf.bytes());
  ASSERT_TRUE(file);
  EXPECT_FALSE(Function::load(*file, Object::reference(10, 0)));
  EXPECT_FALSE(eval_function(*file, Object::reference(10, 0)));
  // Some bytes more than needed are fine.
  EXPECT_TRUE(Function::load(*file, Object::reference(11, 0)));
  // 1000 bytes for two samples is still accepted, so the limit leaves room for padding and is not
  // an exact match.
  EXPECT_TRUE(eval_function(*file, Object::reference(11, 0)));
}

// Gives one set of values for an object without an input, or nothing when there is none to be had.
std::optional<std::vector<double>> representative(const Functions& f, std::uint32_t n) {
  return eval_function(f.file, Object::reference(n, 0));
}

// The representative values, which must be there.
std::vector<double> values_of(const Functions& f, std::uint32_t n) {
  std::optional<std::vector<double>> values = representative(f, n);
  EXPECT_TRUE(values) << "object " << n;
  return values.value_or(std::vector<double>{});
}

TEST(FunctionRepresentative, SampledReadsTheMiddleSample) {
  // Sample i is three bytes of value i, one per output, so the result shows directly which sample
  // was read.
  std::string ramp;
  for (int i = 0; i < 256; ++i)
    ramp += std::string(3, static_cast<char>(i));
  Functions f({"<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [256] "
               "/BitsPerSample 8 >>|" +
                   ramp,
               "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] >>|\x00\x33\xff"s,
               "<< /FunctionType 0 /Domain [0 1] /Range [0 10] /Size [2] >>|\x00\x33"s,
               // 4-bit samples, no Range: one output read from nibble 1.
               "<< /FunctionType 0 /Size [3] /BitsPerSample 4 >>|\x0f\x00"s,
               "<< /FunctionType 0 /Size [0] >>|\x00"s});
  // The middle is the size halved, rounded down: sample 128 of 256, and sample 1 for sizes 3 and 2
  // alike.
  expect_near(values_of(f, 10), {128.0 / 255, 128.0 / 255, 128.0 / 255});
  expect_near(values_of(f, 11), {0x33 / 255.0});
  // Without Decode the sample is spread over Range: 0x33 is 51, and 51 * 10 / 255 is 2.
  expect_near(values_of(f, 12), {0x33 * 10 / 255.0});
  // Nibble 1 of 0x0F is 15, the 4-bit maximum, hence 1. A missing Range is accepted here, although
  // Function::load refuses a sampled function without one.
  expect_near(values_of(f, 13), {1});
  EXPECT_FALSE(representative(f, 14));
}

TEST(FunctionRepresentative, ExponentialStitchingAndCalculator) {
  Functions f({"<< /FunctionType 2 /C0 [0 0 0] /C1 [1 0 0] >>",
               "<< /FunctionType 2 /C0 [0] /C1 [1] /N 2 >>",
               "<< /FunctionType 3 /Functions [11 0 R 10 0 R] /Domain [0 1] /Bounds [0.9] >>",
               "<< /FunctionType 3 /Functions [13 0 R] >>", // leads back to itself
               "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>|{ add 0.25 mul }",
               "<< /FunctionType 2 /C0 [] /C1 [] >>"});
  // The exponential is taken at 0.5, and a missing N acts as 1. With N = 2, the next object gives
  // 0.25.
  expect_near(values_of(f, 10), {0.5, 0, 0});
  expect_near(values_of(f, 11), {0.25});
  // This equals the value of object 11, the first part listed; object 10 would have given three
  // outputs.
  expect_near(values_of(f, 12), {0.25});
  EXPECT_FALSE(representative(f, 13));
  // Both inputs sit at the middle of their domains: (0.5 + 0.5) * 0.25.
  expect_near(values_of(f, 14), {0.25});
  // Empty C0 and C1 give a result that is present but has no outputs, unlike the self-referring
  // object 13, which gives none.
  EXPECT_TRUE(values_of(f, 15).empty());
}

} // namespace
} // namespace tolvex
