/*
 * Deletes dated logs and dated folders that have outlived their limit, and swaps a symbolic link
 * for a real empty folder. DeleteExpiredFiles sends two log folders through one helper, then
 * handles the dated folders itself, because those must be emptied before they can be removed. The
 * age comes from the digits in the name, not from the file system's timestamps. RefuseLinkedFolder
 * works on its own and reports what it did as text.
 */
#include "desk/app/UnitMainPurge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/UnitGeneral.h"

namespace {

// A date after today gives a negative day count, so it is not expired.
bool IsExpired(const QString &ymd, const QDate &today, int limitDays) {
    QDate date;
    if (!YMDToDate(ymd, date))
        return false;
    return date.daysTo(today) > limitDays;
}

// Deletes the plain files of folder whose whole name matches pattern (the date is its
// first capture) and that are older than limitDays.
void DeleteExpiredLogs(const QString &folder, const QRegularExpression &pattern, const QDate &today,
                       int limitDays) {
    // cleanPath drops a trailing slash, with which the path would resolve to the link's target and
    // the test could miss the link.
    if (QFileInfo(QDir::cleanPath(folder)).isSymLink())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : files) {
        if (info.isSymLink() || !info.isFile())
            continue;
        const QRegularExpressionMatch m = pattern.match(info.fileName());
        if (m.hasMatch() && IsExpired(m.captured(1), today, limitDays))
            QFile::remove(info.absoluteFilePath());
    }
}

} // namespace

void DeleteExpiredFiles(const QString &appDir, const QDate &today, int logDays, int sokuhoDays) {
    static const QRegularExpression logName(QStringLiteral("^Log(\\d{8})\\.txt$"));
    static const QRegularExpression ipatName(QStringLiteral("^Ipat(\\d{8})_\\d{6}\\.txt$"));
    static const QRegularExpression sokuhoName(QStringLiteral("^(\\d{8})$"));
    const QDir app(appDir);
    DeleteExpiredLogs(app.filePath(QStringLiteral("Log")), logName, today, logDays);
    DeleteExpiredLogs(app.filePath(QStringLiteral("IpatLog")), ipatName, today, logDays);

    const QDir sokuho(app.filePath(QStringLiteral("Sokuho")));
    if (QFileInfo(QDir::cleanPath(sokuho.path())).isSymLink())
        return;
    const QFileInfoList folders = sokuho.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : folders) {
        if (info.isSymLink())
            continue;
        const QRegularExpressionMatch m = sokuhoName.match(info.fileName());
        if (!m.hasMatch() || !IsExpired(m.captured(1), today, sokuhoDays))
            continue;
        DeleteAllFiles(info.absoluteFilePath());
        // rmdir removes only an empty folder, so one that still holds something stays.
        sokuho.rmdir(info.fileName());
    }
}

QString RefuseLinkedFolder(const QString &folder) {
    const QString path = QDir::cleanPath(folder);
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QString();
    const QString target = info.symLinkTarget();
    QString text = QStringLiteral("%1 はシンボリックリンク（%2）のため使いません。").arg(path, target);
    // The link has to go first: mkpath would accept a link to an existing folder as the folder and
    // create nothing.
    if (!QFile::remove(path))
        return text + QStringLiteral("リンクを削除できません。このフォルダのファイルは削除しません");
    if (!QDir().mkpath(path))
        return text + QStringLiteral("リンクを削除しましたが、フォルダを作れません");
    return text + QStringLiteral("リンクを削除して空のフォルダを作りました（リンク先はそのままです）");
}
