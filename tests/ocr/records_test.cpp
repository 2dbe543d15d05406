/*
 * Checks by worked examples how JSON text becomes an OcrDocument and how hex text becomes bytes or
 * colours. Successful reads mostly go through read_ok and are compared with records built by hand,
 * so the object, array and mixed spellings of one document must come out equal. Most failures sit
 * in tables that feed one parameterized test, which compares the whole message with its line and
 * column; changing the wording, or the byte at which the reader stops, breaks those rows. The
 * tests share only a constant prefix and stateless helpers, so they can run in any order.
 */
#include "ocr/records.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tolvex {
namespace {

// Held as a std::string so that it can be joined with + to both literals and strings when an
// expected message is built.
const std::string kPrefix = "OCR 数据格式错误：";

// Uses EXPECT rather than ASSERT because a fatal gtest assertion can only return from a void
// function. After a failed read the caller goes on with an empty document, so callers check the
// page count or use at() before they look inside.
OcrDocument read_ok(std::string_view text) {
  auto result = parse_ocr_json(text);
  EXPECT_TRUE(result.has_value()) << text << "\n" << (result ? "" : result.error());
  return result ? *result : OcrDocument{};
}

// Every field of every record, with non-default values.
OcrDocument full_document() {
  // The cell's row_span, size and bold are left unset below, while the JSON texts spell them out
  // as 1, null and false. The comparisons therefore also pin those defaults.
  OcrLine line;
  line.text = "Hi \xC3\xA9\xF0\x9F\x98\x80";
  line.x0 = 1;
  line.y0 = 2.5;
  line.x1 = 30;
  line.y1 = -4;
  line.size = 12;
  line.bold = true;
  line.spacing = 0.5;
  line.color = "FF0000";
  line.underline = {{0, 2}, {3, 4}};

  OcrTableCell cell;
  cell.row = 0;
  cell.col = 1;
  cell.text = "a\nb";
  // A span of 0 must survive reading as it stands; it is neither refused nor raised to the default
  // of 1.
  cell.col_span = 0;
  // Colours and image formats are compared as text, so the reader has to keep the letter case it
  // was given: "00ff00" beside "0000FF", "PNG" beside "jpg".
  cell.color = "00ff00";
  cell.shading = "0000FF";
  cell.inset_left = 1;
  cell.inset_right = 2;
  cell.alignment = "right";
  cell.image = OcrCellImage{0, 0, 5, 6, "jpg", "ffd8"};

  OcrPage page;
  page.page = 2;
  page.rotation = -90;
  page.lines = {line};
  page.images = {OcrImage{0, 0, 10, 10, "PNG", "89504e47"}};
  // Filled by position: the four corners, rows, cols, column widths, row heights, cells. The array
  // form of a table lists its elements in this same order, so reordering the fields would upset
  // both.
  page.tables = {OcrTable{0, 0, 100, 50, 1, 2, {40, 60}, {50}, {cell}}};
  return OcrDocument{{page}};
}

TEST(OcrJson, ReadsEveryRecordFromObjects) {
  constexpr std::string_view kText =
      R"({"pages":[{"page":2,"rotation":-90,"lines":[{"text":"Hi \u00e9\ud83d\ude00","x0":1,)"
      R"("y0":2.5,"x1":3e1,"y1":-4,"size":12,"bold":true,"spacing":0.5,"color":"FF0000",)"
      R"("underline":[[0,2],[3,4]]}],"images":[{"x0":0,"y0":0,"x1":10,"y1":10,"format":"PNG",)"
      R"("data":"89504e47"}],"tables":[{"x0":0,"y0":0,"x1":100,"y1":50,"rows":1,"cols":2,)"
      R"("col_widths":[40,60],"row_heights":[50],"cells":[{"row":0,"col":1,"text":"a\nb",)"
      R"("row_span":1,"col_span":0,"size":null,"bold":false,"color":"00ff00","shading":"0000FF",)"
      R"("inset_left":1,"inset_right":2,"alignment":"right","image":{"x0":0,"y0":0,"x1":5,)"
      R"("y1":6,"format":"jpg","data":"ffd8"}}]}]}]})";
  // The text gives x1 as 3e1 and most other coordinates as integers; both spellings must land in
  // the floating-point fields as the same values, here 30.
  EXPECT_EQ(read_ok(kText), full_document());
}

TEST(OcrJson, ReadsEveryRecordFromArraysAndMixedForms) {
  constexpr std::string_view kArrays =
      R"([[[2,-90,[["Hi \u00e9\ud83d\ude00",1,2.5,3e1,-4,12,true,0.5,"FF0000",[[0,2],[3,4]]]],)"
      R"([[0,0,10,10,"PNG","89504e47"]],[[0,0,100,50,1,2,[40,60],[50],[[0,1,"a\nb",1,0,null,)"
      R"(false,"00ff00","0000FF",1,2,"right",[0,0,5,6,"jpg","ffd8"]]]]]]]])";
  // Array elements are matched by position alone: a page is page, rotation, lines, images, tables.
  // The null and false in the cell hold the places of size and bold, so that the later elements
  // keep their positions.
  EXPECT_EQ(read_ok(kArrays), full_document());

  // Keys in any order, white space anywhere between tokens, forms mixed.
  constexpr std::string_view kMixed =
      " \r\n\t{ \"pages\" : [ [ 2 , -90 , [ { \"underline\" :"
      " [[0,2],[3,4]], \"color\":\"FF0000\", \"spacing\":0.5,"
      " \"bold\":true, \"size\":12, \"y1\":-4, \"x1\":30.0,"
      " \"y0\":2.5, \"x0\":1, \"text\":\"Hi \xC3\xA9\xF0\x9F\x98\x80\" } ],"
      " [{\"data\":\"89504e47\",\"format\":\"PNG\",\"x0\":0,"
      "\"y0\":0,\"x1\":10,\"y1\":10}], [{\"cells\":[[0,1,\"a\\nb\","
      "1,0,null,false,\"00ff00\",\"0000FF\",1,2,\"right\","
      "{\"data\":\"ffd8\",\"format\":\"jpg\",\"x1\":5,\"y1\":6}]],"
      "\"x0\":0,\"y0\":0,\"x1\":100,\"y1\":50,\"rows\":1,\"cols\":2,"
      "\"col_widths\":[40,60],\"row_heights\":[50]}] ] ] } \n";
  // The cell's image omits x0 and y0 here, so equality also needs both to default to 0. The
  // records switch between object and array form at several depths, which means the form is chosen
  // for each record and not once for the document.
  EXPECT_EQ(read_ok(kMixed), full_document());
}

TEST(OcrJson, AbsentFieldsTakeTheirDefaults) {
  EXPECT_TRUE(read_ok("{}").pages.empty());
  EXPECT_TRUE(read_ok(" [ ] ").pages.empty());

  OcrPage page_one;
  page_one.page = 1;
  // An array may stop early when the elements left out have defaults: [1] sets page and leaves the
  // rest. An empty page array is refused in the failure table, because page itself is required.
  EXPECT_EQ(read_ok(R"({"pages":[[1]]})"), OcrDocument{{page_one}});
  EXPECT_EQ(read_ok(R"({"pages":[{"page":1,"rotation":0,"lines":[],"tables":[]}]})"),
            OcrDocument{{page_one}});

  // A cell given as [2, 3] is row 2, column 3 with spans of 1 and nothing else.
  auto doc = read_ok(R"([[[1,0,[],[],[[0,0,1,1,1,1,[1],[1],[[2,3]]]]]]])");
  // Fatal on purpose: the unchecked pages[0] below would be undefined behaviour on an empty
  // vector.
  ASSERT_EQ(doc.pages.size(), 1u);
  OcrTableCell expected_cell;
  expected_cell.row = 2;
  expected_cell.col = 3;
  EXPECT_EQ(doc.pages[0].tables.at(0).cells.at(0), expected_cell);

  // Optional fields given null are absent; line defaults apply.
  doc = read_ok(R"({"pages":[{"page":3,"lines":[{"text":"x","x0":0,"y0":0,"x1":1,"y1":1,)"
                R"("size":null,"color":null}]}]})");
  // Refers into doc, so doc must not be assigned again while line is in use.
  const OcrLine& line = doc.pages.at(0).lines.at(0);
  // Null stands for absence only in optional fields such as these; a null rotation is an error in
  // the failure table.
  EXPECT_FALSE(line.size.has_value());
  EXPECT_FALSE(line.color.has_value());
  EXPECT_FALSE(line.bold);
  EXPECT_EQ(line.spacing, 0);
  EXPECT_TRUE(line.underline.empty());
}

TEST(OcrJson, SkipsUnknownMembersOfAnyShape) {
  // Unknown values are checked for form only: any depth, any magnitude,
  // unpaired surrogates.
  std::string deep(200000, '[');
  // The brackets balance at 200000 levels, enough to exhaust a typical stack if the reader called
  // itself once per level.
  deep += std::string(200000, ']');
  // 1e999 passes here only because its value is never needed; the same number inside "pages" fails
  // as out of range. Likewise the unpaired surrogates pass in a skipped value but are refused in a
  // key, since even unknown keys are decoded to be compared.
  const std::string text = R"({"confidence":0.97,"meta":{"a":[1,{"b":null}],"c":"\uDC00\uD800"},)"
                           R"("huge":1e999,"tiny":-1e-999,"deep":)" +
                           deep + R"(,"pages":[{"page":4,"extra":{"x":[true,false]}}]})";
  auto doc = read_ok(text);
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.pages[0].page, 4u);
}

