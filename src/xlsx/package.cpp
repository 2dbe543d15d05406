/*
 * Builds the parts of a .xlsx package in memory and hands them to write_zip as one list of
 * entries. write_xlsx first settles the sheet names and pairs each with a pointer to its
 * worksheet. The 1-based position in that list then numbers the sheet's part, its relationship id
 * and its drawing, and the functions that refer to a sheet must all count the same way. The
 * worksheet parts have to be written before the styles part, because writing them fills the style
 * registry.
 */
#include "xlsx/package.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>

#include "base/bytes.h"
#include "base/unicode.h"
#include "ooxml/xml.h"
#include "ooxml/zip.h"
#include "xlsx/drawing.h"
#include "xlsx/sheet_xml.h"
#include "xlsx/styles.h"

namespace tolvex {
namespace {

constexpr std::string_view kExtendedPropertiesNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr std::string_view kDocPropsVTypesNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// Excel allows 31 characters in a sheet name. Keeping 28 of them leaves room for a counter of
// three digits.
constexpr std::size_t kMaxSheetNameChars = 31;
constexpr std::size_t kClashPrefixChars = 28;

// The name as an XML reader gets it back from an attribute: ill-formed UTF-8 as
// U+FFFD, TAB, LF and CR as spaces (attribute values are normalised so) and the
// other characters XML 1.0 forbids dropped. Names are tested for clashes in this
// form, so two sheets can never end up with the same name in the file.
std::string xml_readable_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t c = next_code_point(name, pos);
    // These three have to be tested before the range check, which would drop them as characters
    // below 0x20.
    if (c == 0x09 || c == 0x0A || c == 0x0D) {
      out += ' ';
    } else if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) {
      append_utf8(out, c);
    }
  }
  return out;
}

// The first `count` characters of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  // Steps over whole characters, so the cut never splits a UTF-8 sequence. The result is a view
  // into `text` and must not outlive it.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n)
    next_code_point(text, pos);
  return text.substr(0, pos);
}

// A default gives its type to every part with the extension, while an override gives one to a
// single named part and takes precedence.
void write_default(std::string& out, std::string_view extension, std::string_view type) {
  out += "<Default";
  xlsx_write_attribute(out, "Extension", extension);
  xlsx_write_attribute(out, "ContentType", type);
  out += " />";
}

void write_override(std::string& out, std::string_view part, std::string_view type) {
  out += "<Override";
  xlsx_write_attribute(out, "PartName", part);
  xlsx_write_attribute(out, "ContentType", type);
  out += " />";
}

using SheetList = std::vector<std::pair<std::string, const Worksheet*>>;

