/*
 * Turns PDF font names into Word family names and picks the font programs that travel with the
 * document. A name loses its subset prefix and is lower-cased, then both spellings run through
 * ordered keyword rules where the first match wins; the text shown decides which rule set applies.
 * choose_embedded_fonts works in passes over the whole document: it gathers distinct programs,
 * elects one per family and style, applies the size limits, and finally maps base-font names to
 * the winners. The lookup functions consult that map by the raw PDF name before trying any
 * keyword, so it has to be built before runs are named.
 */
#include "word/fonts.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "base/cow.h"
#include "base/siphash.h"
#include "base/unicode.h"
#include "layout/bidi.h"

namespace tolvex {

namespace {

using Words = std::initializer_list<std::string_view>;

// Stops at the first character that passes the test; empty text gives false. The loop relies on
// next_code_point to move `pos` forward.
template <class Test> bool any_code_point(std::string_view text, Test test) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (test(next_code_point(text, pos))) return true;
  }
  return false;
}

bool in_range(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Reaches further than the Hangul part of is_cjk: conjoining jamo such as U+1100 count here but
// not there, so Korean text has to be tested with this function.
bool is_hangul(char32_t c) {
  return in_range(c, 0x1100, 0x11FF) || in_range(c, 0x3130, 0x318F) ||
         in_range(c, 0xA960, 0xA97F) || in_range(c, 0xAC00, 0xD7AF);
}

// All three ranges also lie inside is_cjk, so a caller that wants to tell Japanese from Chinese
// must ask for kana first.
bool is_kana(char32_t c) {
  return in_range(c, 0x3040, 0x30FF) || in_range(c, 0x31F0, 0x31FF) || in_range(c, 0xFF66, 0xFF9F);
}

// Punctuation and full-width forms count too: a lone ideographic full stop (U+3002) or a
// full-width Latin A (U+FF21) is enough to make contains_cjk true.
bool is_cjk(char32_t c) {
  return in_range(c, 0x2E80, 0x2EFF) || in_range(c, 0x3000, 0x31FF) ||
         in_range(c, 0x3400, 0x4DBF) || in_range(c, 0x4E00, 0x9FFF) ||
         in_range(c, 0xAC00, 0xD7AF) || in_range(c, 0xF900, 0xFAFF) ||
         in_range(c, 0xFF00, 0xFFEF) || in_range(c, 0x20000, 0x2FA1F);
}

// One row of a keyword table: the family when the lower-cased name holds one of
// `lower` or the name as it stands holds one of `exact`.
struct FamilyRule {
  // The lists refer to arrays that live only as long as the call expression spelling them out, so
  // a rule must not be stored beyond that call.
  Words lower;
  Words exact;
  std::string_view family;
};

// Rows are tried from top to bottom, so a specific keyword has to stand above a general one that
// it contains. No match gives nullopt, which lets each script supply its own default family.
std::optional<std::string> first_matching(std::initializer_list<FamilyRule> rules,
                                          std::string_view name, std::string_view lowered) {
  for (const FamilyRule& rule : rules) {
    if (contains_any(lowered, rule.lower) || contains_any(name, rule.exact)) {
      return std::string(rule.family);
    }
  }
  return std::nullopt;
}

// Used when only the East Asian flag is known, not the text. The table is coarser than the one in
// chinese_family: "NotoSerifCJK" becomes 等线 here through "noto", while there "serif" matches first
// and gives 宋体.
std::string east_asian_family(std::string_view n, std::string_view l) {
  return first_matching({{{"simsun"}, {"宋体"}, "宋体"},
                         {{"simhei"}, {"黑体"}, "黑体"},
                         {{"kaiti"}, {"楷体"}, "楷体"},
                         {{"fangsong"}, {"仿宋"}, "仿宋"},
                         {{"yahei"}, {"雅黑"}, "微软雅黑"},
                         {{"noto", "source han"}, {}, "等线"}},
                        n, l)
      .value_or("宋体");
}

// The family part of a font name that no keyword rule knows: a last part
// after '-' or ',' made only of style words (Bold, Italic, Oblique, Regular,
// ..., with an optional "MT") names a face of the family, not the family, and
// is dropped, so that "LiberationSerif-Bold" is set in the family
// "LiberationSerif". The run's bold and italic flags carry the style.
std::string family_without_style(std::string n) {
  // Only the part after the last separator is examined. A separator at position 0 is left alone,
  // since cutting there would leave an empty family.
  const std::size_t cut = n.find_last_of("-,");
  if (cut == std::string::npos || cut == 0) return n;
  std::string rest = to_lower_full(std::string_view(n).substr(cut + 1));
  // "BoldMT" is reduced to "bold" here. A last part that is just "MT" becomes empty, and the name
  // is then returned whole.
  if (rest.ends_with("mt")) rest.resize(rest.size() - 2);
  // The loop below takes the first word that fits and never backtracks. No word here begins
  // another; one added later that does must stand after the longer one.
  static constexpr std::string_view kStyleWords[] = {
      "regular", "normal", "book",  "medium", "semibold", "demibold", "bold",     "extrabold",
      "black",   "heavy",  "light", "thin",   "italic",   "oblique",  "condensed"};
  if (rest.empty()) return n;
  std::string_view left = rest;
  // Eats style words from the front until nothing is left: "bolditalic" loses "bold", then
  // "italic", and the suffix is dropped. Any remainder that no word begins, as in "boldx", keeps
  // the full name.
  while (!left.empty()) {
    bool matched = false;
    for (std::string_view word : kStyleWords) {
      if (left.starts_with(word)) {
        left.remove_prefix(word.size());
        matched = true;
        break;
      }
    }
    if (!matched) return n;
  }
  n.resize(cut);
  return n;
}

// Expects `l` to be the lower-cased copy of `n`. Earlier tests win, so a name holding both "arial"
// and "mono" becomes Arial. Unknown names survive in their own spelling without the style suffix,
// and a name with no letter at all falls back to Arial.
std::string western_family(std::string n, std::string_view l) {
  if (contains_any(l, {"helvetica", "arial"})) return "Arial";
  if (contains_any(l, {"times", "roman"})) return "Times New Roman";
  if (contains_any(l, {"courier", "mono"})) return "Courier New";
  if (contains_any(l, {"symbol"})) return "Segoe UI Symbol";
  if (contains_any(l, {"wingdings"})) {
    // The digit may stand anywhere in the name, and 2 is looked for before 3.
    if (l.find('2') != l.npos) return "Wingdings 2";
    if (l.find('3') != l.npos) return "Wingdings 3";
    return "Wingdings";
  }
  if (contains_any(l, {"zapf", "dingbat"})) return "Wingdings";
  if (contains_any(l, {"calibri"})) return "Calibri";
  if (contains_any(l, {"cambria"})) return "Cambria";
  if (contains_any(l, {"georgia"})) return "Georgia";
  if (contains_any(l, {"verdana"})) return "Verdana";
  if (contains_any(l, {"tahoma"})) return "Tahoma";
  if (has_letter(n)) return family_without_style(std::move(n));
  return "Arial";
}

std::string korean_family(std::string_view n, std::string_view l) {
  return first_matching({{{"batang"}, {"바탕"}, "Batang"},
                         {{"gulim"}, {"굴림"}, "Gulim"},
                         {{"dotum"}, {"돋움"}, "Dotum"}},
                        n, l)
      .value_or("Malgun Gothic");
}

// The "yu gothic" row must stay above the general "gothic" row, which would otherwise claim it.
// "simhei" is listed with the gothic faces, so Japanese text set in SimHei gets MS Gothic rather
// than a Chinese family.
std::string japanese_family(std::string_view n, std::string_view l) {
  return first_matching({{{"yu gothic"}, {"游ゴシック"}, "Yu Gothic"},
                         {{"meiryo"}, {"メイリオ"}, "Meiryo"},
                         {{"hiragino"}, {}, "Hiragino Sans"},
                         {{"mincho"}, {"明朝"}, "MS Mincho"},
                         {{"gothic", "simhei"}, {"ゴシック"}, "MS Gothic"}},
                        n, l)
      .value_or("MS Mincho");
}

// Names of Chinese families: a font named so takes the Chinese rules whatever
// its text.
const Words kChineseFamilyWords = {
    "hanzipen",  "kaiti",   "dfkai",    "fangsong", "simsun",   "stsong",  "songti", "song",
    "simhei",    "stheiti", "heiti",    "yahei",    "pingfang", "mingliu", "mingli", "jhenghei",
    "lisu",      "youyuan", "dengxian", "fzkai",    "fzfs",     "fzhei",   "fzsong", "fzss",
    "hannotate", "wawati",  "xingkai",  "libian",   "yuanti",   "baoli",   "noto",   "source han"};

// Row order matters: "fangsong" contains "song" and must be caught before the 宋体 row, and "source
// han sans" has to precede the plain "source han" row, which leads to 等线 instead of 黑体.
std::string chinese_family(std::string_view n, std::string_view l) {
  return first_matching(
             {{{"fangsong", "fzfs"}, {"仿宋"}, "仿宋"},
              {{"simsun", "stsong", "songti", "fzsong", "song", "serif"}, {"宋体", "中宋"}, "宋体"},
              {{"simhei", "stheiti", "heiti", "fzhei", "source han sans"}, {"黑体"}, "黑体"},
              {{"kaiti", "dfkai", "fzkai", "hannotate", "wawati", "xingkai"},
               {"楷体", "楷"},
               "楷体"},
              {{"yahei", "pingfang"}, {"雅黑"}, "微软雅黑"},
              {{"lisu", "baoli", "libian"}, {"隶书"}, "隶书"},
              {{"youyuan", "yuanti"}, {"幼圆"}, "幼圆"},
              {{"dengxian"}, {"等线"}, "等线"},
              {{"noto", "source han"}, {}, "等线"},
              {{"mingliu", "mingli"}, {}, "MingLiU"},
              {{"jhenghei"}, {"正黑"}, "Microsoft JhengHei"}},
             n, l)
      .value_or("宋体");
}

// Families that office software has everywhere: their programs are never
// embedded.
const Words kCommonFamilies = {
    "arial",          "helvetica", "times",        "timesnewroman", "courier",     "calibri",
    "cambria",        "georgia",   "verdana",      "tahoma",        "segoe",       "symbol",
    "wingdings",      "webdings",  "simsun",       "宋体",          "simhei",      "黑体",
    "microsoftyahei", "微软雅黑",  "dengxian",     "等线",          "kaiti",       "楷体",
    "fangsong",       "仿宋",      "songti",       "heiti",         "notosanscjk", "notoserifcjk",
    "sourcehan",      "pingfang",  "malgungothic", "msmincho"};

// Programs are told apart by a hash of their content and their length; equal
// keys count as the same program.
struct ProgramKey {
  std::uint64_t hash = 0;
  std::uint64_t length = 0;

  friend bool operator==(const ProgramKey&, const ProgramKey&) = default;
};

// Uses just the two fields that equality compares, so equal keys hash alike. The multiplication is
// unsigned and wraps without harm.
struct ProgramKeyHash {
  std::size_t operator()(const ProgramKey& key) const {
    return static_cast<std::size_t>(key.hash ^ (key.length * 0x9E3779B97F4A7C15ULL));
  }
};

// Reads every byte of the program, a cost that choose_embedded_fonts limits by caching the key for
// each payload.
ProgramKey program_key(const Bytes& program) {
  SipHasher hasher(0, 0, 1, 3);
  hasher.update_u64_le(program.size());
  hasher.update(program);
  return {hasher.finish(), program.size()};
}

// One distinct program, with the names of the first font that carried it.
struct Candidate {
  // Kept in the spelling of the PDF; grouping lower-cases a copy, so this spelling is what the
  // document shows.
  std::string family;
  std::string style;
  Cow<Bytes> program; // shared with the page's font, not copied
};

bool document_has_rtl(std::span<const PageLayout> pages) {
  return std::any_of(pages.begin(), pages.end(), [](const PageLayout& page) {
    return std::any_of(page.lines.begin(), page.lines.end(), line_has_rtl);
  });
}

} // namespace

