// Cancellation tokens behind the host's handles, and the progress adapter that
// turns the converters' reports into calls of the host's callback.
#pragma once

#include <cstddef>

#include "convert/context.h"
#include "tolvex.h"

// The handle a host holds: a library-owned cell with one reference to the token.
struct tolvex_cancel_token {
  tolvex::CancelToken* token = nullptr;
};

namespace tolvex {

// The sink of the extended exports: the host's callback (may be NULL) and its
// user pointer, exactly as passed to the export. Lives for that call only.
class HostProgressSink final : public ProgressSink {
public:
  HostProgressSink(tolvex_progress_fn host_callback, void* host_user)
      : callback(host_callback), user(host_user) {}

  void progress(std::size_t done, std::size_t total) override;

  tolvex_progress_fn callback;
  void* user;
};

// Calls the host's function with done and total cut to their low 32 bits and
// the user pointer; nothing when the function pointer is NULL.
void invoke_progress_callback(const HostProgressSink& sink, std::size_t done, std::size_t total);

// The token behind a handle; null for a NULL handle.
const CancelToken* cancel_token_of(const tolvex_cancel_token* handle);

// The context of an extended export: its sink and the token of its handle.
ConvertContext host_context(HostProgressSink& sink, const tolvex_cancel_token* handle);

} // namespace tolvex
