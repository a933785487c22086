#pragma once
// The one way to add lines to a file that must never lose or tear one (the vote logs, the
// history day files): the bytes are appended and synced to the disk before the call
// returns. A write that fails part-way (a full disk) is cut back to the size before it, so
// the file holds either all of the bytes or none of them; only when that cut-back fails too
// is the file left torn, and then nothing may be appended after it until a person looks.
#include <QByteArray>
#include <QString>

namespace DurableAppend {

enum class Result {
    Written,    // every byte is on the disk
    NotWritten, // nothing was added (the file is as it was): the bytes may be tried again
    Torn,       // part of the bytes stay at the end of the file: never try again over it
};

// Appends bytes to path, creating the file and its folder when missing. An empty bytes
// writes nothing. *error gets the file name and the system's reason of any failure.
Result Append(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace DurableAppend
