#include "bridge/ClassIpatRunLog.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QLocale>

TIpatRunLog::TIpatRunLog(const QDateTime &created) {
    const QString folder = AppPaths::Path(QStringLiteral("IpatLog"));
    QDir().mkpath(folder);
    fileName_ = folder + QStringLiteral("/Ipat") + QLocale::c().toString(created, QStringLiteral("yyyyMMdd_HHmmss"))
                + QStringLiteral(".txt");
}

void TIpatRunLog::WriteLog(const QString &text, bool timeStamp) {
    QString entry = text;
    if (timeStamp)
        entry = QLocale::c().toString(Clock::Now(), QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QLatin1Char(' ') + text;
    QByteArray bytes = Sjis::EncodeLossy(entry);
    bytes.append("\r\n");
    QFile file(fileName_);
    const bool existed = file.exists();
    // O_APPEND and one write per entry: calls of the same second (two hosts at once) share
    // the file with their entries whole, never one written over another.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        failed_ = true;
        return;
    }
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush())
        failed_ = true;
}

void TIpatRunLog::DeleteFile() { QFile::remove(fileName_); }
