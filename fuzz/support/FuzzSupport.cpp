#include "fuzz/support/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>

#include "data/ClassErrorLog.h"
#include "platform/AppPaths.h"
#include "platform/MessageBox.h"

namespace FuzzSupport {

namespace {

struct TProcess {
    int argc = 1;
    char name[8] = "fuzzer";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    // In memory where the machine has it: the collector syncs every append.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/hanarei-fuzz-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/hanarei-fuzz-XXXXXX")};

    TProcess() {
        const QString home = dir.path() + QStringLiteral("/app");
        QDir().mkpath(home);
        qputenv("HANAREI_HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        AppPaths::SetAppDir(home);
        MessageBox::SetHandler([](const MessageBox::Request &r) { return MessageBox::DefaultAnswer(r); });
    }
};

// Oracles that the current code does not hold yet, whose mends are under way: the harnesses
// check them, but a failure does not stop the run. Remove a name once its mend has landed
// (and move its inputs from pending/ to regress/).
// Oracles whose mends are under way elsewhere: their failures are written to the error
// stream but do not fail the run (none at present).
constexpr std::array<const char *, 0> kPendingOracles{};

bool IsPending(const char *oracle) {
    if (qgetenv("HANAREI_FUZZ_STRICT") == "1")
        return false;
    for (const char *pending : kPendingOracles)
        if (std::strcmp(pending, oracle) == 0)
            return true;
    return false;
}

TProcess &Process() {
    static TProcess *process = new TProcess; // lives to the end of the process
    return *process;
}

} // namespace

QString AppDir() { return Process().dir.path() + QStringLiteral("/app"); }

QString FreshDir(const QString &name) {
    const QString path = AppDir() + QStringLiteral("/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

TErrorLog &FreshErrorLog() {
    AppDir();
    static TErrorLog *log = [] {
        auto *l = new TErrorLog; // lives to the end of the process, never saved
        l->SetShowDialog(false);
        return l;
    }();
    log->Lines.clear();
    log->SaveOnFree = false;
    return *log;
}

void Check(bool ok, const char *oracle, const QString &detail) {
    if (ok)
        return;
    if (IsPending(oracle)) {
        static QSet<QByteArray> reported;
        if (!reported.contains(oracle)) {
            reported.insert(oracle);
            std::fprintf(stderr, "\n*** pending oracle failed (not enforced): %s\n%s\n", oracle,
                         detail.toUtf8().constData());
        }
        return;
    }
    std::fprintf(stderr, "\n*** oracle failed: %s\n%s\n", oracle, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QByteArray Snapshot(const QString &folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(QDir(folder).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    QByteArray out;
    for (auto i = files.cbegin(); i != files.cend(); ++i)
        out += i.key().toUtf8() + '\n' + i.value() + '\n';
    return out;
}

} // namespace FuzzSupport
