// What every conversion receives besides its document and options: where to
// report progress and the host's cancellation token, both optional.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/error.h"

namespace tolvex {

// A host's cancellation flag. The C interface creates it with one reference
// (held by the host's handle), sets it from any thread and frees it when the
// last reference goes; conversions only read it. Once set it stays set.
struct CancelToken {
  std::atomic<std::uint64_t> references{1};
  std::atomic<bool> cancelled{false};
};

// Receives progress reports: after each extracted page, (position of the page
// in the selection, length of the selection).
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void progress(std::size_t done, std::size_t total) = 0;
};

// Neither part is owned; both outlive the conversion that receives them. The
// plain exports and the probes pass a context with neither.
struct ConvertContext {
  ProgressSink* progress = nullptr;
  const CancelToken* cancel = nullptr;
};

// Cancelled when the context carries a token whose flag is set, success
// otherwise (also without a token). Changes nothing.
Result<void> check_cancelled(const ConvertContext& context);

// Hands (done, total) to the context's sink; nothing without one.
void report_progress(const ConvertContext& context, std::uint64_t done, std::uint64_t total);

} // namespace tolvex