// Walks seven code points: six capitals, then the plus sign. "ABCDEF+Foo" gives "Foo"; "ABCDE+Foo"
// fails at the sixth place, where '+' is no capital, and stays whole, as does "ABCDEF+" with
// nothing behind it. `index` counts characters while `pos` counts bytes, so accented capitals of
// several bytes work too.
std::string normalize_font_name(std::string_view name) {
  if (is_blank(name)) return "Arial";
  std::size_t pos = 0;
  for (int index = 0; index < 7; ++index) {
    if (pos >= name.size()) return std::string(name);
    const char32_t c = next_code_point(name, pos);
    const bool prefix_letter = in_range(c, 'A', 'Z') || (c >= 0xC0 && is_uppercase(c));
    if (index < 6 ? !prefix_letter : c != '+') return std::string(name);
  }
  // At least one character must follow the plus sign.
  if (pos >= name.size()) return std::string(name);
  return std::string(name.substr(pos));
}

bool has_letter(std::string_view text) {
  return any_code_point(text, [](char32_t c) { return is_alphabetic(c); });
}

bool contains_cjk(std::string_view text) { return any_code_point(text, is_cjk); }

// Wider than contains_cjk, because everything above the threshold counts apart from the one
// excluded block: an emoji such as U+1F600 passes here and fails there.
bool has_east_asian_code_point(std::string_view text) {
  return any_code_point(text,
                        [](char32_t c) { return c >= 0x2E80 && !in_range(c, 0xFB00, 0xFB4F); });
}

