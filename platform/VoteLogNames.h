#pragma once
// The names in the shared vote-log folder, spelled once for the program, the library and
// the history's fold: the folder "TohyoLog" of the data folder, the vote logs
// "<kind><yyMMddHHmmss>.log" in it (kinds "ipat", "nar", "ipatWin5"), and where the open
// notes of appends to them are kept (the program's journals "TohyoLog/pending-*.jnl" and
// the library's in-flight records "IpatLog/sending-*.jnl").
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace VoteLogNames {

// "TohyoLog".
QString FolderName();
// appDir + "/TohyoLog".
QString Folder(const QString &appDir);
// kind + now as "yyMMddHHmmss" + ".log".
QString FileName(const QString &kind, const QDateTime &now);
// A vote log's name: "ipat", "nar" or "ipatWin5", twelve digits, ".log". Nothing else (no
// folder, no other file of the folder) is ever a vote log.
bool IsLogName(const QString &name);

// The folder of the library's in-flight records: appDir + "/IpatLog".
QString InFlightFolder(const QString &appDir);
// Where the open notes on appends to the vote logs of appDir may be kept: each folder with
// the name pattern of its note files (RegularFile::Names), the program's journals first.
struct TNoteFolder {
    QString folder;
    QString pattern;
};
QList<TNoteFolder> NoteFolders(const QString &appDir);
// The files that may hold an open note on an append to a vote log of appDir: the
// program's journals and the library's in-flight records (regular files only).
QStringList NoteFiles(const QString &appDir);

} // namespace VoteLogNames
