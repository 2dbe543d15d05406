// The library's failure value and the result type every fallible operation returns.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace tolvex {

enum class ErrorKind : std::uint8_t { Io, Parse, Filter, PasswordRequired, Unsupported, Cancelled };

class Error {
 public:
  Error(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  static Error io(std::string message) { return {ErrorKind::Io, std::move(message)}; }
  static Error parse(std::string message) { return {ErrorKind::Parse, std::move(message)}; }
  static Error filter(std::string message) { return {ErrorKind::Filter, std::move(message)}; }
  static Error password_required(std::string message) {
    return {ErrorKind::PasswordRequired, std::move(message)};
  }
  static Error unsupported(std::string message) {
    return {ErrorKind::Unsupported, std::move(message)};
  }
  static Error cancelled() { return {ErrorKind::Cancelled, {}}; }

  ErrorKind kind() const { return kind_; }
  // Empty for Cancelled.
  const std::string& message() const { return message_; }

  // "io error: …", "parse error: …", …, "cancelled".
  std::string display() const;
  // Io("…") and so on; only for reports of internal faults.
  std::string debug() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  ErrorKind kind_;
  std::string message_;
};

template <class T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail(Error::parse("…"));`
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace tolvex
