#include "core/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::TempDir;

std::string written(const Object& value) {
  Bytes buffer;
  write_stream(buffer, value);
  return std::string(as_chars(buffer));
}

std::string number_text(double value) { return written(Object::number(value)); }

TEST(Writer, NumbersInPlainDecimalNotation) {
  const double max = std::numeric_limits<double>::max();
  // The exact value of the largest double.
  const std::string max_digits =
      "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
      "632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
      "490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168"
      "738177180919299881250404026184124858368";
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {612, "612"},
      {-3, "-3"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.333333"},
      {2.0 / 3.0, "0.666667"},
      {-12.25, "-12.25"},
      {0.1 + 0.2, "0.3"},
      {1e21, "1000000000000000000000"},
      {9007199254740993.0, "9007199254740992"},
      {123456789.0000004, "123456789"},
      {1e-7, "0"},
      {-1e-7, "-0"},
      {4e-10, "0"},
      {-4e-10, "0"},
      {0.0000015, "0.000002"},
      // Neither NaN nor an infinity is PDF syntax: they become 0 and the largest
      // finite value of their sign.
      {std::nan(""), "0"},
      {std::numeric_limits<double>::infinity(), max_digits},
      {-std::numeric_limits<double>::infinity(), "-" + max_digits},
      {max, max_digits},
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(Writer, NamesEscapeWhatANameCannotHold) {
  struct Case {
    std::string name;
    std::string escaped;
  } cases[] = {
      {"Type", "Type"},
      {"A B", "A#20B"},
      {"caf\xC3\xA9", "caf#E9"}, // U+00E9, the name byte 0xE9
      {"\xC2\x80", "#80"},
      {"#%()/<>[]{}", "#23#25#28#29#2F#3C#3E#5B#5D#7B#7D"},
      {std::string("a\0b\x7F~!", 6), "a#00b#7F~!"},
      {"", ""},
      // Not one name byte each: every byte escaped on its own.
      {"\xC4\x80", "#C4#80"},
      {"\xFF", "#FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_name(c.name), c.escaped) << c.name;
    EXPECT_EQ(written(Object::name(c.name)), "/" + c.escaped);
  }
}

TEST(Writer, ObjectSyntax) {
  Dictionary dict;
  dict.set("Type", Object::name("Page"));
  dict.set("Kids", Object(Array{Object::reference(3, 7), Object::reference(12, 0)}));
  dict.set("My Key", Object::boolean(false));
  struct Case {
    Object value;
    std::string text;
  } cases[] = {
      {Object::null(), "null"},
      {Object::boolean(true), "true"},
      {Object::boolean(false), "false"},
      {Object::string(""), "<>"},
      {Object::string(Bytes{0x00, 0xAB, 0x7F, 0x28}), "<00AB7F28>"},
      {Object::reference(5, 3), "5 0 R"},
      {Object(Array{}), "[]"},
      {Object(Array{Object::number(1), Object(Array{}), Object::name("N")}), "[1 [] /N]"},
      {Object(Dictionary{}), "<< >>"},
      {Object(dict), "<< /Type /Page /Kids [3 0 R 12 0 R] /My#20Key false >>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(written(c.value), c.text);
}

TEST(Writer, StreamGetsItsTrueLengthLastAndDataAsStored) {
  const Bytes data{'x', 0x00, 0xFF, '\n', 'y'};
  Dictionary dict;
  dict.set("Length", Object::reference(9, 0));
  dict.set("Filter", Object(Array{Object::name("ASCIIHexDecode"), Object::name("FlateDecode")}));
  dict.set("DecodeParms",
           Object(Array{Object::null(), Object(Dictionary{{"Predictor", Object::number(12)}})}));
  const std::string text = written(Object(Stream(dict, data)));
  EXPECT_EQ(text, "<< /Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 12 "
                  ">>] /Length 5 >>\nstream\n" +
                      std::string(as_chars(data)) + "\nendstream");
  EXPECT_EQ(written(Object(Stream())), "<< /Length 0 >>\nstream\n\nendstream");
}

// The catalog and an empty page tree, as a save without pages builds them.
OutputDocument empty_tree() {
  OutputDocument out;
  const std::uint32_t pages = out.take_number();
  out.objects[pages] = Object(Dictionary{
      {"Type", Object::name("Pages")}, {"Kids", Object(Array{})}, {"Count", Object::number(0)}});
  const std::uint32_t catalog = out.take_number();
  out.objects[catalog] =
      Object(Dictionary{{"Type", Object::name("Catalog")}, {"Pages", Object::reference(pages, 0)}});
  out.root = ObjectRef{catalog, 0};
  return out;
}

TEST(Writer, FileLayout) {
  const std::string expected = "%PDF-1.7\n"
                               "%\xE2\xE3\xCF\xD3\n"
                               "1 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                               "2 0 obj\n<< /Type /Catalog /Pages 1 0 R >>\nendobj\n"
                               "xref\n0 3\n"
                               "0000000000 65535 f \n"
                               "0000000015 00000 n \n"
                               "0000000067 00000 n \n"
                               "trailer\n<< /Size 3 /Root 2 0 R >>\n"
                               "startxref\n116\n%%EOF\n";
  EXPECT_EQ(as_chars(serialize_output_document(empty_tree())), expected);

  OutputDocument with_info = empty_tree();
  const std::uint32_t info = with_info.take_number();
  with_info.objects[info] = Object(Dictionary{{"Title", Object::string("T")}});
  with_info.info = ObjectRef{info, 0};
  const std::string text(as_chars(serialize_output_document(with_info)));
  EXPECT_NE(text.find("3 0 obj\n<< /Title <54> >>\nendobj\n"), std::string::npos);
  EXPECT_NE(text.find("trailer\n<< /Size 4 /Root 2 0 R /Info 3 0 R >>\n"), std::string::npos);
}

TEST(Writer, CrossReferenceEntriesPointAtTheirObjects) {
  OutputDocument out = empty_tree();
  for (int i = 0; i < 12; ++i) {
    const std::uint32_t number = out.take_number();
    out.objects[number] =
        Object(Stream(Dictionary{}, Bytes(static_cast<std::size_t>(i * 37), 'z')));
  }
  const Bytes file = serialize_output_document(out);
  const std::string text(as_chars(file));
  const std::size_t startxref = text.rfind("startxref\n");
  const std::size_t xref = std::stoul(text.substr(startxref + 10));
  ASSERT_EQ(text.compare(xref, 5, "xref\n"), 0);
  const std::size_t table = text.find('\n', xref + 5) + 1;
  EXPECT_EQ(text.substr(xref + 5, table - xref - 5), "0 15\n");
  for (std::uint32_t number = 1; number < out.next_number; ++number) {
    const std::string entry = text.substr(table + 20 * number, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    EXPECT_EQ(text.compare(offset, std::to_string(number).size() + 7,
                           std::to_string(number) + " 0 obj\n"),
              0)
        << number;
  }
  EXPECT_EQ(text.compare(table + 20 * 15, 8, "trailer\n"), 0);
}

TEST(Writer, WritesFileCreatingFolders) {
  TempDir dir;
  const std::string path = dir.file("a/b/out.pdf");
  OutputDocument out = empty_tree();
  ASSERT_TRUE(write_output_document(out, path));
  auto back = read_whole_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, serialize_output_document(out));
}

TEST(Writer, FailuresWriteNothing) {
  TempDir dir;
  // Without a catalog there is no file.
  OutputDocument no_catalog = empty_tree();
  no_catalog.root.reset();
  const std::string path = dir.file("out.pdf");
  auto result = write_output_document(no_catalog, path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "unsupported: No catalog was built.");
  EXPECT_FALSE(std::filesystem::exists(path));

  // A target that cannot be replaced keeps what it was, and no temporary file is
  // left behind; the message is the system's text and its error number.
  std::filesystem::create_directories(dir.file("busy/inner"));
  result = write_output_document(empty_tree(), dir.file("busy"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "io error: Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("busy/inner")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A parent that is a file cannot be created.
  dir.write("plain", as_bytes("x"));
  result = write_output_document(empty_tree(), dir.file("plain/out.pdf"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_NE(result.error().message().find(" (os error "), std::string::npos);
}

} // namespace
} // namespace tolvex
