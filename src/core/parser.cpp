#include "core/parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/numeric.h"

namespace tolvex {

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::string_view kEndStream = "endstream";

std::string decimal(std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

Error parse_error_at(std::string_view before, std::uint64_t offset) {
  std::string message(before);
  message += decimal(offset);
  message += '.';
  return Error::parse(std::move(message));
}

Error unexpected_token(const Token& token, std::uint64_t offset) {
  std::string message = "Unexpected token '";
  std::string_view text = token.text();
  message += text.empty() ? token_kind_name(token.kind) : text;
  message += "' at offset ";
  message += decimal(offset);
  message += '.';
  return Error::parse(std::move(message));
}

// The run of regular bytes (a keyword) that starts at `at`.
std::string_view word_at(ByteView data, std::uint64_t at) {
  std::uint64_t end = at;
  while (end < data.size() && is_pdf_regular(data[end]))
    ++end;
  return as_chars(data.subspan(at, end - at));
}

// At most `limit` single-byte edits (insert, delete, replace) turn `a` into `b`.
bool within_edits(std::string_view a, std::string_view b, std::size_t limit) {
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return false;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()] <= limit;
}

// A keyword that ends a stream although it is not "endstream": one that writing
// or transfer damaged (two bytes off at most), or the "endobj" of an object
// whose "endstream" is missing.
bool is_damaged_end_keyword(std::string_view word) {
  constexpr std::size_t kLongest = 16;
  if (word.empty() || word.size() > kLongest || word == kEndStream) return false;
  return word == "endobj" || within_edits(word, kEndStream, 2);
}

// Where the header of an indirect object ("n g obj") that starts in [from, to)
// begins: the first digit of its number, which follows white space or `from`.
std::optional<std::uint64_t> next_object_header(ByteView data, std::uint64_t from,
                                                std::uint64_t to) {
  const std::string_view text = as_chars(data.first(to));
  for (std::size_t keyword = text.find("obj", from); keyword != std::string_view::npos;
       keyword = text.find("obj", keyword + 1)) {
    if (keyword + 3 < data.size() && is_pdf_regular(data[keyword + 3])) continue;
    std::uint64_t at = keyword;
    auto skip = [&](auto&& take) {
      const std::uint64_t end = at;
      while (at > from && take(data[at - 1]))
        --at;
      return end - at;
    };
    auto digit = [](std::uint8_t byte) { return byte >= '0' && byte <= '9'; };
    if (skip(is_pdf_white_space) == 0 || skip(digit) == 0) continue;
    if (skip(is_pdf_white_space) == 0 || skip(digit) == 0) continue;
    if (at > from && !is_pdf_white_space(data[at - 1])) continue;
    return at;
  }
  return std::nullopt;
}

ObjectRef make_reference(double number, double generation) {
  return ObjectRef{saturating_cast<std::uint32_t>(number),
                   saturating_cast<std::uint16_t>(generation)};
}

// An array or dictionary being read. Dictionaries collect distinct keys in file
// order; past a few dozen keys an index keeps the duplicate check linear.
struct Frame {
  bool is_dictionary = false;
  bool has_key = false;
  std::vector<Object> items;
  std::vector<DictEntry> entries;
  std::unordered_map<std::string, std::size_t> index;
  std::string key;

  static constexpr std::size_t kIndexFrom = 32;

  // A repeated key keeps its first position and takes the last value.
  void set(std::string entry_key, Object value) {
    if (index.empty()) {
      for (DictEntry& entry : entries) {
        if (entry.key == entry_key) {
          entry.value = std::move(value);
          return;
        }
      }
      entries.push_back(DictEntry{std::move(entry_key), std::move(value)});
      if (entries.size() == kIndexFrom) {
        for (std::size_t i = 0; i < entries.size(); ++i)
          index.emplace(entries[i].key, i);
      }
      return;
    }
    auto [it, inserted] = index.try_emplace(entry_key, entries.size());
    if (!inserted) {
      entries.at(it->second).value = std::move(value);
      return;
    }
    entries.push_back(DictEntry{std::move(entry_key), std::move(value)});
  }
};

} // namespace

Token Parser::read_token() {
  if (pushed_back.empty()) return input.next_token();
  Token token = std::move(pushed_back.back());
  pushed_back.pop_back();
  return token;
}

bool Parser::expect_keyword(std::string_view keyword) {
  Token token = read_token();
  if (token.is_keyword(keyword)) return true;
  push_back_token(std::move(token));
  return false;
}

