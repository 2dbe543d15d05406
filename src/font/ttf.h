// Names and embedding permission of TrueType and OpenType (sfnt) programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.h"

namespace tolvex {

struct SfntNames {
  std::string family;        // name ID 1, else name ID 4; never empty
  std::string subfamily;     // name ID 2; may be empty
  std::uint16_t fs_type = 0; // OS/2 fsType; 0 without a usable OS/2 table

  friend bool operator==(const SfntNames&, const SfntNames&) = default;
};

// Reads the table directory, the `name` table and the OS/2 fsType of an sfnt
// program (a single font, not a collection). Nothing when the directory or the
// name records do not fit in the program, or when no family name has text. Each
// name is taken from the first record with its name ID on the Windows platform in
// US English, else on the Windows platform, else on the Macintosh platform.
// Never reads beyond the program.
std::optional<SfntNames> read_sfnt_names(ByteView program);

} // namespace tolvex
