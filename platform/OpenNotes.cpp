#include "platform/OpenNotes.h"

#include "platform/RegularFile.h"
#include "platform/VoteLogNames.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace OpenNotes {

namespace {

#ifdef HANAREI_TEST_SEAMS
bool gWatchRefused = false;
#endif

// What a watch reports of a folder: every change of a file through its name in it, and the
// folder's own move or removal.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// File systems whose every change, whoever makes it, is made by this machine's kernel, so
// that a watch reports it: ext2/3/4, XFS, Btrfs, tmpfs, F2FS, and an overlay (a container's
// own files, changed only through its mount). A network or user-space file system may be
// written by another machine or process the kernel does not see.
bool Watchable(const QString &folder) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // XFS
    case 0x9123683EUL: // Btrfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // F2FS
    case 0x794C7630UL: // overlay
        return true;
    default:
        return false;
    }
}

bool Identity(const QString &folder, quint64 *device, quint64 *inode) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *device = quint64(st.st_dev);
    *inode = quint64(st.st_ino);
    return true;
}

struct TFolder {
    QString path;
    QString pattern;
    int watch = -1;       // -1: not watched; read whole at every ask
    quint64 device = 0;   // the folder watched
    quint64 inode = 0;
    bool whole = false;   // started holds every started note of the folder, but for dirty
    QSet<QString> dirty;  // names to read again: reported changed, or unreadable last time
    QHash<QString, NotedAppend::TNote> started; // by file name: its first block, when started
};

struct TShelf {
    QMutex mutex;
    QString appDir;
    pid_t pid = 0;
    int fd = -1; // the watch's descriptor; -1: none had
    std::vector<TFolder> folders;

    void Reset(const QString &dir) {
        // A child made by fork shares its parent's descriptor (and the events in it): it is
        // closed here, never read, so the parent misses none.
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        appDir = dir;
        pid = ::getpid();
        folders.clear();
        for (const VoteLogNames::TNoteFolder &f : VoteLogNames::NoteFolders(dir)) {
            TFolder folder;
            folder.path = f.folder;
            folder.pattern = f.pattern;
            folders.push_back(folder);
        }
    }

    void Unwatch(TFolder &folder) {
        if (folder.watch >= 0 && fd >= 0)
            ::inotify_rm_watch(fd, folder.watch);
        folder.watch = -1;
        folder.whole = false;
    }

    // Watches the folder as it stands at its path now, if it can be watched.
    void Watch(TFolder &folder) {
        Unwatch(folder);
#ifdef HANAREI_TEST_SEAMS
        if (gWatchRefused)
            return;
#endif
        quint64 device = 0, inode = 0;
        if (!Identity(folder.path, &device, &inode) || !Watchable(folder.path))
            return;
        if (fd < 0)
            fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
            return;
        const int watch = ::inotify_add_watch(fd, QFile::encodeName(folder.path).constData(), kWatchMask);
        quint64 device2 = 0, inode2 = 0;
        if (watch < 0)
            return;
        // The folder watched is the one looked at (not another put in its place meanwhile).
        if (!Identity(folder.path, &device2, &inode2) || device2 != device || inode2 != inode) {
            ::inotify_rm_watch(fd, watch);
            return;
        }
        for (const TFolder &other : folders) {
            if (&other != &folder && other.watch == watch)
                return; // one folder under two names: watched (and read) as the first
        }
        folder.watch = watch;
        folder.device = device;
        folder.inode = inode;
    }

    // Everything the watch reported since the last ask, onto the folders.
    void Drain() {
        if (fd < 0)
            return;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN)
                    return;
                // The watch cannot be read: nothing it said can be trusted any more.
                for (TFolder &folder : folders)
                    folder.whole = false;
                return;
            }
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    for (TFolder &folder : folders)
                        folder.whole = false;
                    continue;
                }
                for (TFolder &folder : folders) {
                    if (folder.watch != event->wd)
                        continue;
                    if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                        if (event->mask & IN_IGNORED)
                            folder.watch = -1; // the system took the watch away
                        folder.whole = false;
                    } else if (event->len > 0 && RegularFile::Matches(QByteArrayView(static_cast<const char *>(event->name)), folder.pattern)) {
                        folder.dirty.insert(QFile::decodeName(event->name));
                    }
                }
            }
        }
    }

    // Reads one note file of the folder into started (or takes it out): a file that is not
    // there now, not a regular file or too large holds no note; one that cannot be read
    // now (no free descriptor) is read again at the next ask.
    static void ReadOne(TFolder &folder, const QString &name) {
        folder.started.remove(name);
        QByteArray data;
        const RegularFile::Read read =
            RegularFile::ReadAll(folder.path + QLatin1Char('/') + name, RegularFile::kNoteFileLimit, &data);
        NotedAppend::TNote note;
        if (read == RegularFile::Read::Ok && NotedAppend::FindBlock(data, &note) && note.Started())
            folder.started.insert(name, note);
        else if (read == RegularFile::Read::Failed)
            folder.dirty.insert(name);
    }

    void Read(TFolder &folder) {
        if (folder.whole) {
            const QSet<QString> dirty = std::exchange(folder.dirty, {});
            for (const QString &name : dirty)
                ReadOne(folder, name);
            return;
        }
        // Read whole (after the watch began, so that a change after a file's read is
        // reported); whole only when watched and listed: a folder not there now, or that
        // cannot be listed now, is read whole at the next ask.
        folder.started.clear();
        folder.dirty.clear();
        bool listed = false;
        for (const QString &name : RegularFile::Names(folder.path, folder.pattern, &listed))
            ReadOne(folder, name);
        folder.whole = folder.watch >= 0 && listed;
    }

    // Whether the folder at the path is still the one watched (a folder moved away and
    // another put in its place, or the path's folder removed, is read whole again).
    bool StillWatched(const TFolder &folder) const {
        quint64 device = 0, inode = 0;
        return folder.watch >= 0 && Identity(folder.path, &device, &inode) && device == folder.device &&
               inode == folder.inode;
    }
};

TShelf &Shelf() {
    static TShelf shelf;
    return shelf;
}

} // namespace

QList<NotedAppend::TNote> Started(const QString &appDir) {
    TShelf &shelf = Shelf();
    const QMutexLocker locker(&shelf.mutex);
    if (shelf.appDir != appDir || shelf.pid != ::getpid())
        shelf.Reset(appDir);
    shelf.Drain();
    QList<NotedAppend::TNote> started;
    for (TFolder &folder : shelf.folders) {
        if (!shelf.StillWatched(folder)) {
            shelf.Watch(folder);
            folder.whole = false;
        }
        shelf.Read(folder);
        for (const NotedAppend::TNote &note : std::as_const(folder.started))
            started.append(note);
    }
    return started;
}

#ifdef HANAREI_TEST_SEAMS
void RefuseWatchForTests(bool refuse) {
    const QMutexLocker locker(&Shelf().mutex);
    gWatchRefused = refuse;
    Shelf().Reset(QString());
}
#endif

} // namespace OpenNotes
