#include "bridge/ClassIpatInFlight.h"

#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/CommaText.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/Sjis.h"
#include "platform/VoteLogNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IpatInFlight {
namespace {

const QString kTag1 = QStringLiteral("TOLVASENDING001");
const QString kTag2 = QStringLiteral("TOLVASENDING002");
const QString kTag3 = QStringLiteral("TOLVASENDING003");
// The state of a record of the current version: one byte right after the tag and its comma.
constexpr qint64 kStateAt = 16;
const QString kSent = QStringLiteral("S");
const QString kResultRead = QStringLiteral("R");
const QByteArray kNoted1 = "TOLVALOGGING001,";
const QByteArray kNoted2 = "TOLVALOGGING002,";
constexpr int kMaxCodes = 2700;

QString Stamp(const QDateTime &t, const QString &format) { return QLocale::c().toString(t, format); }

bool Fail(QString *why, const QString &text) {
    if (why)
        *why = text;
    return false;
}

// The first line and the codes of a record of the current version.
QByteArray HeadBytes(bool resultRead, const QString &kind, const QDateTime &sent, const QString &sendPath, qint64 amount,
                     const QStringList &codes, const QString &account, qsizetype lineBytes) {
    QStringList text{CommaText::Join({kTag3, resultRead ? kResultRead : kSent, kind, Stamp(sent, QStringLiteral("yyyyMMddHHmmss")), sendPath,
                                      QString::number(amount), QString::number(codes.size()), account,
                                      QString::number(lineBytes)})};
    text += codes;
    return Sjis::EncodeLossy(text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The record's part before its vote-log note (head, codes, records if bought) and where it
// ends; false with *why when data is not a record.
bool ParseHead(const QByteArray &data, TRecord *r, qsizetype *end, QString *why) {
    const qsizetype firstEnd = data.indexOf("\r\n");
    if (firstEnd < 0)
        return Fail(why, QStringLiteral("no first line"));
    const QStringList f = CommaText::Split(Sjis::DecodeLossy(data.left(firstEnd)));
    const QString tag = f.value(0);
    if (!((tag == kTag1 && f.size() == 6) || (tag == kTag2 && f.size() == 8) || (tag == kTag3 && f.size() == 9)))
        return Fail(why, QStringLiteral("not an in-flight record"));
    r->version = tag == kTag1 ? 1 : tag == kTag2 ? 2 : 3;
    // The fields after the state (the third version's second field) as the second version has them.
    const int s = r->version == 3 ? 1 : 0;
    if (s && f.at(1) != kSent && f.at(1) != kResultRead)
        return Fail(why, QStringLiteral("the record's state is not one"));
    r->resultRead = s && f.at(1) == kResultRead;
    r->kind = f.at(s + 1);
    r->sent = QLocale::c().toDateTime(f.at(s + 2), QStringLiteral("yyyyMMddHHmmss"));
    r->sendPath = f.at(s + 3);
    bool okAmount = false, okCodes = false, okBytes = true;
    r->amount = f.at(s + 4).toLongLong(&okAmount);
    const int codes = f.at(s + 5).toInt(&okCodes);
    qint64 lineBytes = 0;
    if (r->version >= 2) {
        r->account = f.at(s + 6);
        lineBytes = f.at(s + 7).toLongLong(&okBytes);
    }
    if (!okAmount || !okCodes || !okBytes || codes < 0 || codes > kMaxCodes || lineBytes < 0 ||
        (r->kind != QLatin1String("IPAT") && r->kind != QLatin1String("WIN5")))
        return Fail(why, QStringLiteral("the first line is not a record's"));
    qsizetype at = firstEnd + 2;
    for (int i = 0; i < codes; ++i) {
        const qsizetype next = data.indexOf("\r\n", at);
        if (next < 0)
            return Fail(why, QStringLiteral("fewer codes than announced"));
        r->codes.append(QString::fromLatin1(data.mid(at, next - at)));
        at = next + 2;
    }
    if (lineBytes > data.size() - at)
        return Fail(why, QStringLiteral("fewer vote-log records than announced"));
    r->lines = data.mid(at, lineBytes);
    if (!r->lines.isEmpty() && !r->lines.endsWith("\r\n"))
        return Fail(why, QStringLiteral("the vote-log records are not whole lines"));
    *end = at + lineBytes;
    return true;
}

// The older vote-log part: "TOLVALOGGING001,<log>,<offset>,<size>,OPEN|DONE" CR LF, bytes.
bool ParseNoted1(const QByteArray &data, qsizetype at, TRecord *r) {
    const qsizetype lineEnd = data.indexOf("\r\n", at);
    if (lineEnd < 0)
        return false;
    const QStringList f = CommaText::Split(Sjis::DecodeLossy(data.mid(at, lineEnd - at)));
    bool okOffset = false, okSize = false;
    const qint64 offset = f.value(2).toLongLong(&okOffset);
    const qint64 size = f.value(3).toLongLong(&okSize);
    const QString open = f.value(4);
    if (f.size() != 5 || !okOffset || !okSize || offset < -1 || size <= 0 ||
        (open != QLatin1String("OPEN") && open != QLatin1String("DONE")) || data.size() - (lineEnd + 2) != size)
        return false;
    r->note.file = f.at(1);
    r->note.offset = offset;
    r->note.bytes = data.mid(lineEnd + 2);
    r->keepOpen = open == QLatin1String("OPEN");
    return true;
}

// The part after the head: nothing, or a vote-log note of either version.
bool ParseNoted(const QByteArray &data, qsizetype at, TRecord *r, QString *why) {
    if (at == data.size())
        return true;
    const QByteArrayView rest = QByteArrayView(data).sliced(at);
    if (rest.startsWith(kNoted1)) {
        if (!ParseNoted1(data, at, r))
            return Fail(why, QStringLiteral("the vote-log note is not whole"));
    } else if (rest.startsWith(kNoted2)) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        const QByteArray open = lineEnd < 0 ? QByteArray() : data.mid(at + kNoted2.size(), lineEnd - at - kNoted2.size());
        qsizetype end = -1;
        if ((open != "OPEN" && open != "DONE") || !NotedAppend::ReadBlock(data, lineEnd + 2, &r->note, &end) ||
            end != data.size())
            return Fail(why, QStringLiteral("the vote-log note is not whole"));
        r->keepOpen = open == "OPEN";
    } else {
        return Fail(why, QStringLiteral("something other than a vote-log note follows the codes"));
    }
    if (!NotedAppend::NamesALog(r->note))
        return Fail(why, QStringLiteral("the note names %1, which is no vote log").arg(r->note.file));
    r->noted = true;
    return true;
}

// The record at path whole, and where its note begins; Read::Ok or why not.
Read Load(const QString &path, QByteArray *data, TRecord *r, qsizetype *headEnd, QString *why) {
    QString reason;
    const RegularFile::Read got = RegularFile::ReadAll(path, RegularFile::kNoteFileLimit, data, &reason);
    if (got == RegularFile::Read::Missing) {
        Fail(why, RegularFile::Why(got));
        return Read::Missing;
    }
    if (got != RegularFile::Read::Ok) {
        Fail(why, RegularFile::Why(got, reason));
        return Read::Unreadable;
    }
    *r = TRecord();
    if (!ParseHead(*data, r, headEnd, why) || !ParseNoted(*data, *headEnd, r, why))
        return Read::Unreadable;
    return Read::Ok;
}

// The record at path to be rewritten; false with *error when it cannot be read.
bool LoadToRewrite(const QString &path, QByteArray *data, TRecord *r, qsizetype *headEnd, QString *error) {
    QString why;
    if (Load(path, data, r, headEnd, &why) == Read::Ok)
        return true;
    return Fail(error, path + QStringLiteral(": the record cannot be read (") + why + QLatin1Char(')'));
}

// Rewrites path as its head followed by tail.
bool Rewrite(const QString &path, const QByteArray &tail, QString *error) {
    QByteArray data;
    TRecord r;
    qsizetype headEnd = 0;
    return LoadToRewrite(path, &data, &r, &headEnd, error) && AtomicSave::Write(path, data.left(headEnd) + tail, error);
}

} // namespace

QString Folder() { return VoteLogNames::InFlightFolder(AppPaths::AppDir()); }

QString LockFileName() { return QStringLiteral("ipatlog.lock"); }

#ifdef HANAREI_TEST_SEAMS
namespace {
std::function<void(const QString &)> gHoldSeam;
} // namespace

void SetHoldSeamForTests(std::function<void(const QString &lockFile)> seam) { gHoldSeam = std::move(seam); }
#endif

bool THold::Take(const QString &path) {
    Release();
    heldByAnother_ = false;
    error_.clear();
    const QString lockFile = path + QStringLiteral(".lock");
    const QByteArray lockName = QFile::encodeName(lockFile);
    const auto cannot = [&](const QString &why) {
        error_ = lockFile + QStringLiteral(": ") + why;
        return false;
    };
    // Whoever lets go of a record that is gone removes its lock file (Release), and a file
    // can be put under the name meanwhile: the hold is the lock of the file that stands under
    // the name once it is locked. Nobody removes a lock file without holding it, so the name
    // keeps that file until this hold lets it go.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = TFolderLock::OpenLockFile(lockFile);
        if (fd < 0)
            return cannot(errno == EINVAL ? QStringLiteral("not a regular file")
                                          : QString::fromLocal8Bit(std::strerror(errno)));
#ifdef HANAREI_TEST_SEAMS
        if (gHoldSeam)
            gHoldSeam(lockFile);
#endif
        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            heldByAnother_ = error == EWOULDBLOCK;
            return cannot(QString::fromLocal8Bit(std::strerror(error)));
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(lockName.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            path_ = path;
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return cannot(QStringLiteral("replaced each time it was locked"));
}

void THold::Release() {
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) != 0 && errno == ENOENT)
        ::unlink(QFile::encodeName(path_ + QStringLiteral(".lock")).constData());
    ::close(fd_); // closing the only descriptor lets the lock go
    fd_ = -1;
    path_.clear();
}

