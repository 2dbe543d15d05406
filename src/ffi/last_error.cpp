#include "ffi/last_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tolvex.h"

namespace tolvex {

namespace {

// One slot per thread, created on first use and released when the thread ends.
// The slot lives in static TLS (initial-exec) rather than in dynamically
// allocated TLS blocks, which some leak checkers mishandle in libraries that
// hosts load with dlopen.
std::string& slot() {
  [[gnu::tls_model("initial-exec")]] thread_local std::string text;
  return text;
}

void set_last_error(std::string text) {
  if (text.find('\0') != std::string::npos) text.clear();
  slot() = std::move(text);
}

} // namespace

void record_error(std::string text) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  set_last_error(std::move(text));
}

const char* last_error_text() { return slot().c_str(); }

} // namespace tolvex

extern "C" {

const char* tolvex_last_error(void) { return tolvex::last_error_text(); }

void tolvex_string_free(char* text) { std::free(text); }
}
