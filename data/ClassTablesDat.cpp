/*
 * Keeps the lines of one text file in memory, reading them when Select switches paths and writing
 * them back whole in Save. Only the changed flag makes Save write, so a caller that edits Lines()
 * must also call MarkChanged, or the edit is lost at the next switch.
 */
#include "data/ClassTablesDat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString &what, const QString &path, const QString &reason) {
    throw std::runtime_error((what + QStringLiteral(" ") + path + QStringLiteral(": ") + reason).toStdString());
}

} // namespace

void TDatLines::Select(const QString &path) {
    if (path_ == path)
        return;
    // Runs before anything is replaced: if it throws, the old path, lines and changed flag are
    // still there for another try.
    Save();
    QList<QByteArray> lines;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read"), path, file.errorString());
        const QByteArray all = file.readAll();
        if (file.error() != QFileDevice::NoError)
            Fail(QStringLiteral("cannot read"), path, file.errorString());
        qsizetype start = 0;
        while (start < all.size()) {
            qsizetype end = all.indexOf('\n', start);
            // A last line without LF still counts: in "A\r\nB" the second search starts at 3 and
            // finds nothing, so B ends at 4.
            if (end < 0)
                end = all.size();
            QByteArray line = all.mid(start, end - start);
            if (line.endsWith('\r'))
                line.chop(1);
            lines.append(line);
            start = end + 1;
        }
    }
    lines_ = std::move(lines);
    path_ = path;
    changed_ = false;
}

void TDatLines::Save() {
    if (path_.isEmpty() || !changed_)
        return;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("cannot write"), path_, out.errorString());
    qint64 size = 0;
    for (const QByteArray &line : lines_)
        size += line.size() + 2;
    QByteArray all;
    all.reserve(size);
    for (const QByteArray &line : lines_) {
        all += line;
        all += "\r\n";
    }
    if (out.write(all) != all.size()) {
        out.cancelWriting();
        Fail(QStringLiteral("cannot write"), path_, out.errorString());
    }
    if (!out.commit())
        Fail(QStringLiteral("cannot write"), path_, out.errorString());
    // Reached only after a successful commit, so a failed save stays pending.
    changed_ = false;
}

void TDatLines::Clear() {
    path_.clear();
    lines_.clear();
    changed_ = false;
}