QString LogPrefix(const QString &kind) {
    return kind == QLatin1String("WIN5") ? QStringLiteral("ipatWin5") : QStringLiteral("ipat");
}

QString Write(const QString &folder, const TPage &page, const QDateTime &now, THold *hold, QString *error) {
    QByteArray lines;
    for (const QString &r : page.records)
        lines += Sjis::EncodeLossy(r) + "\r\n";
    const QByteArray bytes =
        HeadBytes(false, page.kind, now, page.sendPath, page.amount, page.codes, page.account, lines.size()) + lines;
    THold own;
    THold &held = hold ? *hold : own;
    QDir().mkpath(folder); // the hold's lock file goes beside the record
    // The stamp orders the records; the process id and the number keep two writers apart.
    const QString stem = folder + QStringLiteral("/sending-") + Stamp(now, QStringLiteral("yyyyMMddHHmmsszzz")) +
                         QLatin1Char('-') + QString::number(::getpid()) + QLatin1Char('-');
    for (int n = 1; n <= 1000; ++n) {
        const QString path = stem + QString::number(n) + QStringLiteral(".jnl");
        // Held before it exists: nobody ever finds the record without its writer's hold.
        if (!held.Take(path)) {
            if (held.HeldByAnother())
                continue;
            // Never a record without its writer's hold: the page is not sent.
            Fail(error, held.Error());
            return QString();
        }
        bool exists = false;
        if (AtomicSave::WriteNew(path, bytes, error, &exists))
            return path;
        held.Release();
        if (!exists)
            return QString();
    }
    Fail(error, stem + QStringLiteral("*: no free name"));
    return QString();
}

