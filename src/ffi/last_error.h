// The calling thread's last-error text.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

// Stores a failure text as the calling thread's last error: every NUL byte
// becomes a space first.
void record_error(std::string text);
// The calling thread's last-error text ("" until a call on this thread fails).
const char* last_error_text();

} // namespace tolvex
