/*
 * Answers the engine's questions about files from a folder tree with stored, rt and silks
 * branches. Nothing is cached: each lookup goes to the disk, so files added between two opens are
 * seen by the second. The download state of stored files is kept in a list file beside them, which
 * MarkDownloaded extends and StoredFiles reads back.
 */
#include "platform/datalink/FileLinkSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

TFileLinkSource::TFileLinkSource(const QString &root) : root_(root) {}

QList<TLinkFile> TFileLinkSource::StoredFiles(const QString &spec) {
    const QDir dir(root_ + QStringLiteral("/stored/") + spec);
    // Names listed as downloaded. A missing list leaves the set empty, so every stored file counts
    // as a download.
    QSet<QString> local;
    QFile list(dir.filePath(QStringLiteral("downloaded.lst")));
    if (list.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : list.readAll().split('\n')) {
            // Trimming removes the CR that splitting at LF leaves behind, and the blank check
            // drops the piece after the last line end.
            const QString name = QString::fromUtf8(line).trimmed();
            if (!name.isEmpty())
                local.insert(name);
        }
    }
    // The 14 leading digits become the stamp: "20240102030405_A.txt" gives "20240102030405". Other
    // files in the folder, downloaded.lst among them, do not match and are passed over.
    static const QRegularExpression kName(QStringLiteral("^(\\d{14})_[^/]+\\.txt$"));
    QList<TLinkFile> files;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = kName.match(info.fileName());
        if (!m.hasMatch())
            continue;
        files.append(TLinkFile{info.fileName(), m.captured(1), info.size(), local.contains(info.fileName())});
    }
    return files;
}

std::optional<TLinkFile> TFileLinkSource::RealTimeFile(const QString &spec, const QString &key) {
    const QFileInfo info(root_ + QStringLiteral("/rt/") + spec + QLatin1Char('/') + key + QStringLiteral(".txt"));
    if (!info.isFile())
        return std::nullopt;
    // A real-time file has no stamp and is marked local, so it never waits for a download.
    return TLinkFile{info.fileName(), QString(), info.size(), true};
}

std::optional<QList<QByteArray>> TFileLinkSource::Records(const QString &spec, const QString &key,
                                                          const TLinkFile &file) {
    // The engine's key is empty in a stored session, which is how the two folders are told apart.
    const QString folder = key.isEmpty() ? QStringLiteral("/stored/") : QStringLiteral("/rt/");
    QFile in(root_ + folder + spec + QLatin1Char('/') + file.name);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LinkFiles::SplitRecords(in.readAll());
}

void TFileLinkSource::MarkDownloaded(const QString &spec, const TLinkFile &file) {
    QFile list(root_ + QStringLiteral("/stored/") + spec + QStringLiteral("/downloaded.lst"));
    if (list.open(QIODevice::WriteOnly | QIODevice::Append))
        list.write(file.name.toUtf8() + "\r\n");
}

QByteArray TFileLinkSource::SilksPicture(const QByteArray &colour) {
    QFile picture(root_ + QStringLiteral("/silks/") + LinkFiles::SilksFileName(colour));
    // A picture file supplied for the colour takes precedence over the generated bitmap.
    if (picture.open(QIODevice::ReadOnly))
        return picture.readAll();
    return LinkFiles::MakeSilksBitmap(colour);
}
