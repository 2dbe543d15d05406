#include "convert/context.h"

namespace tolvex {

Result<void> check_cancelled(const ConvertContext& context) {
  // The flag publishes nothing else, so a relaxed load is enough.
  if (context.cancel != nullptr && context.cancel->cancelled.load(std::memory_order_relaxed)) {
    return fail(Error::cancelled());
  }
  return {};
}

void report_progress(const ConvertContext& context, std::uint64_t done, std::uint64_t total) {
  if (context.progress == nullptr) return;
  context.progress->progress(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
}

} // namespace tolvex
