// The caps of the OCR import: how deep its JSON may nest where records are read
// and how much memory the records of one text may take.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex {

// Containers the typed reading of the records descends into at most; deeper
// ones fail with "recursion limit exceeded" (skipped values nest at any depth).
inline constexpr int kMaxJsonDepth = 127;

// The records of one text may take at most this much memory in list elements
// (strings aside, which the text itself pays for): a real document stays far
// below it, while a text of tiny array-form records would otherwise cost a
// hundred times its size. Past it the reading fails with "OCR data too large".
inline constexpr std::size_t kMaxOcrRecordBytes = std::size_t{1} << 30;

// The largest OCR JSON file a host reads from disk to pass on (the command-line
// host does); a larger one, a device or a FIFO is refused before it is read.
inline constexpr std::uint64_t kMaxOcrFileSize = std::uint64_t{1} << 30;

} // namespace tolvex