Result<Object> Parser::parse_object() {
  // Containers are kept on an explicit stack, so hostile nesting costs heap, not
  // call stack, and is bounded.
  std::vector<Frame> frames;
  for (;;) {
    Token token = read_token();
    Object value;
    bool have_value = false;

    if (!frames.empty()) {
      Frame& frame = frames.back();
      // Inside a container, a token that cannot start a value ("}", a stray
      // keyword, the wrong closer) is skipped and the rest is kept; "endobj"
      // closes every open container, so an object cut short keeps what it holds.
      const bool ends_object = token.is_keyword("endobj");
      const bool stray =
          !ends_object &&
          (token.kind == TokenKind::Keyword ||
           token.kind == (frame.is_dictionary ? TokenKind::ArrayEnd : TokenKind::DictionaryEnd));
      bool closed = ends_object;
      // "endobj" is given back for every enclosing container, and at last for
      // the indirect object, to close in turn.
      if (ends_object) push_back_token(Token::keyword("endobj"));
      if (!frame.is_dictionary) {
        if (stray) continue;
        if (token.kind == TokenKind::Eof) return fail(Error::parse("Unterminated array."));
        closed = closed || token.kind == TokenKind::ArrayEnd;
        if (closed) {
          value = Object(Array(std::move(frame.items)));
          frames.pop_back();
          have_value = true;
        }
      } else {
        if (frame.has_key) {
          if (stray) continue;
          // A key whose value is missing takes null.
          if (ends_object || token.kind == TokenKind::DictionaryEnd) {
            frame.set(std::move(frame.key), Object());
            frame.has_key = false;
            closed = true;
          }
        } else if (!closed) {
          closed = token.kind == TokenKind::DictionaryEnd;
          if (token.kind == TokenKind::Eof) return fail(Error::parse("Unterminated dictionary."));
          if (token.kind == TokenKind::Name) {
            frame.key = std::string(token.text());
            Token next = read_token();
            if (next.kind == TokenKind::DictionaryEnd) {
              // A key right before ">>" has the value null.
              frame.set(std::move(frame.key), Object());
              closed = true;
            } else {
              frame.has_key = true;
              token = std::move(next);
              // The value is read below; a stray token in its place comes back
              // round to be skipped.
              if (token.kind == TokenKind::Keyword || token.kind == TokenKind::ArrayEnd) {
                push_back_token(std::move(token));
                continue;
              }
            }
          } else if (!closed) {
            // Anything else in the place of a key is dropped.
            continue;
          }
        }
        if (closed) {
          Dictionary dictionary(std::move(frame.entries));
          frames.pop_back();
          Token after = read_token();
          if (after.is_keyword("stream")) {
            Result<Object> stream = parse_stream_body(std::move(dictionary));
            if (!stream) return stream;
            value = std::move(*stream);
          } else {
            push_back_token(std::move(after));
            value = Object(std::move(dictionary));
          }
          have_value = true;
        }
      }
    }

    if (!have_value) {
      switch (token.kind) {
      case TokenKind::Eof:
        return fail(parse_error_at("Unexpected end of data at offset ", input.position));
      case TokenKind::Number: {
        // "n g R" is a reference; otherwise the look-ahead is given back.
        Token second = read_token();
        if (second.kind == TokenKind::Number) {
          Token third = read_token();
          if (third.is_keyword("R")) {
            value = Object::reference(make_reference(token.number, second.number));
            break;
          }
          push_back_token(std::move(third));
        }
        push_back_token(std::move(second));
        value = Object::number(token.number);
        break;
      }
      case TokenKind::String:
        value = Object::string(decrypt_string_or_copy(token.bytes(), false, false));
        break;
      case TokenKind::Name: value = Object::name(std::string(token.text())); break;
      case TokenKind::True: value = Object::boolean(true); break;
      case TokenKind::False: value = Object::boolean(false); break;
      case TokenKind::Null: break;
      case TokenKind::ArrayStart:
      case TokenKind::DictionaryStart:
        if (frames.size() >= kMaxObjectNesting) {
          return fail(parse_error_at("Objects nested too deeply at offset ", input.position));
        }
        if (frames.empty()) frames.reserve(8);
        frames.emplace_back();
        if (token.kind == TokenKind::DictionaryStart) {
          frames.back().is_dictionary = true;
          frames.back().entries.reserve(8);
        } else {
          frames.back().items.reserve(8);
        }
        continue;
      case TokenKind::ArrayEnd:
      case TokenKind::DictionaryEnd:
      case TokenKind::Keyword: return fail(unexpected_token(token, input.position));
      }
    }

    if (frames.empty()) return value;
    Frame& parent = frames.back();
    if (parent.is_dictionary) {
      parent.set(std::move(parent.key), std::move(value));
      parent.has_key = false;
    } else {
      parent.items.push_back(std::move(value));
    }
  }
}

Result<IndirectObject> Parser::parse_indirect_object(std::uint64_t offset) {
  pushed_back.clear();
  input.position = offset;
  Token number = read_token();
  Token generation_token = read_token();
  Token keyword = read_token();
  if (number.kind != TokenKind::Number || generation_token.kind != TokenKind::Number ||
      !keyword.is_keyword("obj")) {
    return fail(parse_error_at("No indirect object at offset ", offset));
  }
  // The header's identity decrypts everything inside, whatever the caller assumed.
  ObjectRef identity = make_reference(number.number, generation_token.number);
  object_number = identity.number;
  generation = identity.generation;

  Result<Object> object = parse_object();
  if (!object) return fail(std::move(object.error()));
  expect_keyword("endobj");
  return IndirectObject{object_number, generation, std::move(*object)};
}

