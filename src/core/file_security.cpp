// The security set-up of an opened file. Until the standard security handler is
// wired in, an encrypted file cannot be read: it is refused as the handler
// refuses a password it cannot serve.
#include "core/file.h"

namespace tolvex {

Result<void> setup_security(PdfFile& file, ByteView /*password*/) {
  file.decryptor.reset();
  file.encrypted = false;
  const Object* encrypt = file.trailer.get("Encrypt");
  if (encrypt == nullptr || encrypt->is_null()) return {};
  file.encrypted = true;
  return fail(Error::password_required(file.path));
}

} // namespace tolvex