Read ReadRecord(const QString &path, TRecord *record, QString *why) {
    QByteArray data;
    qsizetype headEnd = 0;
    TRecord r;
    const Read got = Load(path, &data, &r, &headEnd, why);
    if (got == Read::Ok && record)
        *record = r;
    return got;
}

bool MarkResultRead(const QString &path, QString *error) {
    // Opened as the record itself, never created: a record gone stays gone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(error, path + QStringLiteral(": the record cannot be opened"));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(error, path + QStringLiteral(": not a regular file"));
    const QByteArray head = Sjis::EncodeLossy(kTag3 + QLatin1Char(','));
    char at[kStateAt + 1] = {};
    if (::pread(fd, at, sizeof at, 0) != qint64(sizeof at) || QByteArray(at, kStateAt) != head ||
        (at[kStateAt] != 'S' && at[kStateAt] != 'R'))
        return Fail(error, path + QStringLiteral(": not a record whose state can be set"));
    if (at[kStateAt] == 'R')
        return true;
    // One byte written over in place: no room is taken where a block is rewritten in place;
    // on a copy-on-write file system (btrfs, ZFS) the block is written anew, which a full
    // disk can refuse: the record then stays "S" and the caller is told.
    QString reason;
    if (::lseek(fd, kStateAt, SEEK_SET) != kStateAt || !FileWrite::WriteAndSync(file, "R", &reason))
        return Fail(error, path + QStringLiteral(": ") + reason);
    return true;
}