Result<Object> Parser::parse_stream_body(Dictionary dictionary) {
  const ByteView data = input.data;
  const std::uint64_t size = data.size();

  // One line break after "stream": CR LF, LF or a lone CR. A space belongs to the data.
  std::uint64_t start = input.position;
  if (start < size && data[start] == kCR) ++start;
  if (start < size && data[start] == kLF) ++start;

  std::optional<std::int64_t> length;
  if (const Object* entry = dictionary.get("Length")) {
    if (std::optional<ObjectRef> ref = entry->as_ref()) {
      if (length_resolver) length = length_resolver(*ref);
    } else if (std::optional<double> number = entry->as_number()) {
      length = saturating_cast<std::int64_t>(*number);
    }
  }

  auto endstream_at = [&](std::uint64_t at) {
    return at <= size && size - at >= kEndStream.size() &&
           std::memcmp(data.data() + at, kEndStream.data(), kEndStream.size()) == 0;
  };

  if (length && *length >= 0 && start <= size &&
      static_cast<std::uint64_t>(*length) <= size - start) {
    const std::uint64_t end = start + static_cast<std::uint64_t>(*length);
    std::uint64_t after = end;
    while (after < size && is_pdf_white_space(data[after]))
      ++after;
    if (endstream_at(after)) {
      input.position = after + kEndStream.size();
      return Object(finish_stream(std::move(dictionary), data.subspan(start, end - start)));
    }
    // A damaged end keyword where the length ends confirms the length.
    if (const std::string_view word = word_at(data, after); is_damaged_end_keyword(word)) {
      input.position = after + (word == "endobj" ? 0 : word.size());
      return Object(finish_stream(std::move(dictionary), data.subspan(start, end - start)));
    }
  }

  // The length is missing or wrong: the data run up to the first "endstream",
  // without the line break right before it, unless the header of another
  // object comes first: then they end before it, without the damaged end
  // keyword and "endobj" in front of it.
  if (start <= size) {
    const std::string_view rest = as_chars(data.subspan(start));
    const std::size_t found =
        rest.size() >= kEndStream.size() ? rest.find(kEndStream) : std::string_view::npos;
    const std::uint64_t scan_end = found == std::string_view::npos ? size : start + found;
    if (std::optional<std::uint64_t> header = next_object_header(data, start, scan_end)) {
      std::uint64_t end = *header;
      auto drop_word = [&](auto&& matches) {
        std::uint64_t at = end;
        while (at > start && is_pdf_white_space(data[at - 1]))
          --at;
        std::uint64_t word_start = at;
        while (word_start > start && is_pdf_regular(data[word_start - 1]))
          --word_start;
        if (word_start < at && (word_start == start || !is_pdf_regular(data[word_start - 1])) &&
            matches(as_chars(data.subspan(word_start, at - word_start)))) {
          end = word_start;
        }
      };
      drop_word([](std::string_view word) { return word == "endobj"; });
      drop_word(is_damaged_end_keyword);
      while (end > start && is_pdf_white_space(data[end - 1]))
        --end;
      input.position = *header;
      return Object(finish_stream(std::move(dictionary), data.subspan(start, end - start)));
    }
    if (found != std::string_view::npos) {
      std::uint64_t end = start + found;
      if (end > start && data[end - 1] == kLF) {
        --end;
        // The CR of a CR LF goes only when it lies after the data start.
        if (end > start + 1 && data[end - 1] == kCR) --end;
      } else if (end > start && data[end - 1] == kCR) {
        --end;
      }
      input.position = start + found + kEndStream.size();
      return Object(finish_stream(std::move(dictionary), data.subspan(start, end - start)));
    }
  }
  input.position = size;
  return fail(parse_error_at("Unterminated stream at offset ", start));
}

Stream Parser::finish_stream(Dictionary dictionary, ByteView data) const {
  const Object* type = dictionary.get("Type");
  // Cross-reference streams are never encrypted.
  if (type != nullptr && type->is_name("XRef")) {
    return Stream(std::move(dictionary), Bytes(data.begin(), data.end()));
  }
  bool is_metadata = type != nullptr && type->is_name("Metadata");
  Bytes bytes = decrypt_string_or_copy(data, true, is_metadata);
  return Stream(std::move(dictionary), std::move(bytes));
}

Bytes Parser::decrypt_string_or_copy(ByteView bytes, bool is_stream, bool is_metadata) const {
  if (decryptor && object_number != 0) {
    return decryptor->decrypt(object_number, generation, bytes, is_stream, is_metadata);
  }
  return Bytes(bytes.begin(), bytes.end());
}

} // namespace tolvex
