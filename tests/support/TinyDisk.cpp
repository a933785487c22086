/*
 * Mounts a size-limited tmpfs over a folder and lets a test fill it, empty it or switch it to
 * read-only, with the destructor undoing the mount.
 */
#include "TinyDisk.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

TTinyDisk::TTinyDisk(const QString &folder, qint64 bytes) : folder_(folder) {
    QDir().mkpath(folder_);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
}

// A lazy unmount detaches the folder even while a file on it is still open.
TTinyDisk::~TTinyDisk() {
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void TTinyDisk::FillUp() {
    QFile fill(folder_ + QStringLiteral("/.fill"));
    if (!fill.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    // Whole blocks go first for speed; single bytes then take up the space that a refused or short
    // block left.
    const QByteArray block(512, 'x');
    while (fill.write(block) == block.size()) {
    }
    // The last bytes: one at a time until the disk refuses.
    while (fill.write("x", 1) == 1) {
    }
}

void TTinyDisk::Free() { QFile::remove(folder_ + QStringLiteral("/.fill")); }

bool TTinyDisk::SetReadOnly(bool on) {
    // A remount sets the flags anew, so nosuid and nodev are repeated to keep them.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0);
    return mounted_ && ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", flags, nullptr) == 0;
}

} // namespace TestSupport
