#include "font/encodings.h"

#include <algorithm>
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

// Windows code page 1252 in 128..159; 129, 141, 143, 144 and 157 are undefined
// there and, with 127, show a bullet under WinAnsiEncoding (build_win_ansi).
constexpr CodeChar kCp1252Codes[] = {
    {128, 0x20AC}, {130, 0x201A}, {131, 0x0192}, {132, 0x201E}, {133, 0x2026}, {134, 0x2020},
    {135, 0x2021}, {136, 0x02C6}, {137, 0x2030}, {138, 0x0160}, {139, 0x2039}, {140, 0x0152},
    {142, 0x017D}, {145, 0x2018}, {146, 0x2019}, {147, 0x201C}, {148, 0x201D}, {149, 0x2022},
    {150, 0x2013}, {151, 0x2014}, {152, 0x02DC}, {153, 0x2122}, {154, 0x0161}, {155, 0x203A},
    {156, 0x0153}, {158, 0x017E}, {159, 0x0178},
};

// The built-in encoding of the standard Symbol font: each code with the
// character of its glyph name, and the pieces of large brackets, braces and
// integrals (which the glyph list leaves to private use) with the characters
// Unicode has for them. The Apple logo has no character and no slot.
constexpr CodeChar kSymbolCodes[] = {
    {32, 0x0020},  // space
    {33, 0x0021},  // exclam
    {34, 0x2200},  // universal
    {35, 0x0023},  // numbersign
    {36, 0x2203},  // existential
    {37, 0x0025},  // percent
    {38, 0x0026},  // ampersand
    {39, 0x220B},  // suchthat
    {40, 0x0028},  // parenleft
    {41, 0x0029},  // parenright
    {42, 0x2217},  // asteriskmath
    {43, 0x002B},  // plus
    {44, 0x002C},  // comma
    {45, 0x2212},  // minus
    {46, 0x002E},  // period
    {47, 0x002F},  // slash
    {48, 0x0030},  // zero
    {49, 0x0031},  // one
    {50, 0x0032},  // two
    {51, 0x0033},  // three
    {52, 0x0034},  // four
    {53, 0x0035},  // five
    {54, 0x0036},  // six
    {55, 0x0037},  // seven
    {56, 0x0038},  // eight
    {57, 0x0039},  // nine
    {58, 0x003A},  // colon
    {59, 0x003B},  // semicolon
    {60, 0x003C},  // less
    {61, 0x003D},  // equal
    {62, 0x003E},  // greater
    {63, 0x003F},  // question
    {64, 0x2245},  // congruent
    {65, 0x0391},  // Alpha
    {66, 0x0392},  // Beta
    {67, 0x03A7},  // Chi
    {68, 0x2206},  // Delta
    {69, 0x0395},  // Epsilon
    {70, 0x03A6},  // Phi
    {71, 0x0393},  // Gamma
    {72, 0x0397},  // Eta
    {73, 0x0399},  // Iota
    {74, 0x03D1},  // theta1
    {75, 0x039A},  // Kappa
    {76, 0x039B},  // Lambda
    {77, 0x039C},  // Mu
    {78, 0x039D},  // Nu
    {79, 0x039F},  // Omicron
    {80, 0x03A0},  // Pi
    {81, 0x0398},  // Theta
    {82, 0x03A1},  // Rho
    {83, 0x03A3},  // Sigma
    {84, 0x03A4},  // Tau
    {85, 0x03A5},  // Upsilon
    {86, 0x03C2},  // sigma1
    {87, 0x2126},  // Omega
    {88, 0x039E},  // Xi
    {89, 0x03A8},  // Psi
    {90, 0x0396},  // Zeta
    {91, 0x005B},  // bracketleft
    {92, 0x2234},  // therefore
    {93, 0x005D},  // bracketright
    {94, 0x22A5},  // perpendicular
    {95, 0x005F},  // underscore
    {96, 0x203E},  // radicalex
    {97, 0x03B1},  // alpha
    {98, 0x03B2},  // beta
    {99, 0x03C7},  // chi
    {100, 0x03B4}, // delta
    {101, 0x03B5}, // epsilon
    {102, 0x03C6}, // phi
    {103, 0x03B3}, // gamma
    {104, 0x03B7}, // eta
    {105, 0x03B9}, // iota
    {106, 0x03D5}, // phi1
    {107, 0x03BA}, // kappa
    {108, 0x03BB}, // lambda
    {109, 0x00B5}, // mu
    {110, 0x03BD}, // nu
    {111, 0x03BF}, // omicron
    {112, 0x03C0}, // pi
    {113, 0x03B8}, // theta
    {114, 0x03C1}, // rho
    {115, 0x03C3}, // sigma
    {116, 0x03C4}, // tau
    {117, 0x03C5}, // upsilon
    {118, 0x03D6}, // omega1
    {119, 0x03C9}, // omega
    {120, 0x03BE}, // xi
    {121, 0x03C8}, // psi
    {122, 0x03B6}, // zeta
    {123, 0x007B}, // braceleft
    {124, 0x007C}, // bar
    {125, 0x007D}, // braceright
    {126, 0x223C}, // similar
    {160, 0x20AC}, // Euro
    {161, 0x03D2}, // Upsilon1
    {162, 0x2032}, // minute
    {163, 0x2264}, // lessequal
    {164, 0x2044}, // fraction
    {165, 0x221E}, // infinity
    {166, 0x0192}, // florin
    {167, 0x2663}, // club
    {168, 0x2666}, // diamond
    {169, 0x2665}, // heart
    {170, 0x2660}, // spade
    {171, 0x2194}, // arrowboth
    {172, 0x2190}, // arrowleft
    {173, 0x2191}, // arrowup
    {174, 0x2192}, // arrowright
    {175, 0x2193}, // arrowdown
    {176, 0x00B0}, // degree
    {177, 0x00B1}, // plusminus
    {178, 0x2033}, // second
    {179, 0x2265}, // greaterequal
    {180, 0x00D7}, // multiply
    {181, 0x221D}, // proportional
    {182, 0x2202}, // partialdiff
    {183, 0x2022}, // bullet
    {184, 0x00F7}, // divide
    {185, 0x2260}, // notequal
    {186, 0x2261}, // equivalence
    {187, 0x2248}, // approxequal
    {188, 0x2026}, // ellipsis
    {189, 0x23D0}, // arrowvertex
    {190, 0x23AF}, // arrowhorizex
    {191, 0x21B5}, // carriagereturn
    {192, 0x2135}, // aleph
    {193, 0x2111}, // Ifraktur
    {194, 0x211C}, // Rfraktur
    {195, 0x2118}, // weierstrass
    {196, 0x2297}, // circlemultiply
    {197, 0x2295}, // circleplus
    {198, 0x2205}, // emptyset
    {199, 0x2229}, // intersection
    {200, 0x222A}, // union
    {201, 0x2283}, // propersuperset
    {202, 0x2287}, // reflexsuperset
    {203, 0x2284}, // notsubset
    {204, 0x2282}, // propersubset
    {205, 0x2286}, // reflexsubset
    {206, 0x2208}, // element
    {207, 0x2209}, // notelement
    {208, 0x2220}, // angle
    {209, 0x2207}, // gradient
    {210, 0x00AE}, // registerserif
    {211, 0x00A9}, // copyrightserif
    {212, 0x2122}, // trademarkserif
    {213, 0x220F}, // product
    {214, 0x221A}, // radical
    {215, 0x22C5}, // dotmath
    {216, 0x00AC}, // logicalnot
    {217, 0x2227}, // logicaland
    {218, 0x2228}, // logicalor
    {219, 0x21D4}, // arrowdblboth
    {220, 0x21D0}, // arrowdblleft
    {221, 0x21D1}, // arrowdblup
    {222, 0x21D2}, // arrowdblright
    {223, 0x21D3}, // arrowdbldown
    {224, 0x25CA}, // lozenge
    {225, 0x2329}, // angleleft
    {226, 0x00AE}, // registersans
    {227, 0x00A9}, // copyrightsans
    {228, 0x2122}, // trademarksans
    {229, 0x2211}, // summation
    {230, 0x239B}, // parenlefttp
    {231, 0x239C}, // parenleftex
    {232, 0x239D}, // parenleftbt
    {233, 0x23A1}, // bracketlefttp
    {234, 0x23A2}, // bracketleftex
    {235, 0x23A3}, // bracketleftbt
    {236, 0x23A7}, // bracelefttp
    {237, 0x23A8}, // braceleftmid
    {238, 0x23A9}, // braceleftbt
    {239, 0x23AA}, // braceex
    {241, 0x232A}, // angleright
    {242, 0x222B}, // integral
    {243, 0x2320}, // integraltp
    {244, 0x23AE}, // integralex
    {245, 0x2321}, // integralbt
    {246, 0x239E}, // parenrighttp
    {247, 0x239F}, // parenrightex
    {248, 0x23A0}, // parenrightbt
    {249, 0x23A4}, // bracketrighttp
    {250, 0x23A5}, // bracketrightex
    {251, 0x23A6}, // bracketrightbt
    {252, 0x23AB}, // bracerighttp
    {253, 0x23AC}, // bracerightmid
    {254, 0x23AD}, // bracerightbt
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
  // The codes that name no glyph above 32 show a bullet; writers use 127 for one.
  for (unsigned code : {127u, 129u, 141u, 143u, 144u, 157u})
    table.slots.at(code) = utf8_of(0x2022);
  return table;
}

