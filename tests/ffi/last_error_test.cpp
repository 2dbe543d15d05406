// The last-error slot, linked in directly: no export can yet produce a failure
// text holding a NUL byte, so the replacement is pinned down here.
#include "ffi/last_error.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex {
namespace {

using namespace std::string_literals;

TEST(LastError, NulBytesBecomeSpacesAndTheNextFailureReplacesTheText) {
  record_error("Unexpected token 'a\0b' at offset 3."s);
  EXPECT_EQ(std::string(last_error_text()), "Unexpected token 'a b' at offset 3.");
  record_error("\0\0"s);
  EXPECT_EQ(std::string(last_error_text()), "  ");
  record_error("io error: x");
  EXPECT_EQ(std::string(last_error_text()), "io error: x");
}

} // namespace
} // namespace tolvex
