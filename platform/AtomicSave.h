#pragma once
// The one way to write a whole file: into a temporary file beside it, renamed over the
// old one only when everything was written, so a failure leaves the old file intact.
#include <QByteArray>
#include <QString>

namespace AtomicSave {

// Writes bytes to path, creating the parent folder when missing. False with a reason in
// *error (file name and system message) when anything fails; never throws.
bool Write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace AtomicSave
