#pragma once
// The one way to write a whole file: into a temporary file beside it, renamed over the
// old one only when everything was written, so a failure leaves the old file intact.
//
// Honest on a full disk: every write is checked, the temporary file is synced to the disk
// and its size on the disk compared with the bytes before the rename; anything short
// answers false and the temporary file is removed.
#include <QByteArray>
#include <QString>

namespace AtomicSave {

// Writes bytes to path, creating the parent folder when missing. False with a reason in
// *error (file name and system message) when anything fails; the old file is then
// untouched. Never throws.
bool Write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Writes a new file at path the same way, but never over a file already there: the name is
// claimed when the whole, synced file is given it (link(2)), so two writers that chose the
// same name never share or replace one file. False with *error on failure; *exists is then
// true when the name was taken (choose another). Nothing is left behind on failure.
bool WriteNew(const QString &path, const QByteArray &bytes, QString *error = nullptr, bool *exists = nullptr);

} // namespace AtomicSave