EncodingTable build_symbol() {
  EncodingTable table;
  fill(table, kSymbolCodes);
  return table;
}

// ZapfDingbats: the Dingbats block of Unicode follows its codes, 33..126 from
// U+2701 and 161..254 from U+2761, except where a character had a code point
// already (a telephone, pointing hands, a star, geometric shapes, card suits,
// circled digits one to ten, three arrows); 128..141 are the ornamental
// brackets U+2768..U+2775. 127, 142..160, 240 and 255 name no glyph.
EncodingTable build_zapf_dingbats() {
  constexpr CodeChar kMoved[] = {
      {0x25, 0x260E}, {0x2A, 0x261B}, {0x2B, 0x261E}, {0x48, 0x2605}, {0x6C, 0x25CF},
      {0x6E, 0x25A0}, {0x73, 0x25B2}, {0x74, 0x25BC}, {0x75, 0x25C6}, {0x77, 0x25D7},
      {0xA8, 0x2663}, {0xA9, 0x2666}, {0xAA, 0x2665}, {0xAB, 0x2660}, {0xD5, 0x2192},
      {0xD6, 0x2194}, {0xD7, 0x2195},
  };
  EncodingTable table;
  table.slots.at(32) = " ";
  for (char32_t code = 0x21; code <= 0x7E; ++code)
    table.slots.at(code) = utf8_of(0x26E0 + code);
  for (char32_t code = 0x80; code <= 0x8D; ++code)
    table.slots.at(code) = utf8_of(0x2768 + (code - 0x80));
  for (char32_t code = 0xA1; code <= 0xFE; ++code) {
    if (code != 0xF0) table.slots.at(code) = utf8_of(0x26C0 + code);
  }
  for (char32_t code = 0xAC; code <= 0xB5; ++code)
    table.slots.at(code) = utf8_of(0x2460 + (code - 0xAC));
  fill(table, kMoved);
  return table;
}

// A BaseFont name without its subset prefix (six capitals and "+") and without
// a style suffix after a comma.
std::string_view bare_font_name(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    name.remove_prefix(7);
  }
  return name.substr(0, name.find(','));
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

const EncodingTable& symbol_encoding() {
  static const EncodingTable table = build_symbol();
  return table;
}

const EncodingTable& zapf_dingbats_encoding() {
  static const EncodingTable table = build_zapf_dingbats();
  return table;
}

const EncodingTable* standard_symbolic_encoding(std::string_view base_font) {
  const std::string_view name = bare_font_name(base_font);
  if (name == "Symbol" || name == "SymbolMT") return &symbol_encoding();
  if (name == "ZapfDingbats" || name == "ZapfDingbatsITC" || name == "Dingbats") {
    return &zapf_dingbats_encoding();
  }
  return nullptr;
}

const EncodingTable& encoding_table_by_name(std::optional<std::string_view> name) {
  if (name == "WinAnsiEncoding" || name == "PDFDocEncoding") return win_ansi_encoding();
  if (name == "MacRomanEncoding") return mac_roman_encoding();
  return standard_encoding();
}

} // namespace tolvex
