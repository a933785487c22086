#pragma once
// Reading the small files of a shared data folder (vote journals, in-flight records, lock
// files) as a hostile world may leave them: only a regular file is read (a symbolic link
// is never followed, a device or a pipe never opened), and never more than a limit no real
// file of ours reaches, so a planted file can neither hang nor exhaust the reader.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace RegularFile {

// The largest journal or record the program and the library write stays far below this.
constexpr qint64 kNoteFileLimit = 1024 * 1024;

enum class Read {
    Ok,       // *bytes holds the whole file
    Missing,  // there is no file of that name
    NotRegular, // a link, a folder, a device, a pipe: not opened
    TooLarge, // larger than the limit: not read
    Failed,   // it could not be opened or read (*reason says why)
};

// Reads path whole into *bytes when it is a regular file of at most maxBytes bytes.
Read ReadAll(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason = nullptr);

// The names of the regular files of folder (links left out, and hidden names) that match
// pattern, sorted by name. pattern: a fixed beginning, one '*' for any run of characters, a
// fixed end ("pending-*.jnl"); its letters match in either case.
// listed: gets whether the folder could be listed (false: not there, or not now).
QStringList Names(const QString &folder, const QString &pattern, bool *listed = nullptr);

// Whether a name (its bytes as the system spells it) matches pattern as Names matches it:
// not hidden, the fixed beginning and end in either case.
bool Matches(QByteArrayView name, const QString &pattern);

// Why a ReadAll answer is not Ok, in words for a log (with *reason when Failed).
QString Why(Read result, const QString &reason = {});

} // namespace RegularFile
