// Loading objects by number and the typed lookups.
#include <gtest/gtest.h>

#include <string>

#include "core/file.h"
#include "core/file_state.h"
#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;

using test::open_ok;

// A valid file around whatever objects a test adds (numbers from 5 on).
PdfBuilder skeleton() {
  PdfBuilder pdf;
  pdf.one_page("");
  return pdf;
}

std::string string_of(const Object& object) {
  const Bytes* bytes = object.as_string();
  return bytes ? std::string(as_chars(*bytes)) : "<not a string>";
}

TEST(LoadObject, SecondLoadComesFromTheCache) {
  PdfBuilder pdf = skeleton();
  pdf.object(5, "<< /A [1 2 (x)] >>");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  const Object first = load_object(file, 5);
  ASSERT_TRUE(file_state(file).object_cache.contains(5));
  // Damage the bytes: a second load must not parse again.
  file_state(file).data.at(pdf.offset(5) + 10) = '9';
  EXPECT_EQ(load_object(file, 5), first);
  EXPECT_NE(first.as_dict(), nullptr);
}

TEST(LoadObject, ReferenceCyclesEndAfterSixtyFourLoads) {
  PdfBuilder pdf = skeleton();
  pdf.object(5, "6 0 R");
  pdf.object(6, "5 0 R");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(resolve(file, Object::reference(5, 0)), Object::reference(5, 0));
  EXPECT_FALSE(resolve_dict(file, Object::reference(5, 0)));
}

TEST(LoadObject, FailuresGiveNull) {
  PdfBuilder pdf = skeleton();
  pdf.object(5, "} << /A 1 >>");
  pdf.object(6, "(six)");
  pdf.free(7);
  pdf.finish("/Root 1 0 R", {.offsets = {{6, 0}}});
  PdfFile file = open_ok(pdf);
  EXPECT_TRUE(load_object(file, 5).is_null());
  EXPECT_TRUE(load_object(file, 7).is_null());
  EXPECT_TRUE(load_object(file, 12345).is_null());
  // A number that is nowhere is not cached: it is not in the file to find later.
  EXPECT_FALSE(file_state(file).object_cache.contains(12345));
  EXPECT_TRUE(file_state(file).object_cache.contains(5));
}

TEST(LoadObject, WrongOffsetFallsBackToTheScannedHeader) {
  PdfBuilder pdf = skeleton();
  pdf.object(5, "(five)");
  pdf.object(6, "(six)");
  // 5 points at 6's header, 6 at garbage.
  pdf.finish("/Root 1 0 R", {.offsets = {{5, static_cast<std::int64_t>(pdf.offset(6))}, {6, 3}}});
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(string_of(load_object(file, 5)), "five");
  EXPECT_EQ(string_of(load_object(file, 6)), "six");
  EXPECT_EQ(file_state(file).xref.at(5), XrefEntry::in_use(pdf.offset(5), 0));
}

TEST(LoadObject, NumberMissingFromTheTableIsFoundByOneScan) {
  PdfBuilder pdf = skeleton();
  pdf.finish("/Root 1 0 R");
  pdf.raw("8 0 obj\n(late)\nendobj\n");
  PdfFile file = open_ok(pdf);
  EXPECT_FALSE(file.scanned());
  EXPECT_EQ(string_of(load_object(file, 8)), "late");
  EXPECT_EQ(file_state(file).xref.at(8), XrefEntry::in_use(pdf.find("8 0 obj"), 0));
  // The scan is not repeated for another missing number: a header that appears in
  // the data after the scan stays unknown.
  const std::string added = "9 0 obj (x) endobj ";
  const std::uint64_t at = pdf.find("8 0 obj");
  ASSERT_LE(at + added.size(), file_state(file).data.size());
  std::copy(added.begin(), added.end(), file_state(file).data.begin() + static_cast<long>(at));
  EXPECT_TRUE(load_object(file, 9).is_null());
}

TEST(LoadObject, StreamLengthReferringToItselfFallsBackToEndstream) {
  PdfBuilder pdf = skeleton();
  pdf.stream(5, "", "abc", {.length = "5 0 R"});
  pdf.stream(6, "", "defg", {.length = "7 0 R"});
  pdf.object(7, "4");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  auto five = resolve_stream(file, Object::reference(5, 0));
  ASSERT_TRUE(five);
  EXPECT_EQ(five->bytes(), to_bytes("abc"));
  auto six = resolve_stream(file, Object::reference(6, 0));
  ASSERT_TRUE(six);
  EXPECT_EQ(six->bytes(), to_bytes("defg"));
}

