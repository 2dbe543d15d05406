// The caps and budgets of the PDF core: what one stream, object, parse, load,
// page tree and function may cost, whatever the file says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex {

// ---- Files ----------------------------------------------------------------------

// The largest PDF file that is opened: it is read whole into memory, so a larger
// one (or a sparse file claiming terabytes) is refused before a byte is read.
inline constexpr std::uint64_t kMaxPdfFileSize = std::uint64_t{4} << 30;

// ---- Streams and parsing ------------------------------------------------------

// The most bytes one stream may decode to. A filter whose output would grow past
// it fails as a Filter error ("<filter> failed: output exceeds 268435456 bytes"),
// so a small stream cannot make the process run out of memory.
inline constexpr std::size_t kMaxDecodedStreamSize = std::size_t{256} << 20;

// The most filters one stream may list. Real files chain two or three; a longer
// chain fails to decode like any broken stream ("Filter chain of N filters is
// longer than 16."), since every step may cost up to the decoded size above.
inline constexpr std::size_t kMaxStreamFilters = 16;

// Arrays and dictionaries nested deeper than this fail to parse.
inline constexpr std::size_t kMaxObjectNesting = 256;

// Parses that start at many places of one buffer (the objects of a file, the
// members of an object stream) may together read this many times the buffer's
// size, plus the slack, before each is held to the bytes before the next place a
// parse starts at. An object that never ends (an unclosed string, dictionary or
// stream) reads to the end of the data; without the bound, a file of many such
// objects costs time and memory quadratic in its size.
inline constexpr std::uint64_t kParseReadFactor = 8;
inline constexpr std::uint64_t kParseReadSlack = std::uint64_t{1} << 20;

// ---- Loading objects and pages ------------------------------------------------

// Loads nest through stream lengths, object streams and filter parameters; a
// hostile file can chain them across many objects. Deeper loads give Null.
inline constexpr int kMaxLoadDepth = 32;
// References followed one after another by one lookup; after the last load the
// object reached is taken even when it is still a reference.
inline constexpr int kMaxReferenceLoads = 64;
// The page tree is walked (by recursion) at most this many levels deep; deeper
// nodes are left out.
inline constexpr int kMaxPageTreeDepth = 64;

// ---- Functions ----------------------------------------------------------------

// Stitching functions nest at most this deep (a function that leads back to
// itself ends here), and one function holds at most kMaxFunctionParts functions
// in all.
inline constexpr unsigned kMaxFunctionDepth = 8;
inline constexpr std::size_t kMaxFunctionParts = 256;
// Inputs and outputs of one function.
inline constexpr std::size_t kMaxFunctionInputs = 32;
inline constexpr std::size_t kMaxFunctionOutputs = 32;
// Sampled functions interpolate along at most this many inputs at once; the
// nearest sample is taken along any further ones, which bounds one evaluation at
// 2^8 sample reads per output.
inline constexpr unsigned kMaxInterpolatedInputs = 8;
// Sample positions of a sampled function (the product of its sizes and outputs)
// stay below this, well inside 64 bits.
inline constexpr std::uint64_t kMaxFunctionSamples = std::uint64_t{1} << 40;
// The sample data of a sampled function may decode to this much more than its
// samples need.
inline constexpr std::uint64_t kFunctionSampleSlack = std::uint64_t{64} << 10;
// A calculator program decodes to at most kMaxCalculatorText bytes and holds at
// most kMaxCalculatorProgram operators and numbers, braces nest at most
// kMaxCalculatorNesting deep, and its operand stack holds at most
// kMaxCalculatorStack entries.
inline constexpr std::size_t kMaxCalculatorText = std::size_t{4} << 20;
inline constexpr std::size_t kMaxCalculatorProgram = 65536;
inline constexpr unsigned kMaxCalculatorNesting = 64;
inline constexpr std::size_t kMaxCalculatorStack = 100;

} // namespace tolvex