// Lists the parts that write_xlsx adds, so the two must change together. Workbook, styles,
// properties, worksheets and drawings need overrides, since their extension alone would make them
// plain "application/xml".
std::string content_types_xml(const SheetList& sheets) {
  std::string out(kXlsxDeclaration);
  out += "<Types";
  xlsx_write_attribute(out, "xmlns", kContentTypesNamespace);
  out += '>';
  write_default(out, "rels", "application/vnd.openxmlformats-package.relationships+xml");
  write_default(out, "xml", "application/xml");
  write_override(out, "/xl/workbook.xml",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  write_override(out, "/xl/styles.xml",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
  write_override(out, "/docProps/app.xml",
                 "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  for (std::size_t i = 1; i <= sheets.size(); ++i)
    write_override(out,
                   "/xl/worksheets/sheet" + format_integer(static_cast<std::int64_t>(i)) + ".xml",
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

  // The media parts are named by media_extension, so the defaults follow it too.
  bool png = false;
  bool jpg = false;
  for (const auto& [name, sheet] : sheets) {
    // The conditional selects one of the two flags and sets it, so an extension is declared once
    // however many pictures use it.
    for (const SheetImage& image : sheet->images)
      (media_extension(image) == "png" ? png : jpg) = true;
  }
  if (png) write_default(out, "png", "image/png");
  if (jpg) write_default(out, "jpg", "image/jpeg");
  // A drawing takes the number of its sheet, so the numbers can have gaps: pictures on sheets 1
  // and 3 give drawing1 and drawing3.
  for (std::size_t i = 1; i <= sheets.size(); ++i) {
    if (sheets[i - 1].second->images.empty()) continue;
    write_override(out,
                   "/xl/drawings/drawing" + format_integer(static_cast<std::int64_t>(i)) + ".xml",
                   "application/vnd.openxmlformats-officedocument.drawing+xml");
  }
  xlsx_write_end_tag(out, "Types");
  return out;
}

std::string package_rels_xml() {
  std::string out;
  open_relationships(out);
  write_relationship(out, "rId1", "officeDocument", "xl/workbook.xml");
  write_relationship(out, "rId2", "extended-properties", "docProps/app.xml");
  xlsx_write_end_tag(out, "Relationships");
  return out;
}

std::string app_xml(const SheetList& sheets) {
  // The count goes into the heading pair and into the size of the title list, which must equal the
  // number of names written below.
  const std::string n = format_integer(static_cast<std::int64_t>(sheets.size()));
  std::string out(kXlsxDeclaration);
  out += "<Properties";
  xlsx_write_attribute(out, "xmlns", kExtendedPropertiesNamespace);
  xlsx_write_attribute(out, "xmlns:vt", kDocPropsVTypesNamespace);
  out += '>';
  out +=
      "<Application>Tolvex</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>";
  out += "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>"
         "Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>";
  out += n;
  out += "</vt:i4></vt:variant></vt:vector></HeadingPairs>";
  out += "<TitlesOfParts><vt:vector";
  xlsx_write_attribute(out, "size", n);
  xlsx_write_attribute(out, "baseType", "lpstr");
  out += '>';
  for (const auto& [name, sheet] : sheets) {
    out += "<vt:lpstr>";
    xlsx_write_escaped_text(out, name);
    out += "</vt:lpstr>";
  }
  out += "</vt:vector></TitlesOfParts>";
  out += "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
         "<HyperlinksChanged>false</HyperlinksChanged><AppVersion>16.0300</AppVersion>";
  xlsx_write_end_tag(out, "Properties");
  return out;
}

// Sheet i refers to "rId{i}", which workbook_rels_xml has to give to the worksheet part of the
// same number. The names come from xlsx_sheet_names, already unique and short enough.
std::string workbook_xml(const SheetList& sheets) {
  std::string out(kXlsxDeclaration);
  out += "<workbook";
  xlsx_write_attribute(out, "xmlns", kSpreadsheetMainNamespace);
  xlsx_write_attribute(out, "xmlns:r", kOfficeRelationshipsNamespace);
  out += "><sheets>";
  for (std::size_t i = 1; i <= sheets.size(); ++i) {
    const std::string number = format_integer(static_cast<std::int64_t>(i));
    out += "<sheet";
    xlsx_write_attribute(out, "name", sheets[i - 1].first);
    xlsx_write_attribute(out, "sheetId", number);
    xlsx_write_attribute(out, "r:id", "rId" + number);
    out += " />";
  }
  out += "</sheets>";
  xlsx_write_end_tag(out, "workbook");
  return out;
}

std::string workbook_rels_xml(const SheetList& sheets) {
  std::string out;
  open_relationships(out);
  for (std::size_t i = 1; i <= sheets.size(); ++i) {
    const std::string number = format_integer(static_cast<std::int64_t>(i));
    write_relationship(out, "rId" + number, "worksheet", "worksheets/sheet" + number + ".xml");
  }
  // Styles take the first id after the sheets: with three sheets these hold rId1 to rId3 and the
  // styles get rId4.
  write_relationship(out, "rId" + format_integer(static_cast<std::int64_t>(sheets.size()) + 1),
                     "styles", "styles.xml");
  xlsx_write_end_tag(out, "Relationships");
  return out;
}

void add_entry(std::vector<ZipEntry>& entries, std::string name, std::string_view text) {
  entries.push_back({std::move(name), to_bytes(text)});
}

} // namespace

// Working byte by byte is enough, since the replaced characters are ASCII and their bytes never
// occur inside a longer UTF-8 sequence.
std::string replace_invalid_sheet_name_chars(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
    case '*':
    case '/':
    case ':':
    case '?':
    case '[':
    case '\\':
    case ']': c = '_'; break;
    default: break;
    }
  }
  return out;
}

// Sheets are named in order, so the first one with a given name keeps it and later ones get a
// counter.
std::vector<std::string> xlsx_sheet_names(std::span<const Worksheet> sheets) {
  std::vector<std::string> names;
  names.reserve(sheets.size());
  std::unordered_set<std::string> taken; // lower-case forms; only looked up, never walked
  // The counter each base reached last time: the names it skipped are taken for
  // good, so a later sheet with the same base starts there instead of at 2 and
  // many equal names cost no more than a few tests each.
  std::map<std::string, std::uint64_t, std::less<>> next_counter;

  for (std::size_t index = 0; index < sheets.size(); ++index) {
    // Cleaning comes before trimming because a dropped character can leave white space at the edge
    // or nothing at all. The cut comes last, so that leading white space does not use up any of
    // the 31 characters.
    const std::string cleaned =
        xml_readable_name(replace_invalid_sheet_name_chars(sheets[index].name));
    std::string base(trim_white_space(cleaned));
    // The number is the sheet's position, so a blank third sheet becomes "Sheet3". That name goes
    // through the clash test too, as another sheet may already have it.
    if (base.empty()) base = "Sheet" + format_integer(static_cast<std::int64_t>(index) + 1);
    base = std::string(first_chars(base, kMaxSheetNameChars));

    std::string candidate = base;
    // Excel treats names that differ only in case as equal, so "Data" and "DATA" must clash here.
    std::string lowered = to_lower_full(candidate);
    if (taken.contains(lowered)) {
      // An existing counter is kept, since try_emplace stores 2 only for a new base. The key keeps
      // its case, so "Data" and "DATA" count separately; the loop still passes over names already
      // taken.
      auto memo = next_counter.try_emplace(base, 2).first;
      std::uint64_t counter = memo->second;
      for (;; ++counter) {
        const std::string digits = format_integer(static_cast<std::int64_t>(counter));
        // Counter 2 keeps 28 characters and gives at most 29. Counter 1000 keeps only 27, and its
        // four digits bring the name to 31.
        const std::size_t keep = std::min(kClashPrefixChars, kMaxSheetNameChars - digits.size());
        candidate = std::string(first_chars(base, keep)) + digits;
        lowered = to_lower_full(candidate);
        // A numbered name may itself be taken. Sheets named "Data", "Data2" and "Data" end as
        // "Data", "Data2" and "Data3".
        if (!taken.contains(lowered)) break;
      }
      memo->second = counter + 1;
    }
    taken.insert(std::move(lowered));
    names.push_back(std::move(candidate));
  }
  return names;
}

std::expected<void, std::error_code> write_xlsx(const std::string& path, const Workbook& workbook) {
  // `sheets` may hold the address of this sheet, so it is declared first and lives until the
  // package is written.
  const Worksheet empty_sheet;
  SheetList sheets;
  if (workbook.sheets.empty()) {
    sheets.emplace_back("Sheet1", &empty_sheet);
  } else {
    std::vector<std::string> names = xlsx_sheet_names(workbook.sheets);
    sheets.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
      sheets.emplace_back(std::move(names[i]), &workbook.sheets[i]);
  }

  StyleRegistry styles;
  std::vector<std::string> worksheet_parts = write_worksheet_parts(sheets, styles);

  std::vector<ZipEntry> entries;
  add_entry(entries, "[Content_Types].xml", content_types_xml(sheets));
  add_entry(entries, "_rels/.rels", package_rels_xml());
  add_entry(entries, "docProps/app.xml", app_xml(sheets));
  add_entry(entries, "xl/workbook.xml", workbook_xml(sheets));
  add_entry(entries, "xl/_rels/workbook.xml.rels", workbook_rels_xml(sheets));
  add_entry(entries, "xl/styles.xml", write_xlsx_styles_xml(styles));
  for (std::size_t i = 0; i < worksheet_parts.size(); ++i) {
    add_entry(entries,
              "xl/worksheets/sheet" + format_integer(static_cast<std::int64_t>(i) + 1) + ".xml",
              worksheet_parts[i]);
    std::string().swap(worksheet_parts[i]); // the copy in the entry is the one kept
  }
  // One counter runs through all the sheets: two pictures on the first sheet and one on the next
  // are numbered 1, 2 and 3.
  std::uint64_t next_media = 1;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // content_types_xml and write_worksheet_parts use the same test for pictures. All three must
    // agree, or a worksheet or content type would name a drawing that is not in the package.
    if (sheets[i].second->images.empty()) continue;
    write_sheet_drawing_parts(static_cast<std::uint32_t>(i + 1), *sheets[i].second, next_media,
                              entries);
  }
  return write_zip(path, entries);
}

} // namespace tolvex
