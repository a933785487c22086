#pragma once
// The current user's registry key "\Software\Hanarei": QSettings in the native format,
// user scope, organisation and application "Hanarei" (on Linux a file below
// $XDG_CONFIG_HOME). Values are strings. Callers that keep secrets here protect them
// first (UserProtect).
#include <QString>

namespace Registry {

// True when the key holds any value.
bool KeyExists();

// The value's text; def when absent.
QString ReadString(const QString &name, const QString &def = QString());
bool ValueExists(const QString &name);

// Writes and flushes; false with *error when the store cannot be written.
bool WriteString(const QString &name, const QString &value, QString *error = nullptr);
bool DeleteValue(const QString &name, QString *error = nullptr);

// False with *error when the store exists but cannot be read.
bool Readable(QString *error = nullptr);

} // namespace Registry
