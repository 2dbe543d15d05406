/*
 * Tests the CFF font parser and its charstring interpreter against programs assembled in memory,
 * plus two real fonts read from disk. Most outline tests follow one path: text goes through
 * charstring() into a TestProgram, build() lays that out as bytes, parse_cff() reads them,
 * glyph_outline() runs a glyph, and describe() turns the result into a string to compare. Tests of
 * the single parsers skip build() and pass hand-written bytes straight to functions such as
 * read_index, parse_dict or parse_fd_select. The real fonts are compared by bounding box, and the
 * last group checks that oversized or damaged input still ends in bounded work.
 */
#include "font/cff.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace tolvex {
namespace {

// ---------------------------------------------------------------------------
// Building programs

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A charstring from its text form: numbers, operator names, and raw bytes
// written as #xx (hint mask bytes, truncated numbers).
Bytes charstring(std::string_view text) {
  // Two-element entries are escaped operators: byte 12, then the operator's own number. The keys
  // point into string literals, so they outlive the static map.
  static const std::map<std::string_view, std::vector<std::uint8_t>> ops = {
      {"hstem", {1}},       {"vstem", {3}},       {"vmoveto", {4}},     {"rlineto", {5}},
      {"hlineto", {6}},     {"vlineto", {7}},     {"rrcurveto", {8}},   {"callsubr", {10}},
      {"return", {11}},     {"endchar", {14}},    {"hstemhm", {18}},    {"hintmask", {19}},
      {"cntrmask", {20}},   {"rmoveto", {21}},    {"hmoveto", {22}},    {"vstemhm", {23}},
      {"rcurveline", {24}}, {"rlinecurve", {25}}, {"vvcurveto", {26}},  {"hhcurveto", {27}},
      {"callgsubr", {29}},  {"vhcurveto", {30}},  {"hvcurveto", {31}},  {"abs", {12, 9}},
      {"add", {12, 10}},    {"sub", {12, 11}},    {"div", {12, 12}},    {"drop", {12, 18}},
      {"mul", {12, 24}},    {"sqrt", {12, 26}},   {"dup", {12, 27}},    {"exch", {12, 28}},
      {"hflex", {12, 34}},  {"flex", {12, 35}},   {"hflex1", {12, 36}}, {"flex1", {12, 37}},
  };
  Bytes out;
  std::istringstream words{std::string(text)};
  std::string word;
  while (words >> word) {
    // Operators are looked up before numbers are tried, so a word missing from this table falls
    // through and is reported below as a bad number.
    if (auto op = ops.find(word); op != ops.end()) {
      out.insert(out.end(), op->second.begin(), op->second.end());
      continue;
    }
    // The byte is pushed without a number prefix, so the interpreter sees it exactly as written.
    // "#1c #01" therefore forms a 16-bit number that lacks its last byte.
    if (word[0] == '#') {
      out.push_back(static_cast<std::uint8_t>(std::stoi(word.substr(1), nullptr, 16)));
      continue;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The number must use up the whole word. A typo such as "rlinto" or "10x" records a test
    // failure and returns the bytes built so far, so the caller still goes on with a shortened
    // charstring.
    if (ec != std::errc{} || ptr != word.data() + word.size()) {
      ADD_FAILURE() << "bad charstring word " << word;
      return out;
    }
    // Comparing i with v tells whole numbers from fractions. Each branch below takes the shortest
    // encoding that fits, so the choice of operands in a test also chooses which number decoder it
    // exercises.
    const auto i = static_cast<int>(v);
    if (i == v && i >= -107 && i <= 107) {
      // One byte covers -107 to 107 as 32 to 246; 100 becomes 239.
      out.push_back(static_cast<std::uint8_t>(i + 139));
    } else if (i == v && i >= 108 && i <= 1131) {
      // Two bytes cover 108 to 1131. For 1000 the remainder after 108 is 892, which gives 247 + 3
      // = 250 and then 124.
      out.push_back(static_cast<std::uint8_t>((i - 108) / 256 + 247));
      out.push_back(static_cast<std::uint8_t>((i - 108) % 256));
    } else if (i == v && i <= -108 && i >= -1131) {
      // The negative mirror of the range above: -1000 also leaves 892, which gives 251 + 3 = 254
      // and then 124.
      out.push_back(static_cast<std::uint8_t>((-i - 108) / 256 + 251));
      out.push_back(static_cast<std::uint8_t>((-i - 108) % 256));
    } else if (i == v && i >= -32768 && i <= 32767) {
      // Prefix 28 and a big-endian two's complement value: -30000 becomes 28, 0x8A, 0xD0.
      const auto u = static_cast<std::uint16_t>(i);
      out.insert(out.end(), {28, static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
    } else {
      // Everything else is written as 16.16 fixed point behind the prefix 255. 1.5 is 98304, or
      // 0x00018000, so the bytes are 255, 0, 1, 0x80, 0.
      const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536)));
      out.insert(out.end(),
                 {255, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                  static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
    }
  }
  return out;
}

// Encodes an INDEX: a two-byte count, the offset width, count + 1 offsets, then the entries back
// to back. The entries "ab" and "c" give 0 2, 1, 1 3 4, a b c.
Bytes index_of(const std::vector<Bytes>& entries) {
  Bytes out = {static_cast<std::uint8_t>(entries.size() >> 8),
               static_cast<std::uint8_t>(entries.size())};
  // An empty INDEX is the two count bytes alone, with no offset width and no offsets.
  if (entries.empty()) return out;
  // Offsets count from the byte before the data, so the first is 1 and the last is 1 plus the size
  // of all entries. That last value is the largest and decides the width.
  std::size_t total = 1;
  for (const Bytes& e : entries)
    total += e.size();
  // A total of 255 still fits one byte and 256 needs two. Three bytes is the widest form produced,
  // so the entries together must stay below 16 MiB.
  const std::uint8_t offset_size = total < 0x100 ? 1 : total < 0x10000 ? 2 : 3;
  out.push_back(offset_size);
  std::size_t offset = 1;
  // Writes the current offset big-endian. It captures by reference, so the loop below just
  // advances the offset and calls it again; entry k then ends where entry k + 1 starts.
  auto put_offset = [&] {
    for (int k = offset_size - 1; k >= 0; --k)
      out.push_back(static_cast<std::uint8_t>(offset >> (8 * k)));
  };
  put_offset();
  for (const Bytes& e : entries) {
    offset += e.size();
    put_offset();
  }
  for (const Bytes& e : entries)
    append(out, e);
  return out;
}

// A DICT integer in the five-byte form, so that layouts do not depend on values.
Bytes dict_int(std::int64_t v) {
  // The cast turns negative values into two's complement. With one operator byte behind it, such
  // an integer makes a six-byte DICT entry, a size that several offsets in the tests count on.
  const auto u = static_cast<std::uint32_t>(v);
  return {29, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
}

// Encodes a DICT real: prefix 30, then two decimal nibbles per byte up to the end nibble 0xF.
// 0.0005 prints as "5e-04", which becomes the nibbles 5 C 0 4 F and, padded, the bytes 30, 0x5C,
// 0x04, 0xFF.
Bytes dict_real(double v) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr;
  std::vector<std::uint8_t> nibbles;
  for (const char* c = text; c != end; ++c) {
    if (*c >= '0' && *c <= '9') nibbles.push_back(static_cast<std::uint8_t>(*c - '0'));
    if (*c == '.') nibbles.push_back(0xA);
    // A minus sign behind 'e' belongs to the exponent and is already covered by 0xC, so it leaves
    // just a filler nibble for the next loop to drop. Elsewhere it is the sign of the number, 0xE.
    if (*c == '-') nibbles.push_back(c != text && c[-1] == 'e' ? 0 : 0xE);
    if (*c == 'e') nibbles.push_back(c[1] == '-' ? 0xC : 0xB);
  }
  // "e-" gave 0xC followed by a placeholder for the '-'.
  std::vector<std::uint8_t> clean;
  for (std::size_t k = 0; k < nibbles.size(); ++k) {
    clean.push_back(nibbles[k]);
    if (nibbles[k] == 0xC) ++k;
  }
  clean.push_back(0xF);
  // Nibbles are packed in pairs, so an odd count gets a second 0xF. Without it the packing loop
  // would read one element past the end.
  if (clean.size() % 2) clean.push_back(0xF);
  Bytes out = {30};
  for (std::size_t k = 0; k < clean.size(); k += 2) {
    out.push_back(static_cast<std::uint8_t>(clean[k] << 4 | clean[k + 1]));
  }
  return out;
}

// Operators are named by one integer, with 1200 added to the second byte of an escaped one: 1207
// becomes 12, 7. The keys of a parsed DICT use the same numbering.
Bytes dict_op(int op) {
  if (op >= 1200) return {12, static_cast<std::uint8_t>(op - 1200)};
  return {static_cast<std::uint8_t>(op)};
}

// Describes a program by its parts; build() works out the offsets that link them. Charset and
// FDSelect are given as finished bytes, and when they are empty the Top DICT gets no operator for
// them.
struct TestProgram {
  std::vector<Bytes> charstrings;
  std::vector<Bytes> global_subrs;
  // Local subroutines of a name-keyed program (no Private DICT when absent).
  std::optional<std::vector<Bytes>> subrs;
  // CID-keyed: one Font DICT per slot, with a Private DICT holding these Subrs
  // when present.
  bool cid = false;
  std::vector<std::optional<std::vector<Bytes>>> fd_subrs;
  Bytes fd_select;
  Bytes charset;
  std::optional<std::vector<double>> font_matrix;
};

// A Private DICT holding only Subrs, placed right behind it.
Bytes private_with_subrs() {
  // The Subrs offset counts from the start of the Private DICT. The DICT is itself six bytes long,
  // five for the integer and one for the operator, so 6 points just behind it.
  Bytes out = dict_int(6);
  append(out, dict_op(19));
  return out;
}

// Lays the program out twice, because the Top DICT comes first but holds offsets of parts that
// follow it. The first pass writes zero offsets and records where each part lands, and the second
// writes the recorded values. This works because dict_int has a fixed size, so no part moves
// between the passes.
Bytes build(const TestProgram& t) {
  // The offsets being written come from at, while next collects those measured during the current
  // pass.
  struct Layout {
    std::size_t charstrings = 0, charset = 0, fd_select = 0, private_dict = 0, fd_array = 0;
    std::vector<std::size_t> fd_private;
  } at, next;
  // The first pass already reads at.fd_private for each Font DICT, so it needs its full length
  // before the loop starts.
  at.fd_private.assign(t.fd_subrs.size(), 0);
  Bytes out;
  for (int pass = 0; pass < 2; ++pass) {
    next = Layout{};
    next.fd_private.assign(t.fd_subrs.size(), 0);
    Bytes top;
    if (t.cid) {
      // The three operands of operator 1230, whose presence marks the program as CID-keyed. The
      // tests do not depend on their values, so they are zero.
      for (int k = 0; k < 3; ++k)
        append(top, dict_int(0));
      append(top, dict_op(1230));
      append(top, dict_int(static_cast<std::int64_t>(at.fd_array)));
      append(top, dict_op(1236));
      if (!t.fd_select.empty()) {
        append(top, dict_int(static_cast<std::int64_t>(at.fd_select)));
        append(top, dict_op(1237));
      }
    }
    if (!t.charset.empty()) {
      append(top, dict_int(static_cast<std::int64_t>(at.charset)));
      append(top, dict_op(15));
    }
    append(top, dict_int(static_cast<std::int64_t>(at.charstrings)));
    append(top, dict_op(17));
    if (!t.cid && t.subrs) {
      // The Private operator takes a size and then an offset. The size is the six bytes that
      // private_with_subrs() returns and must change with it.
      append(top, dict_int(6));
      append(top, dict_int(static_cast<std::int64_t>(at.private_dict)));
      append(top, dict_op(18));
    }
    if (t.font_matrix) {
      for (double v : *t.font_matrix)
        append(top, dict_real(v));
      append(top, dict_op(1207));
    }

    // The header: major version 1, minor version 0, a header size of 4 and an offset size of 4.
    out = {1, 0, 4, 4};
    append(out, index_of({to_bytes("Test")}));
    append(out, index_of({top}));
    // The String INDEX is empty, so glyph names in these programs can come from the standard
    // strings alone.
    append(out, index_of({}));
    append(out, index_of(t.global_subrs));
    // Each offset is taken just before its part is appended. Moving an append without its
    // measurement would make the Top DICT point at the wrong part.
    next.charstrings = out.size();
    append(out, index_of(t.charstrings));
    next.charset = out.size();
    append(out, t.charset);
    next.fd_select = out.size();
    append(out, t.fd_select);
    if (!t.cid && t.subrs) {
      next.private_dict = out.size();
      append(out, private_with_subrs());
      append(out, index_of(*t.subrs));
    }
    if (t.cid) {
      std::vector<Bytes> fds;
      for (std::size_t i = 0; i < t.fd_subrs.size(); ++i) {
        Bytes fd;
        // A slot without subroutines still adds an empty Font DICT, so the positions in the
        // FDArray match the indices used by the FDSelect.
        if (t.fd_subrs[i]) {
          append(fd, dict_int(6));
          append(fd, dict_int(static_cast<std::int64_t>(at.fd_private[i])));
          append(fd, dict_op(18));
        }
        fds.push_back(fd);
      }
      next.fd_array = out.size();
      append(out, index_of(fds));
      for (std::size_t i = 0; i < t.fd_subrs.size(); ++i) {
        if (!t.fd_subrs[i]) continue;
        next.fd_private[i] = out.size();
        append(out, private_with_subrs());
        append(out, index_of(*t.fd_subrs[i]));
      }
    }
    // After the first pass this hands the measured offsets to the second. Another pass would
    // measure the same layout again.
    at = next;
  }
  return out;
}

std::vector<Bytes> charstrings(std::initializer_list<std::string_view> texts) {
  std::vector<Bytes> out;
  for (std::string_view text : texts)
    out.push_back(charstring(text));
  return out;
}

// ---------------------------------------------------------------------------
// Looking at outlines

std::string number_text(double v) {
  if (v == 0) v = 0; // no "-0"
  // to_chars gives the shortest text that reads back as the same value, so 3.5 prints as "3.5". It
  // may choose an exponent when that is shorter: -30000 stays as it is, but 100000 would print as
  // "1e+05". Expected strings must follow this.
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

// "M x y", "L x y", "C c1x c1y c2x c2y x y", "Z" after a closed subpath, and " | "
// between subpaths.
std::string describe(const std::vector<Subpath>& outline) {
  std::string out;
  for (const Subpath& subpath : outline) {
    // The separator depends on text already written, so it stands between subpaths and not in
    // front of the first.
    if (!out.empty()) out += " | ";
    std::string one;
    for (const PathSegment& s : subpath.segments) {
      if (!one.empty()) one += ' ';
      if (s.kind == SegmentKind::Move) one += "M ";
      if (s.kind == SegmentKind::Line) one += "L ";
      if (s.kind == SegmentKind::Cubic) {
        one += "C " + number_text(s.c1x) + ' ' + number_text(s.c1y) + ' ' + number_text(s.c2x) +
               ' ' + number_text(s.c2y) + ' ';
      }
      one += number_text(s.x) + ' ' + number_text(s.y);
    }
    out += one;
    if (subpath.closed) out += " Z";
  }
  return out;
}

// The outline of GID 0 of a name-keyed program with these subroutines.
std::string outline_text(std::string_view glyph, std::vector<Bytes> subrs = {},
                         std::vector<Bytes> global_subrs = {}) {
  TestProgram t;
  t.charstrings = {charstring(glyph)};
  // An empty list means no Private DICT at all, not one with an empty Subrs INDEX. The two differ:
  // the subroutine test expects callsubr to leave its operand in place when there are no local
  // subroutines.
  if (!subrs.empty()) t.subrs = std::move(subrs);
  t.global_subrs = std::move(global_subrs);
  auto font = parse_cff(build(t));
  // A rejected program yields a text that no expected outline equals, so the comparison fails with
  // a readable message.
  if (!font) return "no font";
  std::vector<Subpath> outline;
  // The return value is dropped here, and a glyph that draws nothing shows up as an empty string.
  // Tests that care about the result call glyph_outline themselves.
  font->glyph_outline(0, outline);
  return describe(outline);
}

struct Box {
  // The box starts inverted, with its minimum at plus infinity and its maximum at minus infinity.
  // The first point then sets all four sides, and a box without points reports itself as empty.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(double x, double y) {
    x0 = std::fmin(x0, x);
    y0 = std::fmin(y0, y);
    x1 = std::fmax(x1, x);
    y1 = std::fmax(y1, y);
  }
  bool empty() const { return x0 > x1; }
};

// The tight bounding box: end points and the extrema of each cubic.
Box outline_box(const std::vector<Subpath>& outline) {
  Box box;
  for (const Subpath& subpath : outline) {
    // The end of the previous segment, which is the start point of a cubic. The Move at the head
    // of a subpath sets it before a curve needs it.
    double px = 0, py = 0;
    for (const PathSegment& s : subpath.segments) {
      box.add(s.x, s.y);
      if (s.kind == SegmentKind::Cubic) {
        auto at = [&](double t, double p0, double p1, double p2, double p3) {
          const double u = 1 - t;
          return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        };
        auto extrema = [&](double p0, double p1, double p2, double p3) {
          // The coefficients of the curve's derivative divided by 3, as a*t^2 + b*t + c. For the
          // values 0, 1, 1, 0 they are 0, -2 and 1, so the turning point is at t = 0.5, where the
          // curve reaches 0.75.
          const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
          std::vector<double> ts;
          // When a is practically zero the derivative is linear, and the quadratic formula would
          // divide by zero. If b vanishes as well, this coordinate has no single turning point and
          // nothing is added.
          if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12) ts.push_back(-c / b);
          } else if (const double disc = b * b - 4 * a * c; disc >= 0) {
            ts.push_back((-b + std::sqrt(disc)) / (2 * a));
            ts.push_back((-b - std::sqrt(disc)) / (2 * a));
          }
          for (double t : ts) {
            // Turning points outside the open interval do not lie on the drawn piece, and the ends
            // at 0 and 1 are added as segment end points. Adding both coordinates is harmless,
            // since the point is on the curve.
            if (t > 0 && t < 1) {
              box.add(at(t, px, s.c1x, s.c2x, s.x), at(t, py, s.c1y, s.c2y, s.y));
            }
          }
        };
        // The x and y coordinates turn at different places, so each is solved for separately.
        extrema(px, s.c1x, s.c2x, s.x);
        extrema(py, s.c1y, s.c2y, s.y);
      }
      px = s.x;
      py = s.y;
    }
  }
  return box;
}

// A file that cannot be opened gives empty bytes instead of an error, so callers have to notice
// that themselves, by asserting on the bytes or on the parsed font.
Bytes read_fixture(const std::string& name) {
  std::ifstream in(std::string(TOLVEX_FIXTURES_DIR) + "/cff/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// Program structure

TEST(Cff, ReadIndexEntriesAndPosition) {
  struct Case {
    const char* name;
    Bytes data;
    std::optional<std::vector<std::string>> entries; // nothing: failure
    std::size_t position_after;
  };
  // The expected position is the start of the data minus one, plus the last offset. For "two
  // entries" the data starts at 6 and the last offset is 4, so 5 + 4 = 9. The same sum holds for a
  // broken offset: a last offset of 10 gives 6 + 10 = 16, although just eight bytes exist. Bad
  // offsets spoil single entries, while a cut offset array fails the whole INDEX.
  const std::vector<Case> cases = {
      {"one byte left: empty, position kept", {0}, std::vector<std::string>{}, 0},
      {"count 0", {0, 0}, std::vector<std::string>{}, 2},
      {"no offset size byte", {0, 1}, std::nullopt, 0},
      {"offset array past the data", {0, 2, 1, 1, 2}, std::nullopt, 0},
      {"two entries", {0, 2, 1, 1, 3, 4, 'a', 'b', 'c'}, std::vector<std::string>{"ab", "c"}, 9},
      {"offsets outside the data give empty entries",
       {0, 3, 1, 1, 2, 9, 10, 'a'},
       std::vector<std::string>{"a", "", ""},
       16},
      {"offsets out of order",
       {0, 3, 1, 1, 3, 2, 3, 'a', 'b'},
       std::vector<std::string>{"ab", "", "b"},
       9},
      {"offset 0", {0, 1, 1, 0, 1, 'x'}, std::vector<std::string>{""}, 5},
      {"offset size 0", {0, 2, 0, 'x'}, std::vector<std::string>{"", ""}, 2},
      {"nine-byte offsets lose their leading byte",
       {0, 1, 9, 0xFF, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0, 2, 'x'},
       std::vector<std::string>{"x"},
       22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t position = 0;
    auto index = read_index(c.data, position);
    ASSERT_EQ(index.has_value(), c.entries.has_value());
    // For a failed read the position is not compared, so position_after has no meaning in those
    // cases.
    if (!index) continue;
    std::vector<std::string> got;
    for (std::size_t j = 0; j < index->size(); ++j)
      got.emplace_back(as_chars(index->at(j)));
    EXPECT_EQ(got, *c.entries);
    EXPECT_EQ(position, c.position_after);
    // One past the last entry must throw, also for an empty INDEX, where that is entry 0.
    EXPECT_THROW(index->at(index->size()), std::out_of_range);
  }
}

TEST(Cff, DictOperandEncodings) {
  using Entries = std::map<std::uint32_t, std::vector<double>>;
  struct Case {
    const char* name;
    Bytes data;
    Entries expected;
  };
  // One-byte integers are the byte minus 139, so 0xEF is 100, and 0xFE 0xFF is -(3 * 256) - 255 -
  // 108 = -1131. The real 1A 5C 3F reads as 1.5E-3. In the last case 28 wants two bytes but finds
  // one, so it alone is skipped and the 1 behind it is taken as an operator without operands.
  const std::vector<Case> cases = {
      {"one- and two-byte integers",
       {0x8B, 0xEF, 0xF7, 0x00, 0xFE, 0xFF, 17},
       {{17, {0, 100, 108, -1131}}}},
      {"16- and 32-bit integers",
       {28, 0x80, 0x00, 29, 0x7F, 0xFF, 0xFF, 0xFF, 17},
       {{17, {-32768, 2147483647}}}},
      {"real with negative exponent", {30, 0x1A, 0x5C, 0x3F, 17}, {{17, {0.0015}}}},
      {"negative real, 0xD ignored", {30, 0xE2, 0xAD, 0x25, 0xFF, 17}, {{17, {-2.25}}}},
      {"invalid real pushes nothing", {30, 0xAA, 0xFF, 0x8C, 17}, {{17, {1}}}},
      {"escaped operator", {0x8C, 12, 7}, {{1207, {1}}}},
      {"missing escape byte ends the pass", {0x8C, 12}, {}},
      {"later operator replaces earlier", {0x8C, 17, 0x8D, 17}, {{17, {2}}}},
      {"operand past the data skips its first byte", {0x8C, 17, 28, 1}, {{17, {1}}, {1, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_dict(c.data).entries, c.expected);
  }
}

TEST(Cff, RejectsUnusablePrograms) {
  // Header, Name INDEX, a Top DICT INDEX holding `top`, empty String and Global
  // Subr INDEXes, then `tail` at offset 22 + top size.
  auto program = [](const Bytes& top, const Bytes& tail) {
    Bytes out = {1, 0, 4, 4};
    append(out, index_of({to_bytes("Test")}));
    append(out, index_of({top}));
    append(out, {0, 0, 0, 0});
    append(out, tail);
    return out;
  };
  auto top_with = [](std::int64_t charstrings_offset) {
    Bytes top = dict_int(charstrings_offset);
    append(top, dict_op(17));
    return top;
  };
  // The 22 bytes are 4 for the header, 9 for the Name INDEX with "Test", 5 for the frame of the
  // Top DICT INDEX and 4 for the two empty INDEXes. The 6 is the DICT that top_with() returns.
  const std::int64_t tail_at = 22 + 6;
  const Bytes glyph = index_of({charstring("endchar")});
  // The intact program has to parse first. Otherwise the rejections below could all come from a
  // mistake in this frame and not from the damage under test.
  ASSERT_TRUE(parse_cff(program(top_with(tail_at), glyph)));

  // The Name INDEX announces one entry, which needs two offsets, but the data ends after the
  // first.
  Bytes cut_names = {1, 0, 4, 4, 0, 1, 1, 1};
  // A CID-keyed Top DICT of 30 bytes: CharStrings, ROS and FDArray, with the
  // CharStrings at the tail and the FDArray right behind them.
  auto cid_program = [&](const Bytes& fd_array) {
    // The 30 bytes are 6 for CharStrings, 17 for the three integers and the escaped operator 1230,
    // and 7 for the FDArray offset with its own escaped operator. Adding an operator to this DICT
    // means changing the number.
    const std::int64_t cid_tail_at = 22 + 30;
    Bytes top = top_with(cid_tail_at);
    for (int k = 0; k < 3; ++k)
      append(top, dict_int(0));
    append(top, dict_op(1230));
    append(top, dict_int(cid_tail_at + static_cast<std::int64_t>(glyph.size())));
    append(top, dict_op(1236));
    Bytes tail = glyph;
    append(tail, fd_array);
    return program(top, tail);
  };
  // An FDArray with one empty Font DICT is accepted, so the cut FDArray below fails because of the
  // cut.
  ASSERT_TRUE(parse_cff(cid_program({0, 1, 1, 1, 1})));

  struct Case {
    const char* name;
    Bytes data;
  };
  // In "no CharStrings" the DICT holds two operands and no operator. In "FDArray cut off" a count
  // of five needs six offsets, and one is there.
  const std::vector<Case> cases = {
      {"three bytes", {1, 0, 4}},
      {"Name INDEX cut off", cut_names},
      {"no Top DICT", {1, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no CharStrings", program(to_bytes("\x8b\x8b"), glyph)},
      {"CharStrings offset 0", program(top_with(0), glyph)},
      {"CharStrings past the data", program(top_with(tail_at + 100), glyph)},
      {"empty CharStrings", program(top_with(tail_at), {0, 0})},
      {"FDArray cut off", cid_program({0, 5, 1, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse_cff(c.data));
  }
}

TEST(Cff, FontMatrixScale) {
  // The scale comes back from the matrix, while an all-zero matrix and a missing one both lead to
  // 0.001. The values pass through dict_real, so this also covers reals with negative exponents.
  const std::vector<std::pair<std::optional<std::vector<double>>, double>> cases = {
      {std::vector<double>{0.0005, 0, 0, 0.0005, 0, 0}, 0.0005},
      {std::vector<double>{0, 0, 0, 0, 0, 0}, 0.001},
      {std::vector<double>{-0.001, 0, 0, 0.001, 0, 0}, 0.001},
      {std::nullopt, 0.001},
  };
  for (const auto& [matrix, scale] : cases) {
    TestProgram t;
    t.charstrings = {charstring("endchar")};
    t.font_matrix = matrix;
    auto font = parse_cff(build(t));
    ASSERT_TRUE(font);
    EXPECT_DOUBLE_EQ(font->font_matrix_scale, scale);
  }
}

TEST(Cff, PrivateDictSubrs) {
  // Private DICT at 10 whose Subrs lie `relative` bytes behind it, an INDEX of one
  // entry "x" at 14.
  auto data_with = [](Bytes private_dict) {
    // DICT bytes here are one-byte integers: 0x8F is 4, so Subrs lies at 10 + 4 = 14. 0x8B is 0,
    // and 0x95 is 10, which gives 20, exactly the size of the data.
    Bytes data(10, 0);
    append(data, private_dict);
    data.resize(14, 0);
    append(data, {0, 1, 1, 1, 2, 'x'});
    return data;
  };
  const Bytes good = data_with({0x8F, 19});
  struct Case {
    const char* name;
    Bytes data;
    std::vector<double> private_operands;
    bool present;
  };
  // The operands are the size and offset of the Private DICT. With 20 bytes of data, size 11 at
  // offset 10 ends at 21, one byte too far.
  const std::vector<Case> cases = {
      {"valid", good, {2, 10}, true},
      {"negative size", good, {-1, 10}, false},
      {"offset 0", good, {2, 0}, false},
      {"runs past the data", good, {11, 10}, false},
      {"one operand", good, {2}, false},
      {"no Subrs", data_with({0x8F, 0x8F}), {2, 10}, false},
      {"Subrs offset 0", data_with({0x8B, 19}), {2, 10}, false},
      {"Subrs at the end of the data", data_with({0x95, 19}), {2, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CffDict dict;
    // Key 18 is the Private operator. Setting it directly leaves the Top DICT parser out of this
    // test.
    dict.entries[18] = c.private_operands;
    auto subrs = parse_private_dict(c.data, dict);
    ASSERT_EQ(subrs.has_value(), c.present);
    if (subrs) {
      ASSERT_EQ(subrs->size(), 1u);
      EXPECT_EQ(as_chars(subrs->at(0)), "x");
    }
  }
}

TEST(Cff, FdSelectFormats) {
  // Builds format 3: the format byte, a two-byte range count, three bytes per range for its first
  // GID and Font DICT, and the two-byte sentinel that ends the last range.
  auto ranges = [](std::initializer_list<std::pair<int, int>> list, int sentinel) {
    Bytes out = {3, 0, static_cast<std::uint8_t>(list.size())};
    for (auto [first, fd] : list) {
      out.insert(out.end(), {static_cast<std::uint8_t>(first >> 8),
                             static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(fd)});
    }
    out.insert(out.end(),
               {static_cast<std::uint8_t>(sentinel >> 8), static_cast<std::uint8_t>(sentinel)});
    return out;
  };
  // Expands run lengths to one value per GID. The counts in each case must add up to 20, the
  // length of the list being filled.
  auto fds = [](std::initializer_list<std::pair<int, int>> runs) {
    std::vector<std::uint32_t> out;
    for (auto [count, fd] : runs)
      out.insert(out.end(), static_cast<std::size_t>(count), static_cast<std::uint32_t>(fd));
    return out;
  };
  Bytes two = ranges({{0, 0}, {10, 1}}, 20);
  // Seven bytes are the three-byte head, the first range and one byte of the second. The first
  // range then has no successor and covers all 20 glyphs.
  Bytes cut(two.begin(), two.begin() + 7);
  struct Case {
    const char* name;
    Bytes data;
    std::vector<std::uint32_t> expected;
  };
  // In the overlapping case the ranges start at 0, 15 and 5. The last one covers GIDs 5 to 19 and
  // leaves 5 glyphs to the first, and nothing remains of the middle one. Format 0 lists one byte
  // per GID, and GIDs beyond the data keep the 0 they started with.
  const std::vector<Case> cases = {
      {"format 3, two ranges", two, fds({{10, 0}, {10, 1}})},
      {"format 3 cut inside its second range", cut, fds({{20, 0}})},
      {"format 3 without ranges", {3, 0, 0}, fds({{20, 0}})},
      {"later ranges win over overlapping earlier ones", ranges({{0, 1}, {15, 2}, {5, 3}}, 20),
       fds({{5, 1}, {15, 3}})},
      {"first GIDs beyond the glyphs", ranges({{0, 4}, {30, 5}}, 40), fds({{20, 4}})},
      {"format 0", {0, 1, 2, 3}, fds({{1, 1}, {1, 2}, {1, 3}, {17, 0}})},
      {"unknown format", {1, 0, 1, 0, 0, 5}, fds({{20, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = {0xAA}; // the FDSelect lies at offset 1
    append(data, c.data);
    // The length of this list tells the parser how many glyphs there are, and its zeros are what
    // unassigned glyphs keep.
    std::vector<std::uint32_t> got(20, 0);
    parse_fd_select(data, 1, got);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Cff, CharsetFormats) {
  using Map = std::map<std::uint32_t, std::uint32_t>;
  struct Case {
    const char* name;
    std::uint32_t glyphs;
    Bytes data; // the charset, placed at offset 1
    Map expected;
  };
  // The map goes from SID or CID to GID, and GID 0 is entered without being listed. A range holds
  // a first value and how many follow it, so 10 with 2 more gives 10, 11 and 12 to GIDs 1 to 3.
  // Format 2 differs in its two-byte follow count, and a range that is not complete is dropped.
  const std::vector<Case> cases = {
      {"format 0", 4, {0, 0, 7, 0, 9}, {{0, 0}, {7, 1}, {9, 2}}},
      {"format 0, a value met twice keeps the later GID", 3, {0, 0, 7, 0, 7}, {{0, 0}, {7, 2}}},
      {"format 1", 5, {1, 0, 10, 2, 0, 1}, {{0, 0}, {10, 1}, {11, 2}, {12, 3}}},
      {"format 1 stops when the glyphs are assigned", 3, {1, 0, 10, 5}, {{0, 0}, {10, 1}, {11, 2}}},
      {"format 1 with one glyph", 1, {1, 0, 10, 5}, {{0, 0}}},
      {"format 2, last range cut after three bytes",
       5,
       {2, 0, 1, 0, 1, 0, 9, 0},
       {{0, 0}, {1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CffFont font;
    // This index has a glyph count but no charstring data, which is enough for reading a charset.
    font.charstrings = CffIndex({}, c.glyphs, 0, 0, 0);
    Bytes data = {0xAA};
    append(data, c.data);
    parse_charset(font, data, 1);
    // Copying into an ordered map makes the comparison independent of the order in which the
    // font's own container is walked.
    EXPECT_EQ(Map(font.charset.begin(), font.charset.end()), c.expected);
  }
}

// A name-keyed program's charset and encoding, the encoding at offset 2 (an
// operand of 1 would name the expert encoding). Glyphs 1..3 have the SIDs 34
// ("A"), 66 ("a") and 1 ("space").
CffFont encoded_program(const Bytes& encoding, std::uint32_t glyphs = 4) {
  Bytes data = {0xAA, 0xAA};
  append(data, encoding);
  CffFont font;
  font.program = std::make_shared<const Bytes>(std::move(data));
  font.charstrings = CffIndex({}, glyphs, 0, 0, 0);
  // Keyed by SID with the GID as value. An encoding assigns codes to GIDs, so naming a code means
  // going through this map backwards.
  font.charset = {{0, 0}, {34, 1}, {66, 2}, {1, 3}};
  font.encoding = 2;
  return font;
}

TEST(Cff, BuiltInEncodingFormats) {
  using Names = std::map<std::uint32_t, std::string>;
  struct Case {
    const char* name;
    Bytes encoding;
    std::optional<Names> expected;
    std::uint32_t glyphs = 4;
  };
  // Codes are given to glyphs in GID order. In format 1 the pair 65, 1 covers codes 65 and 66 for
  // GIDs 1 and 2, and 32, 0 then gives GID 3. The high bit of the format byte announces
  // supplements, each a code and a two-byte SID: 200, 0, 35 names code 200 "B". When no code ends
  // up with a name, the result is nothing instead of an empty table.
  const std::vector<Case> cases = {
      {"format 0: one code per glyph from GID 1",
       {0, 3, 65, 97, 32},
       Names{{65, "A"}, {97, "a"}, {32, "space"}}},
      {"format 0 cut short", {0, 3, 65}, Names{{65, "A"}}},
      {"format 1: ranges of codes",
       {1, 2, 65, 1, 32, 0},
       Names{{65, "A"}, {66, "a"}, {32, "space"}}},
      {"format 1, a range beyond 255 stops there", {1, 1, 255, 2}, Names{{255, "A"}}},
      {"supplements name glyphs by SID",
       {0x80, 1, 65, 1, 200, 0, 35},
       Names{{65, "A"}, {200, "B"}}},
      {"an SID beyond the String INDEX names nothing", {0x80, 0, 1, 66, 0x03, 0xE8}, std::nullopt},
      {"another format", {2, 1, 65}, std::nullopt},
      {"a glyph the program lacks", {0, 1, 65}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::array<std::string, 256>> names =
        cff_builtin_encoding(encoded_program(c.encoding, c.glyphs));
    if (!c.expected) {
      EXPECT_FALSE(names);
      continue;
    }
    ASSERT_TRUE(names);
    // Collects just the codes that have a name, so a name at an unexpected code also fails the
    // comparison.
    Names found;
    for (std::uint32_t code = 0; code < 256; ++code) {
      if (!(*names)[code].empty()) found[code] = (*names)[code];
    }
    EXPECT_EQ(found, *c.expected);
  }

  // The predefined encodings and CID-keyed programs have no table of their own.
  CffFont font = encoded_program({0, 1, 65});
  // The unchanged font has a table, so the refusals that follow come from the one field changed in
  // each step.
  EXPECT_TRUE(cff_builtin_encoding(font));
  for (std::uint64_t operand : {0u, 1u, 5u}) {
    font.encoding = operand; // 5 lies beyond the program
    EXPECT_FALSE(cff_builtin_encoding(font)) << operand;
  }
  // Puts the valid offset back, so that the CID-keyed flag alone accounts for the missing table.
  font.encoding = 2;
  font.cid_keyed = true;
  EXPECT_FALSE(cff_builtin_encoding(font));
}

TEST(Cff, CidKeyedCharsetRange) {
  TestProgram t;
  t.cid = true;
  t.charstrings.assign(100, charstring("endchar"));
  t.fd_subrs = {std::nullopt};
  // Format 2 with a first CID of 1 and 98 more covers CIDs 1 to 99. Together with GID 0 that makes
  // the 100 glyphs.
  t.charset = {2, 0, 1, 0, 98};
  auto font = parse_cff(build(t));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->charset.size(), 100u);
  for (std::uint32_t cid = 0; cid < 100; ++cid)
    EXPECT_EQ(font->charset.at(cid), cid);
  EXPECT_FALSE(font->charset.contains(100));
}

// ---------------------------------------------------------------------------
// Outlines

TEST(CffOutline, GlyphLookupThroughCharset) {
  TestProgram t;
  for (int g = 0; g < 6; ++g) {
    // Each glyph starts at x = 10 times its GID, so the outline itself tells which glyph was
    // drawn. Without a charset in the program, code 5 reaches GID 5.
    t.charstrings.push_back(charstring(std::to_string(g * 10) + " 0 rmoveto 0 10 rlineto"));
  }
  auto font = parse_cff(build(t));
  ASSERT_TRUE(font);
  std::vector<Subpath> out;
  EXPECT_TRUE(font->glyph_outline(5, out));
  EXPECT_EQ(describe(out), "M 50 0 L 50 10 Z");
  out.clear();
  EXPECT_FALSE(font->glyph_outline(6, out));
  EXPECT_TRUE(out.empty());

  // A charset that maps SID 7 to GID 1: other codes give nothing and leave the
  // list as it was.
  t.charset = {0, 0, 7};
  font = parse_cff(build(t));
  ASSERT_TRUE(font);
  out.clear();
  EXPECT_TRUE(font->glyph_outline(7, out));
  EXPECT_EQ(describe(out), "M 10 0 L 10 10 Z");
  // The list is deliberately not cleared before this call. Code 1 must not fall back to GID 1 once
  // a charset exists, and a failed lookup must leave the earlier outline untouched.
  EXPECT_FALSE(font->glyph_outline(1, out));
  EXPECT_EQ(describe(out), "M 10 0 L 10 10 Z");

  // A glyph that draws nothing.
  t.charstrings = {charstring("endchar")};
  t.charset.clear();
  font = parse_cff(build(t));
  ASSERT_TRUE(font);
  out.clear();
  // The code exists, but a glyph that draws no path returns false just like an unknown code.
  EXPECT_FALSE(font->glyph_outline(0, out));
}

TEST(CffOutline, DrawingOperators) {
  struct Case {
    const char* charstring;
    const char* outline;
  };
  // Leftover operands reveal what was consumed. In "7 10 20 hstem 1 2 3 rmoveto 10 rlineto" the
  // stem drops the width 7, the moveto takes 2 and 3, and the 1 left over pairs with 10 to draw to
  // 3 13. Operators with too few operands draw nothing and clear the stack. For flex1 the larger
  // total movement decides: dx 25 against dy 30 makes the last operand a y step, so the curve ends
  // at 0 41. A tie, 5 against 5, counts as vertical too.
  const std::vector<Case> cases = {
      {"100 0 rmoveto 0 100 rlineto endchar", "M 100 0 L 100 100 Z"},
      // The advance width in front of the first stem, mask or moveto is dropped;
      // the operands that a moveto leaves stay on the stack.
      {"7 100 0 rmoveto 10 rlineto", "M 100 0 Z"},
      {"7 100 hmoveto 10 rlineto", "M 100 0 Z"},
      {"7 100 vmoveto 10 rlineto", "M 0 100 Z"},
      {"7 10 20 hstem 1 2 3 rmoveto 10 rlineto", "M 2 3 L 3 13 Z"},
      {"100 0 rmoveto 5 10 20 rmoveto", "M 100 0 Z | M 110 20 Z"},
      // Drawing before a moveto starts at the current point; movetos close.
      {"10 20 rlineto 50 0 rmoveto 0 5 rlineto", "M 0 0 L 10 20 Z | M 60 20 L 60 25 Z"},
      {"10 20 30 hlineto", "M 0 0 L 10 0 L 10 20 L 40 20 Z"},
      {"10 20 vlineto", "M 0 0 L 0 10 L 20 10 Z"},
      {"1 2 3 4 5 6 rrcurveto", "M 0 0 C 1 2 4 6 9 12 Z"},
      {"1 2 3 4 5 6 7 8 rcurveline", "M 0 0 C 1 2 4 6 9 12 L 16 20 Z"},
      {"5 rcurveline 1 1 rlineto", "M 0 0 L 1 1 Z"},
      {"1 2 1 2 3 4 5 6 rlinecurve", "M 0 0 L 1 2 C 2 4 5 8 10 14 Z"},
      {"1 2 3 4 rlinecurve 1 1 rlineto", "M 0 0 L 1 1 Z"},
      {"5 1 2 3 4 1 2 3 4 vvcurveto", "M 0 0 C 5 1 7 4 7 8 C 7 9 9 12 9 16 Z"},
      {"5 1 2 3 4 hhcurveto", "M 0 0 C 1 5 3 8 7 8 Z"},
      {"1 2 3 4 vhcurveto", "M 0 0 C 0 1 2 4 6 4 Z"},
      {"1 2 3 4 5 6 7 8 9 hvcurveto", "M 0 0 C 1 0 3 3 3 7 C 3 12 9 19 17 28 Z"},
      {"1 2 3 hvcurveto 1 1 rlineto", "M 0 0 L 1 1 Z"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 50 flex 1 1 rlineto",
       "M 0 0 C 1 2 4 6 9 12 C 16 20 25 30 36 42 L 37 43 Z"},
      {"1 2 3 4 5 6 7 hflex", "M 0 0 C 1 0 3 3 7 3 C 12 3 18 0 25 0 Z"},
      {"1 2 3 4 5 6 7 8 9 hflex1", "M 0 0 C 1 2 4 6 9 6 C 15 6 22 14 31 0 Z"},
      {"1 2 3 4 5 6 7 8 9 10 11 flex1", "M 0 0 C 1 2 4 6 9 12 C 16 20 25 30 0 41 Z"},
      {"10 1 10 1 10 1 10 -1 10 -1 5 flex1", "M 0 0 C 10 1 20 2 30 3 C 40 2 50 1 55 0 Z"},
      {"1 1 1 1 1 1 1 1 1 1 5 flex1", "M 0 0 C 1 1 2 2 3 3 C 4 4 5 5 0 10 Z"},
      {"1 2 3 4 5 6 flex 1 1 rlineto", "M 0 0 L 1 1 Z"},
      // Number encodings.
      {"1.5 -30000 rmoveto 1000 -1000 rlineto", "M 1.5 -30000 L 1001.5 -31000 Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charstring);
    EXPECT_EQ(outline_text(c.charstring), c.outline);
  }
}

TEST(CffOutline, ArithmeticOperators) {
  struct Case {
    const char* charstring;
    const char* outline;
  };
  // The moveto shows each result as a coordinate. Division by zero gives 0, so "10 0 div 7 add" is
  // 7, and sqrt ignores the sign of its operand, so -4 gives 2. A moveto without operands still
  // opens a subpath at the current point.
  const std::vector<Case> cases = {
      {"10 0 div 7 add 0 rmoveto", "M 7 0 Z"},
      {"7 2 div 0 rmoveto", "M 3.5 0 Z"},
      {"-4 sqrt 0 rmoveto", "M 2 0 Z"},
      {"-5 abs 0 rmoveto", "M 5 0 Z"},
      {"9 4 sub 3 4 mul rmoveto", "M 5 12 Z"},
      {"1 2 exch rmoveto", "M 2 1 Z"},
      {"1 2 3 drop rmoveto", "M 1 2 Z"},
      {"add 0 rmoveto", "M 0 0 Z"},
      // Operators that are not implemented clear the stack.
      {"5 7 dup rmoveto", "M 0 0 Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charstring);
    EXPECT_EQ(outline_text(c.charstring), c.outline);
  }
}

TEST(CffOutline, HintMasksAreSkipped) {
  // The mask bytes are endchar (#0e): reading one of them as an operator ends the
  // glyph, and skipping one too many eats the line's first operand.
  struct Case {
    const char* charstring;
    std::vector<const char*> subrs;
  };
  // The mask takes one bit per stem, rounded up to bytes, and a stem is two operands. Six operands
  // make 3 stems and one byte; 12 and 6 make 9 stems and two bytes. Operands waiting in front of
  // cntrmask count as vertical stems. In the last case 8 stems come from the glyph and the ninth
  // from the subroutine, so the count has to carry over into the call.
  const std::vector<Case> cases = {
      {"1 2 3 4 5 6 hstem hintmask #0e 10 10 rlineto", {}},
      {"1 2 3 4 5 6 7 8 9 10 11 12 hstem 1 2 3 4 5 6 vstem hintmask #0e #0e 10 10 rlineto", {}},
      {"1 2 3 4 hstem 5 6 cntrmask #0e 10 10 rlineto", {}},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 hstemhm -107 callsubr",
       {"1 2 vstemhm hintmask #0e #0e 10 10 rlineto"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charstring);
    std::vector<Bytes> subrs;
    for (const char* s : c.subrs)
      subrs.push_back(charstring(s));
    EXPECT_EQ(outline_text(c.charstring, subrs), "M 0 0 L 10 10 Z");
  }
}

TEST(CffOutline, SubroutineCalls) {
  const auto line = charstrings({"0 10 rlineto"});
  struct Case {
    const char* name;
    const char* charstring;
    std::vector<Bytes> subrs, global_subrs;
    const char* outline;
  };
  // With few subroutines the bias is 107, so -107 calls entry 0 and -106 calls entry 1. In the
  // case without local subroutines the 5 stays on the stack and becomes the x step of the next
  // line, giving 5 1. The truncated number is the 16-bit prefix 28 followed by a single byte. The
  // last subroutine calls itself and draws one line per level, so its eight lines count the
  // levels.
  const std::vector<Case> cases = {
      {"local", "-107 callsubr", line, {}, "M 0 0 L 0 10 Z"},
      {"global", "-107 callgsubr", {}, line, "M 0 0 L 0 10 Z"},
      {"index beyond the list", "-106 callsubr 1 1 rlineto", line, {}, "M 0 0 L 1 1 Z"},
      {"no local subroutines: the operand stays",
       "5 callsubr 1 1 rlineto",
       {},
       {},
       "M 0 0 L 5 1 Z"},
      {"no global subroutines: the operand is taken",
       "5 callgsubr 1 1 rlineto",
       {},
       {},
       "M 0 0 L 1 1 Z"},
      {"the stack is shared",
       "10 20 -107 callsubr",
       charstrings({"rlineto"}),
       {},
       "M 0 0 L 10 20 Z"},
      {"return goes back to the caller",
       "-107 callsubr 10 0 rlineto",
       charstrings({"0 10 rlineto return 5 5 rlineto"}),
       {},
       "M 0 0 L 0 10 L 10 10 Z"},
      {"endchar in a subroutine ends the glyph",
       "-107 callsubr 10 0 rlineto",
       charstrings({"0 10 rlineto endchar"}),
       {},
       "M 0 0 L 0 10 Z"},
      {"a truncated number ends only the subroutine",
       "-107 callsubr 10 0 rlineto",
       charstrings({"0 10 rlineto #1c #01"}),
       {},
       "M 0 0 L 0 10 L 10 10 Z"},
      {"nesting stops after eight levels",
       "-107 callsubr",
       charstrings({"0 10 rlineto -107 callsubr"}),
       {},
       "M 0 0 L 0 10 L 0 20 L 0 30 L 0 40 L 0 50 L 0 60 L 0 70 L 0 80 Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outline_text(c.charstring, c.subrs, c.global_subrs), c.outline);
  }
}

TEST(CffOutline, SubroutineBiasFollowsTheCount) {
  // The counts sit on both sides of the two places where the bias changes, 1240 and 33900.
  for (auto [count, bias] : {std::pair{1239, 107}, {1240, 1131}, {33899, 1131}, {33900, 32768}}) {
    SCOPED_TRACE(count);
    // The other entries draw to 50 50, so a wrong bias shows up as a different line or none at
    // all. At the larger counts the three-byte entries add up to more than 0xFFFF, which also
    // makes index_of write three-byte offsets.
    std::vector<Bytes> subrs(static_cast<std::size_t>(count), charstring("50 50 rlineto"));
    subrs[0] = charstring("0 10 rlineto");
    // The operand cancels the bias exactly, so entry 0 is called whatever the count is.
    const std::string call = std::to_string(-bias);
    EXPECT_EQ(outline_text(call + " callsubr", subrs), "M 0 0 L 0 10 Z");
    EXPECT_EQ(outline_text(call + " callgsubr", {}, subrs), "M 0 0 L 0 10 Z");
  }
}

TEST(CffOutline, FdSelectPicksLocalSubroutines) {
  TestProgram t;
  t.cid = true;
  t.charstrings = charstrings({"-107 callsubr", "-107 callsubr", "-107 callsubr"});
  // Entry 0 draws a different line in each Font DICT, so the direction of the line shows which
  // list was used.
  t.fd_subrs = {charstrings({"0 10 rlineto"}), charstrings({"10 0 rlineto"}), std::nullopt};
  // Three ranges start at GIDs 0, 1 and 2 with Font DICTs 0, 1 and 2, and the sentinel is 3.
  t.fd_select = {3, 0, 3, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0, 3};
  // GID 1 has CID 5 and GID 2 has CID 6. The calls below pass CIDs, so CID 1 finds nothing
  // although GID 1 exists.
  t.charset = {0, 0, 5, 0, 6};
  auto font = parse_cff(build(t));
  ASSERT_TRUE(font);
  // The Font DICT without a Private DICT keeps its slot, so the numbers from the FDSelect still
  // index this list directly.
  ASSERT_EQ(font->local_subrs.size(), 3u);
  std::vector<Subpath> out;
  EXPECT_TRUE(font->glyph_outline(0, out));
  EXPECT_EQ(describe(out), "M 0 0 L 0 10 Z");
  out.clear();
  EXPECT_TRUE(font->glyph_outline(5, out));
  EXPECT_EQ(describe(out), "M 0 0 L 10 0 Z");
  out.clear();
  EXPECT_FALSE(font->glyph_outline(6, out)); // Font DICT 2 has no Private DICT
  EXPECT_FALSE(font->glyph_outline(1, out));
}

// ---------------------------------------------------------------------------
// Real fonts: outlines against the boxes fontTools computed (make_fixtures.py).

void expect_fixture_outlines(const std::string& name) {
  SCOPED_TRACE(name);
  auto font = parse_cff(read_fixture(name + ".cff"));
  ASSERT_TRUE(font);
  std::ifstream expected(std::string(TOLVEX_FIXTURES_DIR) + "/cff/" + name + ".txt");
  ASSERT_TRUE(expected);
  std::string line;
  double scale = 0;
  std::size_t glyphs = 0, checked = 0;
  while (std::getline(expected, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "scale") {
      fields >> scale;
      EXPECT_DOUBLE_EQ(font->font_matrix_scale, scale);
      continue;
    }
    if (first == "glyphs") {
      fields >> glyphs;
      EXPECT_EQ(font->charstrings.size(), glyphs);
      continue;
    }
    const auto gid = static_cast<std::uint32_t>(std::stoul(first));
    std::uint32_t code = 0;
    fields >> code;
    SCOPED_TRACE("gid " + first);
    // Fatal because the lookup in the next line throws when the code is missing.
    ASSERT_TRUE(font->charset.contains(code));
    EXPECT_EQ(font->charset.at(code), gid);
    std::vector<Subpath> outline;
    const bool drawn = font->glyph_outline(code, outline);
    std::string box_text;
    // Skips the space behind the code and keeps the rest of the line whole, so "-" can be told
    // apart from the four numbers.
    std::getline(fields >> std::ws, box_text);
    if (box_text == "-") {
      EXPECT_FALSE(drawn);
    } else {
      ASSERT_TRUE(drawn);
      std::istringstream numbers(box_text);
      double x0, y0, x1, y1;
      numbers >> x0 >> y0 >> x1 >> y1;
      const Box box = outline_box(outline);
      // In thousandths of text space, as text showing scales them.
      const double k = font->font_matrix_scale * 1000;
      EXPECT_NEAR(box.x0 * k, x0 * k, 0.01);
      EXPECT_NEAR(box.y0 * k, y0 * k, 0.01);
      EXPECT_NEAR(box.x1 * k, x1 * k, 0.01);
      EXPECT_NEAR(box.y1 * k, y1 * k, 0.01);
    }
    ++checked;
  }
  // A reference file that ends early would otherwise pass on the glyphs it still lists. The check
  // on scale below makes sure that its line was present too.
  EXPECT_EQ(checked, glyphs);
  EXPECT_GT(scale, 0);
}

TEST(CffOutline, CidKeyedFontMatchesReferenceBoxes) {
  expect_fixture_outlines("noto-sans-cjk-jp-subset");
}

TEST(CffOutline, SubroutinizedLatinFontMatchesReferenceBoxes) {
  expect_fixture_outlines("nimbus-sans-subset");
}

// ---------------------------------------------------------------------------
// Hostile programs

TEST(CffHostile, SubroutineFanOutIsBounded) {
  // Each level calls the next one fifty times: 50^7 lines without a work limit.
  std::vector<Bytes> subrs;
  // Level n calls entry n + 1, and entry 7 draws the line. That makes eight nested calls, which
  // the nesting limit still allows, so it is the amount of work and not the depth that has to stop
  // this glyph.
  for (int level = 0; level < 7; ++level) {
    std::string body;
    for (int k = 0; k < 50; ++k)
      body += std::to_string(level + 1 - 107) + " callsubr ";
    subrs.push_back(charstring(body));
  }
  subrs.push_back(charstring("0 1 rlineto"));
  TestProgram t;
  t.charstrings = {charstring("-107 callsubr")};
  t.subrs = subrs;
  auto font = parse_cff(build(t));
  ASSERT_TRUE(font);
  std::vector<Subpath> out;
  EXPECT_TRUE(font->glyph_outline(0, out));
  ASSERT_EQ(out.size(), 1u);
  // The lower bound shows that drawing got going before the limit took hold, and the upper one
  // that the limit applied. The limit's exact value is left open on purpose by the wide gap.
  EXPECT_GT(out[0].segments.size(), 1000u);
  EXPECT_LT(out[0].segments.size(), 100000u);
}

TEST(CffHostile, OperandStackOverflowEndsTheGlyph) {
  std::string glyph = "5 5 rmoveto";
  for (int k = 0; k < 10000; ++k)
    glyph += " 1";
  glyph += " rlineto 1 1 rlineto";
  // The overflow ends the whole glyph, including the valid line at its end, but what was drawn
  // before stays.
  EXPECT_EQ(outline_text(glyph), "M 5 5 Z");
  // The format's limit itself is fine: 48 operands draw 24 lines.
  glyph = "5 5 rmoveto";
  std::string expected = "M 5 5";
  for (int k = 0; k < 48; ++k)
    glyph += " 1";
  // All steps are 1 1 from the point 5 5, so the 24 lines end at 6 6 up to 29 29.
  for (int k = 6; k < 30; ++k)
    expected += " L " + std::to_string(k) + ' ' + std::to_string(k);
  EXPECT_EQ(outline_text(glyph + " rlineto"), expected + " Z");
}

TEST(CffHostile, OverlappingFontDictsAreReadInBoundedTime) {
  // 30000 Font DICT entries that all span the same megabyte of operands.
  constexpr std::size_t kDicts = 30000, kSpan = 1 << 20;
  // This first Top DICT has zero offsets and serves to measure the prefix. The real one below has
  // the same length, because dict_int does not vary in size.
  Bytes top = dict_int(0);
  append(top, dict_op(17));
  for (int k = 0; k < 3; ++k)
    append(top, dict_int(0));
  append(top, dict_op(1230));
  append(top, dict_int(0));
  append(top, dict_op(1236));
  // Captures top by reference, so the second call picks up the rewritten DICT.
  auto prefix = [&] {
    Bytes out = {1, 0, 4, 4};
    append(out, index_of({to_bytes("Test")}));
    append(out, index_of({top}));
    append(out, {0, 0, 0, 0});
    return out;
  };
  const std::size_t charstrings_at = prefix().size();
  // The charstrings INDEX written below is five bytes long.
  const std::size_t fd_array_at = charstrings_at + 5;
  top = dict_int(static_cast<std::int64_t>(charstrings_at));
  append(top, dict_op(17));
  for (int k = 0; k < 3; ++k)
    append(top, dict_int(0));
  append(top, dict_op(1230));
  append(top, dict_int(static_cast<std::int64_t>(fd_array_at)));
  append(top, dict_op(1236));
  Bytes data = prefix();
  append(data, {0, 1, 1, 1, 1}); // one empty charstring
  // The FDArray is written by hand because index_of can produce nothing but ascending offsets.
  append(data, {static_cast<std::uint8_t>(kDicts >> 8), static_cast<std::uint8_t>(kDicts), 4});
  for (std::size_t k = 0; k <= kDicts; ++k) {
    // The offsets jump between the first byte and the end of the span. Entries with an even number
    // cover the whole megabyte, and those with an odd number end before they start.
    const std::uint32_t offset = k % 2 == 0 ? 1 : kSpan + 1;
    append(data, {static_cast<std::uint8_t>(offset >> 24), static_cast<std::uint8_t>(offset >> 16),
                  static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)});
  }
  // 0x8B is the integer 0 in a DICT, so the span is a million operands without an operator.
  // Reading it afresh for thousands of entries would take billions of steps, which would show as a
  // test that hardly ends.
  data.resize(data.size() + kSpan, 0x8B);
  auto font = parse_cff(data);
  ASSERT_TRUE(font);
  // Each Font DICT must still have its slot, however little of it was read.
  EXPECT_EQ(font->local_subrs.size(), kDicts);
}

TEST(CffHostile, ShuffledFdSelectRangesAreLinear) {
  // Ranges alternate between the first GID and the last: every second one covers
  // nearly all 65535 glyphs again, and the last of those wins.
  constexpr std::size_t kRanges = 30000, kGlyphs = 65535;
  Bytes data = {0xAA, 3, static_cast<std::uint8_t>(kRanges >> 8),
                static_cast<std::uint8_t>(kRanges)};
  for (std::size_t k = 0; k < kRanges; ++k) {
    // A range ends where the next one starts. Those from 0 reach up to GID 65533, while those from
    // 65534 are followed by a start of 0 and cover nothing, except for the last.
    const std::size_t first = k % 2 == 0 ? 0 : kGlyphs - 1;
    // The remainder keeps the Font DICT number within its single byte.
    data.insert(data.end(), {static_cast<std::uint8_t>(first >> 8),
                             static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(k % 251)});
  }
  std::vector<std::uint32_t> fds(kGlyphs, 0);
  parse_fd_select(data, 1, fds);
  // The last range from 0 is number 29998, which gives 129. Number 29999 has no successor and no
  // sentinel behind it, so it runs to the last glyph and gives 130.
  EXPECT_EQ(fds[0], (kRanges - 2) % 251);
  EXPECT_EQ(fds[kGlyphs - 2], (kRanges - 2) % 251);
  EXPECT_EQ(fds[kGlyphs - 1], (kRanges - 1) % 251);
}

// Outlines every glyph that the charset reaches, plus codes around it.
void outline_everything(const CffFont& font) {
  std::vector<Subpath> out;
  std::size_t n = 0;
  for (auto [code, gid] : font.charset) {
    // Damaged charsets can map a great many codes, and this runs for thousands of programs, so the
    // number of glyphs tried is capped.
    if (++n > 64) break;
    out.clear();
    font.glyph_outline(code, out);
  }
  // These codes may or may not be mapped. The list is not cleared between them, so outlines are
  // also appended to a list that already holds some.
  for (std::uint32_t code : {0u, 1u, 2u, 100u, 65535u})
    font.glyph_outline(code, out);
}

TEST(CffHostile, TruncatedAndDamagedRealPrograms) {
  for (const char* name : {"noto-sans-cjk-jp-subset.cff", "nimbus-sans-subset.cff"}) {
    SCOPED_TRACE(name);
    const Bytes program = read_fixture(name);
    ASSERT_FALSE(program.empty());
    // Each length below 256 is tried, since the header and the first INDEXes lie at the front, and
    // then one in 13 to keep the run short. Length 0 is the empty program.
    for (std::size_t length = 0; length < program.size(); length += length < 256 ? 1 : 13) {
      auto font = parse_cff(Bytes(program.begin(), program.begin() + static_cast<long>(length)));
      // Both outcomes are fine. Nothing is asserted about the outlines: the test fails when
      // parsing or drawing crashes, throws or does not come back.
      if (font) outline_everything(*font);
    }
    // Random byte damage, reproducible.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return state;
    };
    for (int round = 0; round < 1500; ++round) {
      Bytes damaged = program;
      const int hits = 1 + static_cast<int>(next() % 8);
      for (int h = 0; h < hits; ++h) {
        // The right side of an assignment is evaluated first, so the new value is drawn before the
        // position. That fixed order keeps the damage the same with every compiler.
        damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
      }
      auto font = parse_cff(std::move(damaged));
      if (font) outline_everything(*font);
    }
  }
}

} // namespace
} // namespace tolvex
