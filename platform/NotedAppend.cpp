#include "platform/NotedAppend.h"

#include "platform/CommaText.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/OpenNotes.h"
#include "platform/RegularFile.h"
#include "platform/Sjis.h"
#include "platform/VoteLogNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NotedAppend {

namespace {

const QByteArray kTag = "NOTEDAPPEND001";
const QByteArray kTagField = kTag + ','; // how a block's first line begins

void Report(const QString &what, const QString &reason, QString *error) {
    if (error)
        *error = QStringLiteral("%1: %2").arg(what, reason);
}

// A plain file name of the folder: no folder part, not hidden, not the folder itself.
bool PlainName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.startsWith(QLatin1Char('.'));
}

bool ParseNumber(const QByteArray &field, qint64 *value) {
    bool ok = false;
    *value = field.toLongLong(&ok);
    return ok && !field.startsWith('+') && !field.startsWith(' ');
}

bool ParseUnsigned(const QByteArray &field, quint64 *value) {
    bool ok = false;
    *value = field.toULongLong(&ok);
    return ok && !field.startsWith('+') && !field.startsWith(' ');
}

bool SameFile(const TNote &a, const TNote &b) {
    return a.device == b.device && a.inode == b.inode && a.born == b.born;
}

bool SameNote(const TNote &a, const TNote &b) {
    return a.file == b.file && a.offset == b.offset && SameFile(a, b) && a.bytes == b.bytes;
}

// Reads count bytes of the open file from offset into *bytes; false with *reason when they
// cannot be read whole.
bool ReadAt(int fd, qint64 offset, qint64 count, QByteArray *bytes, QString *reason) {
    bytes->resize(count);
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes->data() + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                            : QStringLiteral("the vote log could not be read whole");
            return false;
        }
        got += n;
    }
    return true;
}

// The open notes, started, that name file of folder: every note file of the application
// folder above it.
QList<TNote> NotesOf(const QString &folder, const QString &file) {
    QList<TNote> notes = OpenNotes::Started(QFileInfo(QDir(folder).absolutePath()).absolutePath());
    notes.removeIf([&](const TNote &note) { return note.file != file; });
    return notes;
}

enum class Claim {
    None,       // no other note claims the place
    Taken,      // another note claims it
    Unreadable, // the log cannot be read to tell
};

// Whether an open note other than ours (the one this append wrote last, or the one it
// resolves) claims the place, the log's end: the end lies inside the note's range and what
// stands from its offset up to the end is a beginning of its bytes. Its writer noted it and
// then wrote nothing, or was cut off by a crash right after a line of it; bytes of ours
// there that equal its next ones would read to it as its own (the check reads every byte
// that agrees). Anywhere else the first byte that differs already ends what it reads as its
// own: before the end, or a torn-line mark the append put after a fragment.
Claim ClaimedByAnother(const QList<TNote> &others, const DurableAppend::TPlace &place, const std::optional<TNote> &ours) {
    TNote at;
    at.device = place.device;
    at.inode = place.inode;
    at.born = place.born;
    QByteArray there;
    for (const TNote &other : others) {
        if (place.offset < other.offset || place.offset - other.offset >= other.bytes.size())
            continue;
        if (other.HasIdentity() && !SameFile(other, at))
            continue;
        if (ours && SameNote(*ours, other))
            continue;
        QString reason;
        if (!ReadAt(place.fd, other.offset, place.offset - other.offset, &there, &reason))
            return Claim::Unreadable;
        if (other.bytes.startsWith(there))
            return Claim::Taken;
    }
    return Claim::None;
}

