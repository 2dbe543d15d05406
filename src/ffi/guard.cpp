/*
 * Turns failures caught at the export boundary into lines on standard error and a last-error text,
 * and copies successful texts into memory the host can free. For exhausted memory run_guarded
 * calls record_out_of_memory alone; for other exceptions it calls report_fault and then
 * record_panic.
 */
#include "ffi/guard.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvex {

namespace {

std::string thread_name() {
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') {
    return "<unnamed>";
  }
  return name;
}

} // namespace

void report_fault(std::string_view export_name, const char* what) {
  const std::string name = thread_name();
  std::fprintf(stderr, "tolvex: thread '%s' faulted in %.*s: %s\n", name.c_str(),
               static_cast<int>(export_name.size()), export_name.data(), what);
  std::fputs("tolvex: the call returns its fault result; please report this with the input file\n",
             stderr);
}

void record_out_of_memory(std::string_view export_name) {
  std::fprintf(stderr, "tolvex: out of memory in %.*s\n", static_cast<int>(export_name.size()),
               export_name.data());
  // This runs inside a catch handler of run_guarded, so an exception escaping here would leave the
  // export.
  try {
    record_error("out of memory");
  } catch (const std::bad_alloc&) {
    // Even the message found no memory: the previous last error stays.
  }
}

void record_panic(std::string_view export_name) {
  std::string text = "panic in ";
  text += export_name;
  record_error(std::move(text));
}

char* to_host_text(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // run_guarded makes this copy inside its try block, so a failed allocation still ends as NULL.
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

} // namespace tolvex
