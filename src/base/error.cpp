/*
 * Turns an Error into text in two forms: display gives a prefix for the kind followed by the raw
 * message, and debug gives the kind's name with the message quoted and escaped.
 */
#include "base/error.h"

namespace tolvex {

namespace {

// Escapes only the quote and the backslash, so a"b comes out as "a\"b"; line breaks pass through
// as they are.
void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string Error::display() const {
  switch (kind_) {
    case ErrorKind::Io: return "io error: " + message_;
    case ErrorKind::Parse: return "parse error: " + message_;
    case ErrorKind::Filter: return "filter error: " + message_;
    case ErrorKind::PasswordRequired: return "password required: " + message_;
    case ErrorKind::Unsupported: return "unsupported: " + message_;
    case ErrorKind::Cancelled: return "cancelled";
  }
  return "cancelled";
}

std::string Error::debug() const {
  const char* name = "Cancelled";
  switch (kind_) {
    case ErrorKind::Io: name = "Io"; break;
    case ErrorKind::Parse: name = "Parse"; break;
    case ErrorKind::Filter: name = "Filter"; break;
    case ErrorKind::PasswordRequired: name = "PasswordRequired"; break;
    case ErrorKind::Unsupported: name = "Unsupported"; break;
    // Returns early because a cancellation carries no message, so no parentheses follow the name.
    case ErrorKind::Cancelled: return "Cancelled";
  }
  std::string out = name;
  out += '(';
  append_quoted(out, message_);
  out += ')';
  return out;
}

}  // namespace tolvex
