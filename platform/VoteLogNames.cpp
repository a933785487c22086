/*
 * Builds the names and paths of the vote logs and recognises a log by its name. FileName and the
 * pattern in IsLogName have to change together, and NoteFiles turns each folder and pattern of
 * NoteFolders into full paths.
 */
#include "platform/VoteLogNames.h"

#include "platform/RegularFile.h"

#include <QLocale>
#include <QRegularExpression>

namespace VoteLogNames {

QString FolderName() { return QStringLiteral("TohyoLog"); }

QString Folder(const QString &appDir) { return appDir + QLatin1Char('/') + FolderName(); }

QString FileName(const QString &kind, const QDateTime &now) {
    // The C locale keeps the digits ASCII for IsLogName: kind "nar" at 2031-04-05 06:07:08 gives
    // nar310405060708.log.
    return kind + QLocale::c().toString(now, QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".log");
}

bool IsLogName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^(ipat|nar|ipatWin5)[0-9]{12}\\.log$"));
    return pattern.match(name).hasMatch();
}

QString InFlightFolder(const QString &appDir) { return appDir + QStringLiteral("/IpatLog"); }

QList<TNoteFolder> NoteFolders(const QString &appDir) {
    return {{Folder(appDir), QStringLiteral("pending-*.jnl")}, {InFlightFolder(appDir), QStringLiteral("sending-*.jnl")}};
}

QStringList NoteFiles(const QString &appDir) {
    QStringList files;
    for (const TNoteFolder &notes : NoteFolders(appDir)) {
        for (const QString &name : RegularFile::Names(notes.folder, notes.pattern))
            files.append(notes.folder + QLatin1Char('/') + name);
    }
    return files;
}

} // namespace VoteLogNames
