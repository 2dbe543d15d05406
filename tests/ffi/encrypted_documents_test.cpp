// Encrypted files through the exports: the password opens them, a wrong or
// missing one gives the password error.
#include <gtest/gtest.h>

#include <string>

#include "library.h"

namespace tolvex {
namespace {

// Opens the encrypted fixtures through the page count and the summary probe with right, wrong,
// empty and null passwords. Both exports must agree for each file and password: the full result,
// or a failure whose last error names the path. The exact title also shows that the strings were
// decrypted, not just the page tree.
std::string fixture(const char* name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/encrypted/" + name;
}

std::string summary_json(const std::string& path, const char* password) {
  char* json = TOLVEX_EXPORT(tolvex_probe_summary_json)(path.c_str(), password);
  if (json == nullptr) return "<null>";
  std::string text = json;
  TOLVEX_EXPORT(tolvex_string_free)(json);
  return text;
}

TEST(EncryptedDocuments, OpenWithTheUserOrOwnerPassword) {
  for (const char* name : {"rc4-40-r2.pdf", "aes-128-r4.pdf", "aes-256-r6.pdf"}) {
    const std::string path = fixture(name);
    for (const char* password : {"user", "owner"}) {
      EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(path.c_str(), password), 3) << name;
      EXPECT_EQ(summary_json(path, password),
                "{\"path\":\"" + path +
                    "\",\"version\":\"1.7\",\"pages\":3,"
                    "\"title\":\"Quarterly r\xC3\xA9sum\xC3\xA9 \xE2\x80\x94 secret\","
                    "\"author\":\"Tolvex Fixtures\",\"producer\":\"\",\"is_encrypted\":true}")
          << name;
    }
    // The cast gives the null pointer the type of the literals, since the elements of the braced
    // list must agree on one type.
    for (const char* password : {"wrong", "", static_cast<const char*>(nullptr)}) {
      EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(path.c_str(), password), -2) << name;
      // A wrong password and an absent one give the same text, so a host cannot tell them apart by
      // the message.
      EXPECT_EQ(std::string(TOLVEX_EXPORT(tolvex_last_error)()), "password required: " + path);
      EXPECT_EQ(summary_json(path, password), "<null>");
    }
  }
  // A file whose user password is empty opens without one.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(fixture("aes-256-r6-empty-user.pdf").c_str(), nullptr),
            3);
}

} // namespace
} // namespace tolvex