TEST(OcrJson, NumbersReadAtTheEdgesOfTheirKinds) {
  auto page_of = [](std::string_view number) {
    auto result = parse_ocr_json(R"({"pages":[{"page":)" + std::string(number) + "}]}");
    return result ? result->pages.at(0).page : 0;
  };
  // The largest 64-bit unsigned value. One more no longer fits an integer, is taken as floating
  // point, and is then refused for page.
  EXPECT_EQ(page_of("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(page_of("0"), 0u);

  // The fallback 12345 equals none of the expected rotations, so a failed read cannot pass for a
  // good one.
  auto rotation_of = [](std::string_view number) {
    auto result = parse_ocr_json(R"([[[1,)" + std::string(number) + "]]]");
    return result ? result->pages.at(0).rotation : 12345;
  };
  // Both ends of the 32-bit signed range are accepted; the failure tables hold the neighbours
  // -2147483649 and 2147483648, which are refused.
  EXPECT_EQ(rotation_of("-2147483648"), -2147483648);
  EXPECT_EQ(rotation_of("2147483647"), 2147483647);

  auto x0_of = [](std::string_view number) {
    auto result = parse_ocr_json(R"([[[1,0,[["t",)" + std::string(number) + ",0,0,0]]]]]");
    return result ? result->pages.at(0).lines.at(0).x0 : -12345.0;
  };
  // Exact equality is intended: the reader must round to the same double as the compiler does for
  // the literal.
  EXPECT_EQ(x0_of("0.1"), 0.1);
  EXPECT_EQ(x0_of("-2.5E+2"), -250);
  // The largest finite double. Overflow is an error where a value is needed, as with -1e400 in the
  // failure table, whereas underflow quietly gives zero.
  EXPECT_EQ(x0_of("1.7976931348623157e308"), 1.7976931348623157e308);
  EXPECT_EQ(x0_of("1e-400"), 0); // below the smallest float: zero
  // 2^64 is too large for a 64-bit integer, so it is read as floating point, which a coordinate
  // accepts and a page number does not.
  EXPECT_EQ(x0_of("18446744073709551616"), 1.8446744073709552e19);
  EXPECT_EQ(x0_of("12345678901234567890123"), 1.2345678901234568e22);
}

// Both views must point at string literals, which last for the whole run. The table is built
// before the tests start, so a view of a temporary string would dangle by the time it is read.
struct FailureCase {
  std::string_view text;
  std::string_view message; // the reader's message and its position
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing case would be shown as a dump of the struct's bytes instead of
// its JSON.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.text; }

class OcrJsonFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(OcrJsonFailure, NamesTheFaultAndWhereItIs) {
  const FailureCase& c = GetParam();
  auto result = parse_ocr_json(c.text);
  // Must stop the test here, since a result that holds a value has no error to read on the next
  // line.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kPrefix + std::string(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Records, OcrJsonFailure,
    testing::Values(
        FailureCase{"", "EOF while parsing a value at line 1 column 0"},
        FailureCase{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        FailureCase{"null", "invalid type: null, expected struct OcrDocument at line 1 column 4"},
        FailureCase{R"({"pages":[{}]})", "missing field `page` at line 1 column 12"},
        FailureCase{
            R"({"pages":[[]]})",
            "invalid length 0, expected struct OcrPage with 5 elements at line 1 column 12"},
        FailureCase{
            R"({"pages":[[1,0,[],[[1,2,3,4]]]]})",
            "invalid length 5, expected struct OcrImage with 6 elements at line 1 column 28"},
        FailureCase{R"({"pages":[1]})",
                    "invalid type: integer `1`, expected struct OcrPage at line 1 column 11"},
        FailureCase{R"({"pages":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
        FailureCase{
            R"({"pages":"a\"b\\c\nd"})",
            R"(invalid type: string "a\"b\\c\nd", expected a sequence at line 1 column 21)"},
        FailureCase{R"({"pages":[{"page":1.0}]})",
                    "invalid type: floating point `1.0`, expected u64 at line 1 column 21"},
        FailureCase{R"({"pages":[{"page":-1}]})",
                    "invalid value: integer `-1`, expected u64 at line 1 column 20"},
        FailureCase{R"({"pages":[{"page":"1"}]})",
                    R"(invalid type: string "1", expected u64 at line 1 column 21)"},
        FailureCase{R"({"pages":[{"page":1,"rotation":null}]})",
                    "invalid type: null, expected i32 at line 1 column 35"},
        FailureCase{R"({"pages":[{"page":1,"rotation":2147483648}]})",
                    "invalid value: integer `2147483648`, expected i32 at line 1 column 41"},
        FailureCase{R"([[[1,-2147483649]]])",
                    "invalid value: integer `-2147483649`, expected i32 at line 1 column 16"},
        FailureCase{R"([[[1,0,[["t",0,0,1,1,null,1]]]]])",
                    "invalid type: integer `1`, expected a boolean at line 1 column 27"},
        FailureCase{R"([[[1,0,[["t",0,0,1,1,"12"]]]]])",
                    R"(invalid type: string "12", expected f64 at line 1 column 25)"},
        FailureCase{R"([[[1,0,[[7]]]]])",
                    "invalid type: integer `7`, expected a string at line 1 column 10"},
        FailureCase{R"({"pages":[],"pages":[]})", "duplicate field `pages` at line 1 column 19"},
        FailureCase{R"({"pages":[] ,"pages" : []})", "duplicate field `pages` at line 1 column 21"},
        FailureCase{R"([[[1,0,[["t",0,0,1,1,null,false,0,null,[[5]]]]]]])",
                    "invalid length 1, expected an array of length 2 at line 1 column 43"},
        FailureCase{R"([[[1,0,[["t",0,0,1,1,null,false,0,null,[[5,6,7]]]]]]])",
                    "trailing characters at line 1 column 46"},
        FailureCase{R"([[[1,0,[["t",0,0,1,1,null,false,0,null,[5]]]]]])",
                    "invalid type: integer `5`, expected an array of length 2 at line 1 column 41"},
        FailureCase{R"([[[1,0,[],[],[],9]]])", "trailing characters at line 1 column 17"},
        FailureCase{R"([[[1,0,[],[],[],]]])", "trailing comma at line 1 column 17"},
        FailureCase{"{\n  \"pages\": 5\n}",
                    "invalid type: integer `5`, expected a sequence at line 2 column 12"},
        FailureCase{"{\n", "EOF while parsing an object at line 2 column 0"}));

// Messages show the parsed value, not the source text: 1234.5e2 becomes 123450.0. Plain notation
// is used for 0.00001 and 9999999999999998.0, exponents for 1.5e-7 and 1e16. The kind of error
// depends on whether the number fits a 64-bit integer: -9223372036854775808 does, giving "invalid
// value: integer" for an i32, while one less becomes floating point and gives "invalid type".
// Malformed numbers are located at the offending byte, or at the last byte if the text ends first:
// {"x":1.} gives column 8, but without the brace column 7.
INSTANTIATE_TEST_SUITE_P(
    Numbers, OcrJsonFailure,
    testing::Values(
        FailureCase{R"({"pages":[{"page":18446744073709551616}]})",
                    "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 "
                    "column 38"},
        FailureCase{R"([[[1,-9223372036854775809]]])",
                    "invalid type: floating point `-9.223372036854776e18`, expected i32 at line 1 "
                    "column 25"},
        FailureCase{
            R"([[[1,-9223372036854775808]]])",
            "invalid value: integer `-9223372036854775808`, expected i32 at line 1 column 25"},
        FailureCase{R"([[[1e16]]])",
                    "invalid type: floating point `1e16`, expected u64 at line 1 column 7"},
        FailureCase{R"([[[1.5e-7]]])",
                    "invalid type: floating point `1.5e-7`, expected u64 at line 1 column 9"},
        FailureCase{R"([[[0.00001]]])",
                    "invalid type: floating point `0.00001`, expected u64 at line 1 column 10"},
        FailureCase{R"([[[1234.5e2]]])",
                    "invalid type: floating point `123450.0`, expected u64 at line 1 column 11"},
        FailureCase{R"([[[-0.0]]])",
                    "invalid type: floating point `-0.0`, expected u64 at line 1 column 7"},
        FailureCase{R"([[[9999999999999998.0]]])",
                    "invalid type: floating point `9999999999999998.0`, expected u64 at line 1 "
                    "column 21"},
        FailureCase{R"({"pages":[1e999]})", "number out of range at line 1 column 15"},
        FailureCase{R"([[[1,0,[["t",-1e400,0,0,0]]]]])", "number out of range at line 1 column 19"},
        FailureCase{R"({"x":01})", "invalid number at line 1 column 7"},
        FailureCase{R"({"x":-})", "invalid number at line 1 column 7"},
        FailureCase{R"({"x":-a})", "invalid number at line 1 column 7"},
        FailureCase{R"({"x":1.})", "invalid number at line 1 column 8"},
        FailureCase{R"({"x":1e+})", "invalid number at line 1 column 9"},
        FailureCase{R"({"x":1.)", "EOF while parsing a value at line 1 column 7"},
        FailureCase{R"({"x":+1})", "expected value at line 1 column 6"},
        FailureCase{R"({"x":NaN})", "expected value at line 1 column 6"}));

INSTANTIATE_TEST_SUITE_P(
    Syntax, OcrJsonFailure,
    testing::Values(
        FailureCase{R"({} x)", "trailing characters at line 1 column 4"},
        FailureCase{R"({}//)", "trailing characters at line 1 column 3"},
        FailureCase{R"({"pages":[],})", "trailing comma at line 1 column 13"},
        FailureCase{R"({"pages":[[1],]})", "trailing comma at line 1 column 15"},
        FailureCase{R"({"pages" []})", "expected `:` at line 1 column 10"},
        FailureCase{R"({pages:[]})", "key must be a string at line 1 column 2"},
        FailureCase{R"({"pages":[] "x":1})", "expected `,` or `}` at line 1 column 13"},
        FailureCase{R"({"pages":[[1] [2]]})", "expected `,` or `]` at line 1 column 15"},
        FailureCase{R"({"pages":[)", "EOF while parsing a list at line 1 column 10"},
        FailureCase{R"({"pages":[[1],)", "EOF while parsing a value at line 1 column 14"},
        FailureCase{R"({"pages")", "EOF while parsing an object at line 1 column 8"},
        FailureCase{R"({"x":"abc)", "EOF while parsing a string at line 1 column 9"},
        FailureCase{R"({"x":tru})", "expected ident at line 1 column 9"},
        FailureCase{R"({"x":nul)", "EOF while parsing a value at line 1 column 8"},
        FailureCase{R"({"x":'a'})", "expected value at line 1 column 6"},
        FailureCase{R"({"x":[1,]})", "trailing comma at line 1 column 9"},
        FailureCase{R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
        FailureCase{R"({"x":[1,2}})", "expected `,` or `]` at line 1 column 10"},
        FailureCase{R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
        FailureCase{R"({"x":{1:1}})", "key must be a string at line 1 column 7"},
        FailureCase{"{\"x\":\"a\tb\"}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                    "column 8"},
        FailureCase{"{\"x\":\"a\nb\"}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
                    "column 0"},
        // Columns count bytes: a three-byte character moves the fault three columns.
        FailureCase{"{\"a\":1 x}", "expected `,` or `}` at line 1 column 8"},
        FailureCase{"{\"\xE4\xB8\xAD\":1 x}", "expected `,` or `}` at line 1 column 10"},
        FailureCase{"{\"\xC3(\":1}", "invalid unicode code point at line 1 column 3"}));

// Escapes: the column inside an escape is the reader's own choice, so only the
// message is held fixed.
TEST(OcrJson, RejectsMalformedEscapesInReadStrings) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"\uDC00":1})", "lone leading surrogate in hex escape"},
      {R"({"\uD800\u0041":1})", "lone leading surrogate in hex escape"},
      {R"({"\uD800\uD800":1})", "lone leading surrogate in hex escape"},
      {R"({"\uD800":1})", "unexpected end of hex escape"},
      {R"({"\uD800\n":1})", "unexpected end of hex escape"},
      {R"({"\q":1})", "invalid escape"},
      {R"({"\u12G4":1})", "invalid escape"},
      {R"({"x":"\x41"})", "invalid escape"},
      {R"({"\u12)", "EOF while parsing a string"},
      {R"({"\uD800)", "EOF while parsing a string"},
      {R"({"x":"\)", "EOF while parsing a string"},
  };
  for (const auto& [text, message] : cases) {
    auto result = parse_ocr_json(text);
    ASSERT_FALSE(result.has_value()) << text;
    // Matching stops after "column ", which leaves the number free but still fixes the message and
    // the line.
    EXPECT_TRUE(result.error().starts_with(kPrefix + std::string(message) + " at line 1 column "))
        << text << " -> " << result.error();
  }
  // Every JSON escape decodes, a surrogate pair to its one character.
  auto doc = read_ok(R"([[[1,0,[["\"\\\/\b\f\n\r\t\u0041\u00e9\u4e2d\ud834\udd1e",0,0,0,0]]]]])");
  EXPECT_EQ(doc.pages.at(0).lines.at(0).text,
            "\"\\/\b\f\n\r\tA\xC3\xA9\xE4\xB8\xAD\xF0\x9D\x84\x9E");
}

