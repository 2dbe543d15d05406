// XML text appended straight to a growing UTF-8 buffer, in the form every
// package part shares: the declaration below directly followed by the root
// element, no white space between elements, attributes in double quotes, empty
// elements closed by " />". A writer appends '<' and the element name itself,
// then uses these for attributes, text, end tags and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

inline constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="utf-8"?>)";

// The package-level namespaces every Office package (Word and workbook) uses.
inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kOfficeRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Appends "</name>".
void xml_write_end_tag(std::string& out, std::string_view name);

// Appends ` name="value"` with `"`, `&`, `<` and `>` of the value escaped; the
// apostrophe stays as it is. Returns `out` so that attributes chain.
std::string& xml_write_attribute(std::string& out, std::string_view name, std::string_view value);

// The same with the decimal text of an integer as the value.
std::string& xml_write_integer_attribute(std::string& out, std::string_view name,
                                         std::int64_t value);

// Appends element text with `&`, `<` and `>` escaped; both quotes stay as they are.
std::string& xml_write_escaped_text(std::string& out, std::string_view text);

// Both escapes keep every character XML 1.0 allows as its UTF-8 bytes (never as a
// character reference) and drop those it forbids (controls other than TAB, LF and
// CR, U+FFFE, U+FFFF), so that no text can make a part unreadable; an ill-formed
// UTF-8 sequence becomes U+FFFD. Names are written unchanged.

// Base-10 text of an integer: ASCII digits, no leading zeros or grouping, '-' for
// negative values.
std::string format_integer(std::int64_t value);
// The same for an unsigned integer (object ids, counts).
std::string format_unsigned(std::uint64_t value);

} // namespace tolvex