std::string map_font_family(std::string_view name, bool east_asian) {
  std::string n = normalize_font_name(name);
  // A separate string, made before `n` is moved into western_family below.
  const std::string l = to_lower_full(n);
  if (east_asian) return east_asian_family(n, l);
  return western_family(std::move(n), l);
}

// The order of the tests decides mixed text. Hangul syllables and kana are also CJK characters for
// contains_cjk, so the Chinese test has to come last: 東京の takes the Japanese rules because of its
// one kana, while 東京 alone takes the Chinese ones.
std::string map_font_family_for_script(std::string_view name, std::string_view text) {
  const std::string n = normalize_font_name(name);
  const std::string l = to_lower_full(n);
  if (any_code_point(text, is_hangul)) return korean_family(n, l);
  if (any_code_point(text, is_kana)) return japanese_family(n, l);
  if (contains_cjk(text) || contains_any(l, kChineseFamilyWords)) return chinese_family(n, l);
  // Hands on the raw name, since map_font_family strips the prefix itself; passing `n` would strip
  // a second prefix from a name that carries two.
  return map_font_family(name, false);
}

// Works on substrings, so "SemiBold Italic" gives BoldItalic. An empty or unknown style, "Light"
// for example, gives Regular.
FontStyle font_style_from_name(std::string_view style) {
  const std::string lowered = to_lower_full(style);
  const bool bold = contains_any(lowered, {"bold", "black", "heavy"});
  const bool italic = contains_any(lowered, {"italic", "oblique"});
  if (bold && italic) return FontStyle::BoldItalic;
  if (bold) return FontStyle::Bold;
  if (italic) return FontStyle::Italic;
  return FontStyle::Regular;
}

