#pragma once
// A real, small file system for tests of a full disk: a tmpfs of a given size mounted over
// a folder (created when missing) for the life of the object. Mounting needs root, as CI
// has; where it is refused IsMounted() is false and the test skips itself.
#include <QString>

namespace TestSupport {

class TTinyDisk {
public:
    TTinyDisk(const QString &folder, qint64 bytes);
    ~TTinyDisk();
    TTinyDisk(const TTinyDisk &) = delete;
    TTinyDisk &operator=(const TTinyDisk &) = delete;

    bool IsMounted() const { return mounted_; }
    // Fills the disk with a file of its own until no byte more fits.
    void FillUp();
    // Removes that file again.
    void Free();
    // Remounts the disk read-only (on) or writable again; false when the system refuses.
    bool SetReadOnly(bool on);

private:
    QString folder_;
    bool mounted_ = false;
};

} // namespace TestSupport

// Skips the test when the tiny disk could not be mounted.
#define TINY_DISK_OR_SKIP(disk)                                                                          \
    if (!(disk).IsMounted())                                                                             \
    GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)"
