// CFF font programs (the FontFile3 data of composite fonts): the INDEX and DICT
// structures, CharStrings, subroutines, Font DICTs, FDSelect and charset, and the
// glyph outlines that their Type 2 charstrings draw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"

namespace tolvex {

// An INDEX of a CFF program: a counted list of byte strings. Entries are read on
// demand from the offset array, so an INDEX costs the same memory however many
// entries it declares or how often they overlap. The viewed bytes must outlive it.
class CffIndex {
public:
  CffIndex() = default;
  // `offsets` is where the offset array starts; `base` is the position that an
  // offset of 1 points just past (the byte before the data area).
  CffIndex(ByteView data, std::uint32_t count, std::uint8_t offset_size, std::size_t offsets,
           std::size_t base)
      : data_(data), count_(count), offset_size_(offset_size), offsets_(offsets), base_(base) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Entry j; an entry whose offsets are out of order or point outside the data is
  // empty. Throws std::out_of_range for j >= size().
  ByteView at(std::size_t j) const;
  // Offset k of the offset array, 0 <= k <= size(), as stored. Throws
  // std::out_of_range beyond that.
  std::uint64_t offset(std::size_t k) const;

private:
  ByteView data_;
  std::uint32_t count_ = 0;
  std::uint8_t offset_size_ = 0;
  std::size_t offsets_ = 0;
  std::size_t base_ = 0;
};

// A parsed DICT: operator number → its operands. One-byte operators keep their
// value; an escaped operator (12 x) is 1200 + x.
struct CffDict {
  std::map<std::uint32_t, std::vector<double>> entries;

  // The first operand of `op`, when the operator is present with at least one.
  std::optional<double> number(std::uint32_t op) const;
  // The operands of FontMatrix (12 7), when present.
  const std::vector<double>* font_matrix() const;
};

// A parsed CFF program. Read-only after parsing; copies share the program bytes
// that the indexes view.
struct CffFont {
  std::shared_ptr<const Bytes> program;
  // One charstring per glyph index (GID).
  CffIndex charstrings;
  CffIndex global_subrs;
  // One slot per Font DICT of a CID-keyed program (at least one), or exactly one
  // for a program without ROS: the Subrs of that Private DICT, when readable.
  std::vector<std::optional<CffIndex>> local_subrs;
  // The Font DICT of each glyph; 0 unless FDSelect assigns another.
  std::vector<std::uint32_t> fd_select;
  // SID or CID → GID.
  std::unordered_map<std::uint32_t, std::uint32_t> charset;
  // The String INDEX: the names of the string IDs from 391 on.
  CffIndex strings;
  // The Top DICT's Encoding operand: 0 (also when absent) the standard
  // encoding, 1 the expert encoding, anything else the offset of the program's
  // own encoding.
  std::uint64_t encoding = 0;
  // The Top DICT has ROS: glyphs are selected by CID, and there is no encoding.
  bool cid_keyed = false;
  // The first FontMatrix element when positive, else 0.001: the factor from
  // charstring units to text space.
  double font_matrix_scale = 0.001;

  // Appends the outline of the glyph that `code` (a CID, or an SID for a program
  // without ROS) maps to through the charset, in charstring units, to `out`. False
  // when the code has no glyph (and `out` is untouched); otherwise whether `out`
  // holds any subpath afterwards.
  bool glyph_outline(std::uint32_t code, std::vector<Subpath>& out) const;
};

// Parses a CFF program; nothing when it has no usable header, Top DICT or
// CharStrings.
std::optional<CffFont> parse_cff(Bytes data);

// The glyph name of each one-byte code that the program's own encoding gives
// (an empty name for a code it leaves out), supplements included. Nothing for a
// CID-keyed program, for the predefined standard and expert encodings, and for
// an encoding that names no glyph but .notdef.
std::optional<std::array<std::string, 256>> cff_builtin_encoding(const CffFont& font);

// The name of a string ID: one of the 391 standard strings, or an entry of the
// String INDEX; empty when the ID names neither.
std::string_view cff_string(const CffFont& font, std::uint32_t sid);

// Reads the INDEX at `position` and moves `position` past it. Fewer than two bytes
// left give an empty INDEX; an offset array that runs past the data is a failure.
std::optional<CffIndex> read_index(ByteView data, std::size_t& position);

CffDict parse_dict(ByteView data);

// The local subroutines reached from the Private entry (18) of `dict`.
std::optional<CffIndex> parse_private_dict(ByteView data, const CffDict& dict);

// Fills `fd_select` (one entry per glyph) from the FDSelect at `offset`.
void parse_fd_select(ByteView data, std::uint64_t offset, std::vector<std::uint32_t>& fd_select);

// Fills `font.charset` from the charset at `offset`, for as many glyphs as the
// font has charstrings.
void parse_charset(CffFont& font, ByteView data, std::uint64_t offset);

} // namespace tolvex