// Looks up the name with its subset prefix, as the map's keys have it; a normalised name would
// miss prefixed entries.
std::string font_family_for_name(const EmbeddedFamilies& families, std::string_view name,
                                 bool east_asian) {
  if (auto found = families.find(name); found != families.end()) return found->second.family;
  return map_font_family(name, east_asian);
}

std::string font_family_for_text(const EmbeddedFamilies& families, std::string_view name,
                                 std::string_view text) {
  if (auto found = families.find(name); found != families.end()) return found->second.family;
  return map_font_family_for_script(name, text);
}

// The embedded style only adds flags: a run already marked bold stays bold even when its font's
// program is a regular one.
std::pair<bool, bool> font_style_for_run(const TextRun& run, const EmbeddedFamilies& families) {
  auto found = families.find(run.font_name);
  if (found == families.end()) return {run.bold, run.italic};
  return {run.bold || found->second.bold, run.italic || found->second.italic};
}

// Candidates are numbered in the order of discovery, and `styles`, `chosen`, `embedded`, `by_key`
// and `name_index` all speak in those numbers. An empty result is valid: the lookups then fall
// through to the keyword rules.
FontChoice choose_embedded_fonts(std::span<const PageLayout> pages) {
  if (!document_has_rtl(pages)) return {};

  // Distinct programs in the order first met, pages in order and each page's
  // fonts in the order its content selected them.
  std::vector<Candidate> candidates;
  std::map<std::string, std::size_t, std::less<>> name_index;
  std::unordered_map<ProgramKey, std::size_t, ProgramKeyHash> by_key;
  // Pages share the program payloads of one font, so each payload is hashed once.
  std::unordered_map<const Bytes*, ProgramKey> keys_of_payloads;
  for (const PageLayout& page : pages) {
    for (const EmbeddedFont& font : page.fonts) {
      // The first accepted program met under a base-font name stands for that name throughout the
      // document, even if a later page carries a different program under it.
      if (name_index.contains(font.base_font)) continue;
      if (is_blank(font.family)) continue;
      if (lowered_contains_any(font.base_font, kCommonFamilies) ||
          lowered_contains_any(font.family, kCommonFamilies)) {
        continue;
      }
      // The payload's address is the cache key below, which holds because the pages stay alive and
      // unchanged during this call.
      const Bytes& program = font.program.get();
      auto [known, fresh] = keys_of_payloads.try_emplace(&program);
      if (fresh) known->second = program_key(program);
      // candidates.size() is the number the new candidate will get, so this has to run before the
      // push_back. Fonts with different names but equal programs end up with the same number.
      auto [slot, added] = by_key.try_emplace(known->second, candidates.size());
      if (added) candidates.push_back({font.family, font.style, font.program});
      name_index.emplace(font.base_font, slot->second);
    }
  }

  // One program per family (case ignored) and style: the longest, the later on
  // equal lengths.
  std::vector<FontStyle> styles;
  styles.reserve(candidates.size());
  std::map<std::pair<std::string, FontStyle>, std::vector<std::size_t>> groups;
  for (std::size_t number = 0; number < candidates.size(); ++number) {
    styles.push_back(font_style_from_name(candidates[number].style));
    groups[{to_lower_full(candidates[number].family), styles.back()}].push_back(number);
  }
  std::vector<std::size_t> chosen(candidates.size());
  for (const auto& [group, members] : groups) {
    // Members are in ascending order and the comparison accepts equality. With lengths 300, 500
    // and 500 for candidates 0, 2 and 5, `best` moves from 0 to 2 to 5, and all three then point
    // to 5. A winner points to itself, which the next pass uses to recognise it.
    std::size_t best = members.front();
    for (std::size_t member : members) {
      if (candidates[member].program.get().size() >= candidates[best].program.get().size()) {
        best = member;
      }
    }
    for (std::size_t member : members)
      chosen[member] = best;
  }

  FontChoice choice;
  std::vector<bool> embedded(candidates.size(), false);
  // Never exceeds kMaxEmbeddedTotal, so the subtraction in the limit test cannot wrap. With
  // winners of 8, 5 and 4 MiB, the first is taken, the second exceeds the 4 MiB left, and the
  // third fills the total exactly.
  std::size_t total = 0;
  for (std::size_t number = 0; number < candidates.size(); ++number) {
    if (chosen[number] != number) continue;
    const Candidate& candidate = candidates[number];
    const std::size_t size = candidate.program.get().size();
    // A program too large for the limits is passed over; later, smaller ones
    // may still fit.
    if (size > kMaxEmbeddedProgram || size > kMaxEmbeddedTotal - total) continue;
    total += size;
    choice.fonts.push_back({candidate.family, candidate.program.get(), styles[number]});
    embedded[number] = true;
  }

  // Names whose own program lost still get the winner's family. If the winner was passed over for
  // its size, its whole group stays out of the map and keeps the keyword rules.
  for (const auto& [name, number] : name_index) {
    const std::size_t best = chosen[number];
    if (!embedded[best]) continue;
    // The tests below need FontStyle values that carry bold in bit 0 and italic in bit 1;
    // renumbering the enumerators would swap or lose styles.
    const auto style = static_cast<unsigned>(styles[best]);
    choice.families.emplace(
        name, EmbeddedFamily{candidates[best].family, (style & 1U) != 0, (style & 2U) != 0});
  }
  return choice;
}

} // namespace tolvex