TEST(OcrJson, HostileNestingAndSizeFailWithoutRunningAway) {
  // Unclosed nesting of a skipped value: no recursion, a plain EOF failure.
  std::string open(1'000'000, '[');
  auto result = parse_ocr_json(R"({"x":)" + open);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with(kPrefix + "EOF while parsing a list at line 1 column "));

  // The records' memory is bounded: with room for two pages the third fails.
  constexpr std::string_view kThreePages = "[[[1],[2],[3]]]";
  // The second argument is a budget in bytes for the records, not a limit on the text, and it is
  // inclusive: room for exactly three pages is enough for three. With room for two, the failure is
  // at column 11, the opening bracket of the third page, before its number is read.
  EXPECT_TRUE(parse_ocr_json(kThreePages, 3 * sizeof(OcrPage)).has_value());
  result = parse_ocr_json(kThreePages, 2 * sizeof(OcrPage));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kPrefix + "OCR data too large at line 1 column 11");
}

TEST(OcrHex, DecodesPairsOfDigitsOrNothing) {
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(decode_hex("0aFF"), (Bytes{0x0A, 0xFF}));
  // Empty text is a success with no bytes, distinct from the missing value that bad input gives.
  EXPECT_EQ(decode_hex(""), Bytes{});
  EXPECT_EQ(decode_hex("89504e470D0a"), (Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}));
  // Several of these would get past a lenient number parser, which may take a leading space, a
  // sign or 0x. The last one has an even length of two bytes, so it must be refused for its
  // content and not its length.
  for (std::string_view bad : {"abc", "0g", " 0a", "0x0a", "+a", "0a\n", "\xC3\xA9"}) {
    EXPECT_FALSE(decode_hex(bad).has_value()) << bad;
  }
}