bool Note(const QString &path, const NotedAppend::TNote &note, bool keepOpen, QString *error) {
    return Rewrite(path, kNoted2 + (keepOpen ? "OPEN" : "DONE") + "\r\n" + NotedAppend::Block(note), error);
}

bool Unnote(const QString &path, QString *error) {
    QByteArray data;
    TRecord r;
    qsizetype headEnd = 0;
    if (!LoadToRewrite(path, &data, &r, &headEnd, error))
        return false;
    if (r.version == 1)
        return AtomicSave::Write(path, data.left(headEnd), error);
    // The page's logged records are no longer what it logs if bought: only the user's closing
    // is left, so the records go with the note.
    return AtomicSave::Write(path, HeadBytes(r.resultRead, r.kind, r.sent, r.sendPath, r.amount, r.codes, r.account, 0), error);
}

bool Settle(const QString &path, QString *error) {
    QString reason;
    if (FileWrite::Remove(path, &reason))
        return true;
    return Fail(error, path + QStringLiteral(": ") + reason);
}

bool MoveTo(const QString &path, const QString &sub, QString *moved, QString *error) {
    QString reason;
    const QString to = FileWrite::MoveInto(path, QFileInfo(path).absolutePath() + QLatin1Char('/') + sub, &reason);
    if (to.isEmpty())
        return Fail(error, reason);
    if (moved)
        *moved = to;
    return true;
}

QStringList Leftovers(const QString &folder) {
    // A lock file whose record is gone and that nobody holds (its holder was killed between
    // the record's removal and its own): the hold taken on it lets it go with the record.
    for (const QString &name : RegularFile::Names(folder, QStringLiteral("sending-*.jnl.lock"))) {
        const QString record = folder + QLatin1Char('/') + name.chopped(5);
        struct stat st {};
        if (::lstat(QFile::encodeName(record).constData(), &st) != 0 && errno == ENOENT)
            THold().Take(record);
    }
    QStringList out;
    for (const QString &name : RegularFile::Names(folder, QStringLiteral("sending-*.jnl")))
        out.append(folder + QLatin1Char('/') + name);
    return out;
}

QStringList Strangers(const QString &folder) {
    const QStringList regular = RegularFile::Names(folder, QStringLiteral("sending-*.jnl"));
    QStringList out;
    const QStringList all = QDir(folder).entryList({QStringLiteral("sending-*.jnl")},
                                                   QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : all)
        if (!regular.contains(name))
            out.append(folder + QLatin1Char('/') + name);
    return out;
}

QString LeftoverLine(const QString &path) {
    TRecord r;
    QString what;
    if (ReadRecord(path, &r) == Read::Ok)
        what = QStringLiteral("（%1 %2 %3円 %4件 %5）")
                   .arg(r.kind, Stamp(r.sent, QStringLiteral("yyyyMMddHHmmss")), QString::number(r.amount),
                        QString::number(r.codes.size()), r.sendPath);
    else
        what = QStringLiteral("（内容を読めません）");
    return QStringLiteral("送信後の結果が確認されていない投票があります：") + QFileInfo(path).fileName() + what
           + QStringLiteral(" ＩＰＡＴ照会メニューで投票内容を必ずご確認下さい。");
}

} // namespace IpatInFlight
