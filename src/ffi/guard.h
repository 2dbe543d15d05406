// The fault guard around every export that does real work, and the two shapes of
// its result: a status code or a JSON text handed to the host.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <new>
#include <string>
#include <string_view>

#include "ffi/last_error.h"

namespace tolvex {

// What an export body produces: its value, or a failure text for the last error.
template <class T> using ExportResult = std::expected<T, std::string>;

// Writes the short report of a caught fault to standard error.
void report_fault(std::string_view export_name, const char* what);
// Reports exhausted memory on standard error and records "out of memory" as the
// calling thread's last error; the call then returns its fault result, and the
// host goes on (whatever the call held has been released by then).
void record_out_of_memory(std::string_view export_name);
// Records "panic in <export_name>" as the calling thread's last error.
void record_panic(std::string_view export_name);
// A copy of the text in a fresh malloc allocation, released by tolvex_string_free.
char* to_host_text(const std::string& text);

// Runs `body`, which returns an ExportResult<T>, and gives `on_success(value)`;
// a failure text is recorded and gives `failed`, a fault gives `faulted`.
template <class T, class Body, class OnSuccess, class R>
R run_guarded(std::string_view export_name, Body&& body, OnSuccess&& on_success, R failed,
              R faulted) {
  try {
    ExportResult<T> outcome = body();
    if (!outcome) {
      record_error(std::move(outcome.error()));
      return failed;
    }
    return on_success(std::move(*outcome));
  } catch (const std::bad_alloc&) {
    record_out_of_memory(export_name);
    return faulted;
  } catch (const std::exception& fault) {
    report_fault(export_name, fault.what());
  } catch (...) {
    report_fault(export_name, "unknown fault");
  }
  record_panic(export_name);
  return faulted;
}

// Status exports: the body's value (0 or a count) on success, -2 on failure, -3
// on a fault.
template <class Body> std::int32_t guarded_status(std::string_view export_name, Body&& body) {
  return run_guarded<std::int32_t>(
      export_name, body, [](std::int32_t value) { return value; }, std::int32_t{-2},
      std::int32_t{-3});
}

// Text exports: a fresh host text on success, NULL on failure or fault.
template <class Body> char* guarded_text(std::string_view export_name, Body&& body) {
  return run_guarded<std::string>(
      export_name, body, [](const std::string& text) { return to_host_text(text); },
      static_cast<char*>(nullptr), static_cast<char*>(nullptr));
}

} // namespace tolvex