TEST(OcrHex, ReadsColoursChannelByChannel) {
  // The length must be six bytes or the colour is black, hence "ff80" gives 0, 0, 0 and not 255,
  // 128, 0. After that each pair stands alone and a bad one gives 0 for its channel only. A
  // leading plus counts as a sign here, so "+F" is 15, unlike in decode_hex, while "F+" is bad.
  // Literals are split after the \x escapes because an escape would otherwise swallow the hex
  // digits that follow.
  const std::pair<std::optional<std::string>, Rgb> cases[] = {
      {"FF8000", {255, 128, 0}},
      {"ff8000", {255, 128, 0}},
      {std::nullopt, {0, 0, 0}},
      {"#FF8000", {0, 0, 0}},
      {"ff80", {0, 0, 0}},
      {"GG8000", {0, 128, 0}},
      {"+F+F+F", {15, 15, 15}},
      {"F+0000", {0, 0, 0}},
      {"\xC3\xA9"
       "8000",
       {0, 128, 0}}, // é fills the red pair
      {"8\xC3\xA9"
       "000",
       {0, 0, 0}}, // é straddles red and green
      {"1\xE4\xB8\xAD"
       "00",
       {0, 0, 0}}, // a three-byte character spoils two pairs
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_rgb_hex(text), expected) << text.value_or("(absent)");
  }
}

} // namespace
} // namespace tolvex
