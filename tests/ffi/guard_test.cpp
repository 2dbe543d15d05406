// The fault guard, linked in directly: a body that throws stands for a fault or
// for memory running out deep below an export.
#include "ffi/guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace tolvex {
namespace {

std::string last_error() { return last_error_text(); }

// Running out of memory is an error the call returns, like a fault, with the
// last error "out of memory"; the host goes on.
TEST(FaultGuard, OutOfMemoryIsReturnedNotFatal) {
  EXPECT_EQ(guarded_status("tolvex_convert_text",
                           []() -> ExportResult<std::int32_t> { throw std::bad_alloc(); }),
            -3);
  EXPECT_EQ(last_error(), "out of memory");
  EXPECT_EQ(guarded_text("tolvex_probe_json",
                         []() -> ExportResult<std::string> { throw std::bad_alloc(); }),
            nullptr);
  EXPECT_EQ(last_error(), "out of memory");
  // The next call works as usual.
  EXPECT_EQ(guarded_status("tolvex_page_count", []() -> ExportResult<std::int32_t> { return 7; }),
            7);
}

TEST(FaultGuard, FaultsAndFailures) {
  EXPECT_EQ(
      guarded_status("tolvex_save",
                     []() -> ExportResult<std::int32_t> { throw std::out_of_range("index"); }),
      -3);
  EXPECT_EQ(last_error(), "panic in tolvex_save");
  EXPECT_EQ(guarded_status("tolvex_save",
                           []() -> ExportResult<std::int32_t> {
                             return std::unexpected<std::string>("no input files");
                           }),
            -2);
  EXPECT_EQ(last_error(), "no input files");
}

} // namespace
} // namespace tolvex
