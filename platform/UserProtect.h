#pragma once
// The per-user protection of secrets (account codes, the betting bridge's session
// cache): libsodium secretbox under a random key of the user kept in
// $XDG_CONFIG_HOME/Hanarei/user.key (created 0600 in a 0700 folder on first use). A key
// file that others may read is made private again before use; one that is not a plain
// file or belongs to another user is refused.
// A protected text is "enc1:" + base64(nonce + ciphertext); a text without that prefix
// is a plain value stored by an older installation and reads as it is. Error texts
// name files and reasons only, never the secret.
#include <QString>

namespace UserProtect {

// The key file of the current user.
QString KeyFile();

bool IsProtected(const QString &stored);

// Protects plain into *out, creating the key on first use; false with *error.
bool Protect(const QString &plain, QString *out, QString *error = nullptr);

// The plain text of stored into *plain: a protected text is decrypted (false with
// *error when the key is missing or another, or the text is damaged), any other text
// is taken as it is.
bool Unprotect(const QString &stored, QString *plain, QString *error = nullptr);

} // namespace UserProtect
