// What an opened PdfFile keeps, for core's own files (opening, object loading,
// security) and their tests: the bytes, the trailer and decryptor, the
// cross-reference map, the results of the scan for object headers and the
// object caches. Other modules see a file through PdfFile and the lookups of
// core/file.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/bytes.h"
#include "core/cos.h"
#include "core/decryptor.h"
#include "core/file.h"

namespace tolvex {

struct PdfFileState {
  std::string path;        // as the caller gave it; used in messages
  Bytes data;              // the whole file
  std::string version;     // the header version ("1.7"), digits and dots only; may be empty
  bool linearized = false; // "/Linearized" occurs in the first 1024 bytes

  Dictionary trailer;                         // the merged trailer: the newest value of each key
  std::shared_ptr<const Decryptor> decryptor; // set by setup_security for an encrypted file
  bool encrypted = false;                     // the trailer has an Encrypt entry that is not null

  // The cross-reference map. Object loading adds entries for numbers that only
  // the scan found.
  std::unordered_map<std::uint32_t, XrefEntry> xref;
  // Every object header the scan found; the last header of a number in the file
  // wins. Filled once, by the first scan.
  std::unordered_map<std::uint32_t, ScannedHeader> repair_map;
  // The offset of every keyword "obj" the scan found (as a token of its own, in
  // any header, even one the scan does not take), in file order.
  std::vector<std::uint64_t> obj_keywords;
  bool scanned = false;
  // The bytes that parses of the data have read so far (see FileParse).
  std::uint64_t parsed_bytes = 0;
  // The entries written into the merged trailer, over every merge: each
  // cross-reference walk and rebuild writes it once, so this stays within the
  // keys of all the trailers read, however many they are.
  std::uint64_t trailer_entries_written = 0;

  // Loaded objects (failures cached as Null) and decoded object streams.
  std::unordered_map<std::uint32_t, Object> object_cache;
  std::unordered_map<std::uint32_t, std::unordered_map<std::uint32_t, Object>> object_stream_cache;
  // Object numbers whose loading is under way, and object streams being read.
  std::unordered_set<std::uint32_t> loading;
  std::unordered_set<std::uint32_t> object_streams_loading;
  int load_depth = 0;
};

// The state of a file; loading objects changes it through a const file.
PdfFileState& file_state(const PdfFile& file);

} // namespace tolvex
