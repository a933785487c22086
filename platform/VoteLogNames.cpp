#include "platform/VoteLogNames.h"

#include "platform/RegularFile.h"

#include <QLocale>
#include <QRegularExpression>

namespace VoteLogNames {

QString FolderName() { return QStringLiteral("TohyoLog"); }

QString Folder(const QString &appDir) { return appDir + QLatin1Char('/') + FolderName(); }

QString FileName(const QString &kind, const QDateTime &now) {
    return kind + QLocale::c().toString(now, QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".log");
}

bool IsLogName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^(ipat|nar|ipatWin5)[0-9]{12}\\.log$"));
    return pattern.match(name).hasMatch();
}

QString InFlightFolder(const QString &appDir) { return appDir + QStringLiteral("/IpatLog"); }

QStringList NoteFiles(const QString &appDir) {
    QStringList files;
    const QString journals = Folder(appDir);
    for (const QString &name : RegularFile::Names(journals, QStringLiteral("pending-*.jnl")))
        files.append(journals + QLatin1Char('/') + name);
    const QString records = InFlightFolder(appDir);
    for (const QString &name : RegularFile::Names(records, QStringLiteral("sending-*.jnl")))
        files.append(records + QLatin1Char('/') + name);
    return files;
}

} // namespace VoteLogNames
