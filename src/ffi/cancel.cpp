// tolvex_cancel_new, tolvex_cancel_set, tolvex_cancel_free and the progress
// adapter. The token exports have no fault guard: they cannot fail on valid
// handles. A new token is never NULL, so exhausting memory while making one ends
// the process after a one-line report, and no exception ever reaches the host.
#include "ffi/cancel.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace tolvex {

namespace {

[[noreturn]] void out_of_memory_for_token() {
  std::fputs("tolvex: out of memory in tolvex_cancel_new\n", stderr);
  std::abort();
}

void release(CancelToken* token) {
  if (token->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete token;
}

} // namespace

void HostProgressSink::progress(std::size_t done, std::size_t total) {
  invoke_progress_callback(*this, done, total);
}

void invoke_progress_callback(const HostProgressSink& sink, std::size_t done, std::size_t total) {
  if (sink.callback == nullptr) return;
  sink.callback(static_cast<std::uint32_t>(done), static_cast<std::uint32_t>(total), sink.user);
}

const CancelToken* cancel_token_of(const tolvex_cancel_token* handle) {
  return handle == nullptr ? nullptr : handle->token;
}

ConvertContext host_context(HostProgressSink& sink, const tolvex_cancel_token* handle) {
  return ConvertContext{.progress = &sink, .cancel = cancel_token_of(handle)};
}

} // namespace tolvex

extern "C" {

tolvex_cancel_token* tolvex_cancel_new(void) {
  auto* token = new (std::nothrow) tolvex::CancelToken();
  if (token == nullptr) tolvex::out_of_memory_for_token();
  auto* handle = new (std::nothrow) tolvex_cancel_token{.token = token};
  if (handle == nullptr) tolvex::out_of_memory_for_token();
  return handle;
}

void tolvex_cancel_set(tolvex_cancel_token* token) {
  if (token == nullptr) return;
  token->token->cancelled.store(true, std::memory_order_seq_cst);
}

void tolvex_cancel_free(tolvex_cancel_token* token) {
  if (token == nullptr) return;
  tolvex::release(token->token);
  delete token;
}
}
