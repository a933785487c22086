// A small program that makes every kind of file-writing step once in the folder it is given
// (create, write, cut back, write, rename, create, remove) and says "done". Built twice: on
// this build's platform_core, and on FileWrite compiled as a release build has it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <unistd.h>

#include "platform/FileWrite.h"

namespace {

int Failed(const QString &reason) {
    std::fprintf(stderr, "probe: %s\n", qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2)
        return Failed(QStringLiteral("usage: probe <folder>"));
    const QString folder = QFile::decodeName(argv[1]);
    QString reason;
    {
        const int fd = FileWrite::OpenForAppend(folder + "/probe.log", &reason);
        if (fd < 0)
            return Failed(reason);
        QFile file; // opened from its descriptor: a file without a name of its own
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return Failed(file.errorString());
        }
        if (!FileWrite::WriteAndSync(file, "line 1\n", &reason) || !FileWrite::CutBack(file, 0, &reason)
            || !FileWrite::WriteAndSync(file, "line 2\n", &reason))
            return Failed(reason);
    }
    if (!FileWrite::Rename(folder + "/probe.log", folder + "/kept.log", &reason))
        return Failed(reason);
    const int fd = FileWrite::OpenForAppend(folder + "/gone.log", &reason);
    if (fd < 0)
        return Failed(reason);
    ::close(fd);
    if (!FileWrite::Remove(folder + "/gone.log", &reason))
        return Failed(reason);
    std::puts("done");
    return 0;
}