TEST(LoadObject, NestedLoadsAreBounded) {
  // Each stream's Length is the next stream: a chain far deeper than any real file.
  PdfBuilder pdf = skeleton();
  constexpr std::uint32_t kChain = 20000;
  for (std::uint32_t n = 5; n < 5 + kChain; ++n) {
    pdf.stream(n, "", "x", {.length = std::to_string(n + 1) + " 0 R"});
  }
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  auto first = resolve_stream(file, Object::reference(5, 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bytes(), to_bytes("x"));
  EXPECT_EQ(file_state(file).load_depth, 0);
  EXPECT_TRUE(file_state(file).loading.empty());
}

TEST(LoadObject, OffsetGivenToManyNumbersIsParsedOnlyForItsOwn) {
  // The table gives numbers 5 to 2004 the offset of object 2005, whose string
  // never ends; each of them is still found where the scan saw it.
  constexpr std::uint32_t kCount = 2000;
  PdfBuilder pdf = skeleton();
  for (std::uint32_t k = 0; k < kCount; ++k)
    pdf.object(5 + k, std::to_string(k));
  pdf.object(5 + kCount, "(" + std::string(100000, 'x'));
  test::XrefOptions options;
  for (std::uint32_t k = 0; k < kCount; ++k)
    options.offsets[5 + k] = static_cast<std::int64_t>(pdf.offset(5 + kCount));
  pdf.finish("/Root 1 0 R", options);
  PdfFile file = open_ok(pdf);
  for (std::uint32_t k = 0; k < kCount; ++k)
    ASSERT_EQ(load_object(file, 5 + k).as_number(), k);
  EXPECT_LE(file_state(file).parsed_bytes, 4 * file_state(file).data.size());
}

TEST(ObjectStream, ObjectsAreFoundByNumber) {
  PdfBuilder pdf = skeleton();
  pdf.object_stream(10, {{5, "(five)"}, {6, "<< /Six 6 >>"}, {5, "(five again)"}});
  pdf.finish_with_xref_stream(11, "/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(string_of(load_object(file, 5)), "five again"); // the later object wins
  EXPECT_EQ(dict_get_int(file, *load_object(file, 6).as_dict(), "Six"), 6);
  EXPECT_EQ(file_state(file).object_stream_cache.at(10).size(), 2u);
}

TEST(ObjectStream, HeaderShorterThanCountAndSelfContainedEntries) {
  PdfBuilder pdf = skeleton();
  pdf.object_stream(10, {{5, "(five)"}, {6, "(six)"}});
  pdf.finish_with_xref_stream(11, "/Root 1 0 R");
  pdf.replace("/N 2", "/N 3");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(string_of(load_object(file, 6)), "six");
  // An entry naming its own number as its container.
  file_state(file).xref[12] = XrefEntry::compressed(12, 0);
  EXPECT_TRUE(load_object(file, 12).is_null());
}

TEST(ObjectStream, NegativeFirstAndExtremeOffsets) {
  // A negative First stays negative: each object starts at its offset plus First.
  // Offsets at the ends of the 64-bit range lie outside the data.
  const std::string pairs =
      "6 -9223372036854775808 7 9223372036854775807 8 100000000000000000000000 5 ";
  // "(five)" follows the pairs, its two-digit offset and a space.
  const std::string five_at = std::to_string(pairs.size() + 3 + 2);
  PdfBuilder pdf = skeleton();
  pdf.stream(10, "/Type /ObjStm /N 4 /First -2", pairs + five_at + " (five)");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  for (std::uint32_t number = 5; number <= 8; ++number) {
    file_state(file).xref[number] = XrefEntry::compressed(10, 0);
  }
  EXPECT_EQ(string_of(load_object(file, 5)), "five");
  EXPECT_TRUE(load_object(file, 6).is_null());
  EXPECT_TRUE(load_object(file, 7).is_null());
  EXPECT_TRUE(load_object(file, 8).is_null());
}

TEST(ObjectStream, UndecodableStreamGivesNullForAllItsObjects) {
  PdfBuilder pdf = skeleton();
  pdf.object_stream(10, {{5, "(five)"}, {6, "(six)"}});
  pdf.finish_with_xref_stream(11, "/Root 1 0 R");
  // Break the zlib header of the object stream's data.
  pdf.overwrite(pdf.find("stream\n", pdf.offset(10)) + 7, "XX");
  PdfFile file = open_ok(pdf);
  EXPECT_TRUE(load_object(file, 5).is_null());
  EXPECT_TRUE(load_object(file, 6).is_null());
  EXPECT_TRUE(file_state(file).object_stream_cache.at(10).empty());
}

TEST(ObjectStream, ObjectAskedForWhileItsStreamIsReadIsFoundLater) {
  // The object stream's Length is object 6, which lives in that same stream: while
  // the stream is read, 6 cannot be had, and must not stay Null afterwards.
  PdfBuilder pdf = skeleton();
  pdf.object_stream(10, {{5, "(five)"}, {6, "77"}});
  const std::uint64_t length = pdf.find("/Length", pdf.offset(10));
  pdf.erase(length, pdf.find(">>", length) - length);
  pdf.insert(length, "/Length 6 0 R ");
  pdf.finish_with_xref_stream(11, "/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  ASSERT_EQ(file_state(file).xref.at(6), XrefEntry::compressed(10, 1));
  EXPECT_EQ(string_of(load_object(file, 5)), "five");
  EXPECT_EQ(load_object(file, 6).as_number(), 77);
}

TEST(ObjectStream, MembersThatNeverEndAreReadOnlyUpToTheNext) {
  // Each member opens a string it never closes, so each would hold the rest of
  // the stream; one well-formed member comes late, after the allowance is spent.
  constexpr std::uint32_t kCount = 3000;
  std::vector<test::PackedObject> members;
  for (std::uint32_t k = 0; k < kCount; ++k)
    members.push_back({5 + k, k == 2000 ? "(fine)" : "("});
  PdfBuilder pdf = skeleton();
  pdf.object_stream(4000, members);
  pdf.finish_with_xref_stream(4001, "/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(string_of(load_object(file, 2005)), "fine");
  const Object container_object = load_object(file, 4000);
  const Stream* container = container_object.as_stream();
  ASSERT_NE(container, nullptr);
  const std::uint64_t size = decode_stream_data(file, *container)->size();
  std::uint64_t held = 0;
  for (const auto& [number, object] : file_state(file).object_stream_cache.at(4000)) {
    if (const Bytes* bytes = object.as_string()) held += bytes->size();
  }
  EXPECT_LE(held, (kParseReadFactor + 1) * size + kParseReadSlack);
}

TEST(ObjectStream, MembersGivenOneOffsetCannotFillMemory) {
  constexpr std::uint32_t kCount = 2000;
  std::string header;
  for (std::uint32_t k = 0; k < kCount; ++k)
    header += std::to_string(5 + k) + " 0 ";
  PdfBuilder pdf = skeleton();
  pdf.stream(4000, "/Type /ObjStm /N 2000 /First " + std::to_string(header.size()),
             header + "(" + std::string(20000, 'x'));
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  for (std::uint32_t k = 0; k < kCount; ++k)
    file_state(file).xref[5 + k] = XrefEntry::compressed(4000, k);
  const Object first = load_object(file, 5);
  ASSERT_NE(first.as_string(), nullptr);
  EXPECT_EQ(first.as_string()->size(), 20000u);
  EXPECT_EQ(load_object(file, 6), first);
  // Each copy counts as read: the members cannot hold the string many times over.
  const Object container_object = load_object(file, 4000);
  const std::uint64_t size = container_object.as_stream()->bytes().size();
  std::uint64_t held = 0;
  for (const auto& [number, object] : file_state(file).object_stream_cache.at(4000)) {
    if (const Bytes* bytes = object.as_string()) held += bytes->size();
  }
  EXPECT_LE(held, (kParseReadFactor + 1) * size + kParseReadSlack);
}

TEST(Lookups, TypedResultsAndConversions) {
  PdfBuilder pdf = skeleton();
  pdf.object(5, "3.9");
  pdf.stream(6, "/Type /XObject", "data");
  pdf.object(7, "<< /Pos 5 0 R /Neg -3.9 /Huge 9999999999 /Name /N /Text (\xE9t\xE9) /S 6 0 R >>");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  const Dictionary dict = *load_object(file, 7).as_dict();
  EXPECT_EQ(dict_get_int(file, dict, "Pos"), 3);
  EXPECT_EQ(dict_get_int(file, dict, "Neg"), -3);
  EXPECT_EQ(dict_get_int(file, dict, "Huge"), 2147483647);
  EXPECT_EQ(dict_get_int(file, dict, "Missing"), std::nullopt);
  EXPECT_EQ(dict_get_number(file, dict, "Pos"), 3.9);
  EXPECT_EQ(dict_get_name(file, dict, "Name"), "N");
  EXPECT_EQ(dict_get_name(file, dict, "Pos"), std::nullopt);
  EXPECT_EQ(dict_get_text(file, dict, "Name"), "");
  EXPECT_EQ(dict_get_text(file, dict, "Text"), "\xC3\xA9t\xC3\xA9"); // PDFDocEncoding
  // A stream is not a dictionary.
  EXPECT_FALSE(dict_get_dict(file, dict, "S"));
  auto stream = dict_get_stream(file, dict, "S");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->bytes(), to_bytes("data"));
  EXPECT_FALSE(dict_get_array(file, dict, "S"));
}

} // namespace
} // namespace tolvex