// The check itself; the caller holds the lock of the log's folder.
Found CheckHeld(const QString &path, const TNote &note, QString *error, qsizetype *whole) {
    const auto answer = [&](Found found, const QString &reason) {
        Report(path, reason, error);
        return found;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            return answer(Found::Unknowable, QStringLiteral("the vote log is gone"));
        if (e == ELOOP)
            return answer(Found::Unknowable, QStringLiteral("a symbolic link stands in the vote log's place"));
        return answer(Found::NotNow, QString::fromLocal8Bit(std::strerror(e)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return answer(Found::NotNow, file.errorString());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return answer(Found::NotNow, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return answer(Found::Unknowable, QStringLiteral("the vote log's name is not a regular file"));
    if (note.HasIdentity()) {
        TNote now;
        if (!FileWrite::Identity(fd, &now.device, &now.inode, &now.born))
            return answer(Found::NotNow, QStringLiteral("the identity of the vote log cannot be read"));
        if (!SameFile(now, note))
            return answer(Found::Unknowable, QStringLiteral("the vote log was replaced by another file of the same name"));
    }
    const qint64 size = qint64(st.st_size);
    if (size < note.offset)
        return answer(Found::Unknowable, QStringLiteral("the vote log is shorter than the noted size before the append"));
    QByteArray there;
    QString reason;
    if (!ReadAt(fd, note.offset, qMin<qint64>(note.bytes.size(), size - note.offset), &there, &reason))
        return answer(Found::NotNow, reason);
    if (there == note.bytes)
        return Found::Whole;
    if (there.isEmpty())
        return Found::Absent;
    // No other writer's bytes ever continue a beginning of ours (an append whose place an
    // open note claims moves past it), so what agrees with ours at the offset is ours: a
    // write a crash tore, after whole lines of ours, at a line end or inside a line, the
    // fragment then ended by the next append's mark (or not yet, at the end of the file).
    qsizetype same = 0;
    while (same < there.size() && there.at(same) == note.bytes.at(same))
        ++same;
    const qsizetype lines = same > 0 ? note.bytes.lastIndexOf('\n', same - 1) + 1 : 0;
    const bool fragment = same > 0 && (same == there.size() || there.at(same) == DurableAppend::kTornMark);
    if (lines == 0 && !fragment)
        return Found::Absent; // another writer's lines
    if (whole)
        *whole = lines;
    return answer(Found::Part, QStringLiteral("the append was torn after %1 of its %2 bytes")
                                   .arg(same)
                                   .arg(note.bytes.size()));
}

// The log that a note in an older stored form names, in forms their owners still read and
// resolve: the library's record part "TOLVALOGGING001,<log>,<offset>,<size>,OPEN|DONE" (a
// line of its own after the record's head), and the program's journal of the first version
// whose head "HANAREIPENDING001,..." has 15 fields, the log's name the twelfth. Empty when
// data holds neither.
QString OlderFormLog(const QByteArray &data) {
    const auto fields = [&](qsizetype at) {
        const qsizetype end = data.indexOf("\r\n", at);
        return end < 0 ? QStringList() : CommaText::Split(Sjis::DecodeLossy(data.mid(at, end - at)));
    };
    if (data.startsWith("HANAREIPENDING001,")) {
        const QStringList head = fields(0);
        return head.size() == 15 && PlainName(head.at(11)) ? head.at(11) : QString();
    }
    for (qsizetype at = 0; at >= 0 && at < data.size();) {
        if (QByteArrayView(data).sliced(at).startsWith("TOLVALOGGING001,")) {
            const QStringList part = fields(at);
            return part.size() == 5 && PlainName(part.at(1)) ? part.at(1) : QString();
        }
        at = data.indexOf('\n', at);
        if (at >= 0)
            ++at;
    }
    return {};
}

} // namespace

QByteArray Block(const TNote &note) {
    return kTag + ',' + QFile::encodeName(note.file) + ',' + QByteArray::number(note.offset) + ',' +
           QByteArray::number(note.device) + ',' + QByteArray::number(note.inode) + ',' +
           QByteArray::number(note.born) + ',' + QByteArray::number(note.bytes.size()) + "\r\n" + note.bytes;
}

bool ReadBlock(const QByteArray &data, qsizetype at, TNote *note, qsizetype *end) {
    if (at < 0 || !QByteArrayView(data).sliced(qMin(at, data.size())).startsWith(kTagField))
        return false;
    const qsizetype lineEnd = data.indexOf("\r\n", at);
    if (lineEnd < 0)
        return false;
    const QList<QByteArray> f = data.mid(at, lineEnd - at).split(',');
    TNote n;
    qint64 size = 0;
    if (f.size() != 7 || !ParseNumber(f.at(2), &n.offset) || !ParseUnsigned(f.at(3), &n.device) ||
        !ParseUnsigned(f.at(4), &n.inode) || !ParseNumber(f.at(5), &n.born) || !ParseNumber(f.at(6), &size))
        return false;
    n.file = QFile::decodeName(f.at(1));
    const qsizetype start = lineEnd + 2;
    if (n.offset < -1 || size <= 0 || size > data.size() - start || !PlainName(n.file))
        return false;
    n.bytes = data.mid(start, size);
    if (note)
        *note = n;
    if (end)
        *end = start + size;
    return true;
}

bool FindBlock(const QByteArray &data, TNote *note, qsizetype *at) {
    for (qsizetype pos = 0; pos >= 0 && pos < data.size();) {
        if (ReadBlock(data, pos, note)) {
            if (at)
                *at = pos;
            return true;
        }
        pos = data.indexOf('\n', pos);
        if (pos >= 0)
            ++pos;
    }
    return false;
}

bool NamesALog(const TNote &note) { return VoteLogNames::IsLogName(note.file); }

DurableAppend::Result Append(const QString &folder, const QString &file, const QByteArray &bytes, const Noter &noter,
                             QString *error, const TFolderLock *held, int lockWaitMs, const TNote *replaces) {
    if (!PlainName(file)) {
        Report(folder + QLatin1Char('/') + file, QStringLiteral("not a file name of the folder"), error);
        return DurableAppend::Result::NotWritten;
    }
    const QString path = folder + QLatin1Char('/') + file;
    std::optional<TNote> ours;
    if (replaces)
        ours = *replaces;
    // The other writers' notes of the file, read once in each hold of the folder's lock: a
    // started note is written only under it.
    std::optional<QList<TNote>> others;
    const DurableAppend::BeforeWrite beforeWrite = [&](const DurableAppend::TPlace &place) -> DurableAppend::TNoted {
        if (!others)
            others = NotesOf(folder, file);
        switch (ClaimedByAnother(*others, place, ours)) {
        case Claim::Taken:
            return DurableAppend::TNoted::PlaceTaken();
        case Claim::Unreadable:
            return false; // nothing noted, nothing written
        case Claim::None:
            break;
        }
        TNote note;
        note.file = file;
        note.offset = place.offset;
        note.device = place.device;
        note.inode = place.inode;
        note.born = place.born;
        note.bytes = bytes;
        if (noter && !noter(note))
            return false;
        ours = note;
        return true;
    };
    // The one wait for the lock: a try once more waits only for what is left of it.
    QElapsedTimer waited;
    waited.start();
    const auto once = [&] {
        others.reset();
        return held ? DurableAppend::AppendLocked(*held, path, bytes, error, beforeWrite)
                    : DurableAppend::Append(path, bytes, error, beforeWrite,
                                            int(qMax<qint64>(0, lockWaitMs - waited.elapsed())));
    };
    DurableAppend::Result result = once();
    // A write that added nothing is tried once more; a lock another process held for the
    // whole wait is not waited for again (the caller keeps the bytes for a later call).
    if (result == DurableAppend::Result::NotWritten)
        result = once();
    return result;
}

Found Check(const QString &folder, const TNote &note, QString *error, const TFolderLock *held, int lockWaitMs,
            qsizetype *whole) {
    const QString path = folder + QLatin1Char('/') + note.file;
    if (!PlainName(note.file) || !note.Started()) {
        Report(path, QStringLiteral("the note names no append to check"), error);
        return Found::Unknowable;
    }
    // A folder that is not there right now (a drive not mounted, a folder that cannot be
    // read now) tells nothing of the log: asked again later.
    if (!QFileInfo(folder).isDir()) {
        Report(path, QStringLiteral("the vote-log folder cannot be reached now"), error);
        return Found::NotNow;
    }
    if (held) {
        if (!DurableAppend::Covers(*held, path)) {
            Report(path, QStringLiteral("the lock of its folder is not held"), error);
            return Found::NotNow;
        }
        return CheckHeld(path, note, error, whole);
    }
    const TFolderLock lock(folder, lockWaitMs);
    if (!lock.Locked()) {
        Report(path, lock.Error(), error);
        return Found::NotNow;
    }
    return CheckHeld(path, note, error, whole);
}

Outcome Resolve(const QString &folder, const TNote &note, const Noter &noter, QString *error,
                const TFolderLock *held, int lockWaitMs) {
    QByteArray left = note.bytes; // what is not in the log
    if (note.Started()) {
        qsizetype whole = 0;
        switch (Check(folder, note, error, held, lockWaitMs, &whole)) {
        case Found::Whole:
            return Outcome::Logged;
        case Found::NotNow:
            return Outcome::Waiting;
        case Found::Unknowable:
            return Outcome::Unknowable;
        case Found::Part:
            left = note.bytes.mid(whole); // the whole lines stay as they are, logged
            break;
        case Found::Absent:
            break;
        }
    }
    switch (Append(folder, note.file, left, noter, error, held, lockWaitMs, &note)) {
    case DurableAppend::Result::Written:
        return Outcome::Logged;
    case DurableAppend::Result::NotWritten:
    case DurableAppend::Result::LockNotHad:
        // Nothing was added: the note says so again, so that no later change of the log (its
        // empty file removed) can make the lines look lost. *error keeps why.
        if (noter) {
            const QString reason = error ? *error : QString();
            TNote waiting;
            waiting.file = note.file;
            waiting.bytes = left;
            noter(waiting);
            if (error)
                *error = reason;
        }
        return Outcome::Waiting;
    case DurableAppend::Result::Torn:
        // Torn now, its cut-back failed: the note on the disk knows the torn part for ours,
        // and the next resolve appends only what it lacks.
        return Outcome::Waiting;
    }
    return Outcome::Waiting;
}

QSet<QString> NamedLogs(const QStringList &noteFiles) {
    QSet<QString> named;
    QByteArray data;
    for (const QString &path : noteFiles) {
        // Read as regular files only, capped; the others are passed over.
        if (RegularFile::ReadAll(path, RegularFile::kNoteFileLimit, &data) != RegularFile::Read::Ok)
            continue;
        TNote note;
        if (FindBlock(data, &note))
            named.insert(note.file);
        else if (const QString older = OlderFormLog(data); !older.isEmpty())
            named.insert(older);
    }
    return named;
}

} // namespace NotedAppend
