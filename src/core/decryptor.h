// The interface through which the parser decrypts the strings and stream data of
// an encrypted file. The security handler implements it; a file holds at most one,
// shared with every parser that reads that file.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace tolvex {

class Decryptor {
public:
  virtual ~Decryptor() = default;

  // Decrypts one string (`is_stream` false) or one stream's data of the indirect
  // object `object_number` `generation`. `is_metadata` tells that the stream's Type
  // is Metadata. Never fails: data that cannot be decrypted give whatever the
  // method makes of them, possibly empty bytes. Must not change the decryptor, so
  // nested parses of the same file may share it.
  virtual Bytes decrypt(std::uint32_t object_number, std::uint16_t generation, ByteView data,
                        bool is_stream, bool is_metadata) const = 0;
};

} // namespace tolvex
