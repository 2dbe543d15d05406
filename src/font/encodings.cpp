#include "font/encodings.h"

#include <span>

#include "base/unicode.h"

namespace tolvex {

namespace {

struct CodeChar {
  std::uint8_t code;
  char32_t character;
};

// StandardEncoding: the codes that differ from ASCII below 127 and every code it
// defines above 126, each with the character of its glyph name.
constexpr CodeChar kStandardCodes[] = {
    {39, 0x2019},  // quoteright
    {96, 0x2018},  // quoteleft
    {161, 0x00A1}, // exclamdown
    {162, 0x00A2}, // cent
    {163, 0x00A3}, // sterling
    {164, 0x2044}, // fraction
    {165, 0x00A5}, // yen
    {166, 0x0192}, // florin
    {167, 0x00A7}, // section
    {168, 0x00A4}, // currency
    {169, 0x0027}, // quotesingle
    {170, 0x201C}, // quotedblleft
    {171, 0x00AB}, // guillemotleft
    {172, 0x2039}, // guilsinglleft
    {173, 0x203A}, // guilsinglright
    {174, 0xFB01}, // fi
    {175, 0xFB02}, // fl
    {177, 0x2013}, // endash
    {178, 0x2020}, // dagger
    {179, 0x2021}, // daggerdbl
    {180, 0x00B7}, // periodcentered
    {182, 0x00B6}, // paragraph
    {183, 0x2022}, // bullet
    {184, 0x201A}, // quotesinglbase
    {185, 0x201E}, // quotedblbase
    {186, 0x201D}, // quotedblright
    {187, 0x00BB}, // guillemotright
    {188, 0x2026}, // ellipsis
    {189, 0x2030}, // perthousand
    {191, 0x00BF}, // questiondown
    {193, 0x0060}, // grave
    {194, 0x00B4}, // acute
    {195, 0x02C6}, // circumflex
    {196, 0x02DC}, // tilde
    {197, 0x00AF}, // macron
    {198, 0x02D8}, // breve
    {199, 0x02D9}, // dotaccent
    {200, 0x00A8}, // dieresis
    {202, 0x02DA}, // ring
    {203, 0x00B8}, // cedilla
    {205, 0x02DD}, // hungarumlaut
    {206, 0x02DB}, // ogonek
    {207, 0x02C7}, // caron
    {208, 0x2014}, // emdash
    {225, 0x00C6}, // AE
    {227, 0x00AA}, // ordfeminine
    {232, 0x0141}, // Lslash
    {233, 0x00D8}, // Oslash
    {234, 0x0152}, // OE
    {235, 0x00BA}, // ordmasculine
    {241, 0x00E6}, // ae
    {245, 0x0131}, // dotlessi
    {248, 0x0142}, // lslash
    {249, 0x00F8}, // oslash
    {250, 0x0153}, // oe
    {251, 0x00DF}, // germandbls
};

// Windows code page 1252 in 128..159; 129, 141, 143, 144 and 157 are undefined.
constexpr CodeChar kCp1252Codes[] = {
    {128, 0x20AC}, {130, 0x201A}, {131, 0x0192}, {132, 0x201E}, {133, 0x2026}, {134, 0x2020},
    {135, 0x2021}, {136, 0x02C6}, {137, 0x2030}, {138, 0x0160}, {139, 0x2039}, {140, 0x0152},
    {142, 0x017D}, {145, 0x2018}, {146, 0x2019}, {147, 0x201C}, {148, 0x201D}, {149, 0x2022},
    {150, 0x2013}, {151, 0x2014}, {152, 0x02DC}, {153, 0x2122}, {154, 0x0161}, {155, 0x203A},
    {156, 0x0153}, {158, 0x017E}, {159, 0x0178},
};

// MacRomanEncoding above 127 as the PDF standard defines it: only the glyphs of
// its Latin text set, so the mathematical symbols and the Apple logo of the Mac OS
// chart have no code here. Code 202 is a second code for space and code 219 is
// currency (the older Mac OS assignment, before the euro took it).
constexpr CodeChar kMacRomanCodes[] = {
    {128, 0x00C4}, // Adieresis
    {129, 0x00C5}, // Aring
    {130, 0x00C7}, // Ccedilla
    {131, 0x00C9}, // Eacute
    {132, 0x00D1}, // Ntilde
    {133, 0x00D6}, // Odieresis
    {134, 0x00DC}, // Udieresis
    {135, 0x00E1}, // aacute
    {136, 0x00E0}, // agrave
    {137, 0x00E2}, // acircumflex
    {138, 0x00E4}, // adieresis
    {139, 0x00E3}, // atilde
    {140, 0x00E5}, // aring
    {141, 0x00E7}, // ccedilla
    {142, 0x00E9}, // eacute
    {143, 0x00E8}, // egrave
    {144, 0x00EA}, // ecircumflex
    {145, 0x00EB}, // edieresis
    {146, 0x00ED}, // iacute
    {147, 0x00EC}, // igrave
    {148, 0x00EE}, // icircumflex
    {149, 0x00EF}, // idieresis
    {150, 0x00F1}, // ntilde
    {151, 0x00F3}, // oacute
    {152, 0x00F2}, // ograve
    {153, 0x00F4}, // ocircumflex
    {154, 0x00F6}, // odieresis
    {155, 0x00F5}, // otilde
    {156, 0x00FA}, // uacute
    {157, 0x00F9}, // ugrave
    {158, 0x00FB}, // ucircumflex
    {159, 0x00FC}, // udieresis
    {160, 0x2020}, // dagger
    {161, 0x00B0}, // degree
    {162, 0x00A2}, // cent
    {163, 0x00A3}, // sterling
    {164, 0x00A7}, // section
    {165, 0x2022}, // bullet
    {166, 0x00B6}, // paragraph
    {167, 0x00DF}, // germandbls
    {168, 0x00AE}, // registered
    {169, 0x00A9}, // copyright
    {170, 0x2122}, // trademark
    {171, 0x00B4}, // acute
    {172, 0x00A8}, // dieresis
    {174, 0x00C6}, // AE
    {175, 0x00D8}, // Oslash
    {177, 0x00B1}, // plusminus
    {180, 0x00A5}, // yen
    {181, 0x00B5}, // mu
    {187, 0x00AA}, // ordfeminine
    {188, 0x00BA}, // ordmasculine
    {190, 0x00E6}, // ae
    {191, 0x00F8}, // oslash
    {192, 0x00BF}, // questiondown
    {193, 0x00A1}, // exclamdown
    {194, 0x00AC}, // logicalnot
    {196, 0x0192}, // florin
    {199, 0x00AB}, // guillemotleft
    {200, 0x00BB}, // guillemotright
    {201, 0x2026}, // ellipsis
    {202, 0x0020}, // space
    {203, 0x00C0}, // Agrave
    {204, 0x00C3}, // Atilde
    {205, 0x00D5}, // Otilde
    {206, 0x0152}, // OE
    {207, 0x0153}, // oe
    {208, 0x2013}, // endash
    {209, 0x2014}, // emdash
    {210, 0x201C}, // quotedblleft
    {211, 0x201D}, // quotedblright
    {212, 0x2018}, // quoteleft
    {213, 0x2019}, // quoteright
    {214, 0x00F7}, // divide
    {216, 0x00FF}, // ydieresis
    {217, 0x0178}, // Ydieresis
    {218, 0x2044}, // fraction
    {219, 0x00A4}, // currency
    {220, 0x2039}, // guilsinglleft
    {221, 0x203A}, // guilsinglright
    {222, 0xFB01}, // fi
    {223, 0xFB02}, // fl
    {224, 0x2021}, // daggerdbl
    {225, 0x00B7}, // periodcentered
    {226, 0x201A}, // quotesinglbase
    {227, 0x201E}, // quotedblbase
    {228, 0x2030}, // perthousand
    {229, 0x00C2}, // Acircumflex
    {230, 0x00CA}, // Ecircumflex
    {231, 0x00C1}, // Aacute
    {232, 0x00CB}, // Edieresis
    {233, 0x00C8}, // Egrave
    {234, 0x00CD}, // Iacute
    {235, 0x00CE}, // Icircumflex
    {236, 0x00CF}, // Idieresis
    {237, 0x00CC}, // Igrave
    {238, 0x00D3}, // Oacute
    {239, 0x00D4}, // Ocircumflex
    {241, 0x00D2}, // Ograve
    {242, 0x00DA}, // Uacute
    {243, 0x00DB}, // Ucircumflex
    {244, 0x00D9}, // Ugrave
    {245, 0x0131}, // dotlessi
    {246, 0x02C6}, // circumflex
    {247, 0x02DC}, // tilde
    {248, 0x00AF}, // macron
    {249, 0x02D8}, // breve
    {250, 0x02D9}, // dotaccent
    {251, 0x02DA}, // ring
    {252, 0x00B8}, // cedilla
    {253, 0x02DD}, // hungarumlaut
    {254, 0x02DB}, // ogonek
    {255, 0x02C7}, // caron
};

void fill_latin1(EncodingTable& table, unsigned first, unsigned last) {
  for (unsigned code = first; code <= last; ++code) {
    table.slots.at(code) = latin1_char(static_cast<std::uint8_t>(code));
  }
}

void fill(EncodingTable& table, std::span<const CodeChar> codes) {
  for (const CodeChar& entry : codes)
    table.slots.at(entry.code) = utf8_of(entry.character);
}

EncodingTable build_standard() {
  EncodingTable table;
  fill_latin1(table, 32, 126);
  fill(table, kStandardCodes);
  return table;
}

EncodingTable build_win_ansi() {
  EncodingTable table;
  fill_latin1(table, 32, 126);
  fill_latin1(table, 160, 255);
  fill(table, kCp1252Codes);
  return table;
}

EncodingTable build_mac_roman() {
  EncodingTable table;
  fill_latin1(table, 32, 126);
  fill(table, kMacRomanCodes);
  return table;
}

} // namespace

std::string latin1_char(std::uint8_t code) { return utf8_of(code); }

// Function-local statics: built once on first use, safely from any thread.
const EncodingTable& standard_encoding() {
  static const EncodingTable table = build_standard();
  return table;
}

const EncodingTable& win_ansi_encoding() {
  static const EncodingTable table = build_win_ansi();
  return table;
}

const EncodingTable& mac_roman_encoding() {
  static const EncodingTable table = build_mac_roman();
  return table;
}

const EncodingTable& encoding_table_by_name(std::optional<std::string_view> name) {
  if (name == "WinAnsiEncoding" || name == "PDFDocEncoding") return win_ansi_encoding();
  if (name == "MacRomanEncoding") return mac_roman_encoding();
  return standard_encoding();
}

} // namespace tolvex
