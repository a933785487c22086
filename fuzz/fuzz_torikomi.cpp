// The vote-log collector. The input gives up to three vote logs, which append fails and
// how much of it reached the disk before it failed. Oracles: a run broken by a half-written
// append and completed by the next run leaves the same files, byte for byte, as a run that
// never failed; no line of a log is lost or doubled (every non-blank line is in a day file
// or kept aside); no vote log, claimed log or journal is left; every file ends whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <stdexcept>

#include "data/ClassErrorLog.h"
#include "desk/history/ClassTorikomiTohyoLog.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/FolderLock.h"

using FuzzSupport::Check;

namespace {

// Fails the append numbered failAt (0-based) after writing only its first cut bytes.
class THalfWrite : public TTorikomiTohyoLog {
public:
    THalfWrite(const QString &folder, TErrorLog &log, int failAt, int cutPermille)
        : TTorikomiTohyoLog(folder, log), failAt_(failAt), cutPermille_(cutPermille) {}
    bool Failed() const { return failed_; }

protected:
    void AppendBytes(const QString &path, const QByteArray &bytes) override {
        if (appends_++ != failAt_) {
            TTorikomiTohyoLog::AppendBytes(path, bytes);
            return;
        }
        failed_ = true;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(bytes.left(bytes.size() * cutPermille_ / 1000));
        throw std::runtime_error("the disk is full");
    }

private:
    int failAt_;
    int cutPermille_;
    int appends_ = 0;
    bool failed_ = false;
};

void WriteLogs(const QString &folder, const QList<QPair<QString, QByteArray>> &logs) {
    for (const auto &log : logs) {
        QFile f(folder + QLatin1Char('/') + log.first);
        Check(f.open(QIODevice::WriteOnly) && f.write(log.second) == log.second.size(), "the fixture is written");
    }
}

int NonBlankLines(const QByteArray &bytes) {
    int n = 0;
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &l : lines)
        n += l.trimmed().isEmpty() ? 0 : 1;
    return n;
}

// Checks the folder after a completed run; returns its lines folded.
int CheckFolder(const QString &folder) {
    int lines = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name == TFolderLock::FileName())
            continue; // the writers' advisory lock: an empty file that holds no lines
        Check(!name.endsWith(QStringLiteral(".log"), Qt::CaseInsensitive) &&
                  !name.endsWith(TTorikomiTohyoLog::ClaimSuffix()) && name != TTorikomiTohyoLog::JournalName(),
              "no vote log, claimed log or journal is left", name);
        QFile f(path);
        Check(f.open(QIODevice::ReadOnly), "a folded file can be read", name);
        const QByteArray bytes = f.readAll();
        Check(bytes.endsWith("\r\n"), "a folded file ends with a whole line", name);
        lines += int(RirekiDayFile::ReadLines(path).size());
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::AppDir();
    FuzzedDataProvider in(data, size);
    const int failAt = in.ConsumeIntegralInRange<int>(0, 7);
    const int cut = in.ConsumeIntegralInRange<int>(0, 1000);
    static const char *const kPrefixes[] = {"ipat", "nar", "ipatWin5", "IPAT"};
    QList<QPair<QString, QByteArray>> logs;
    int inputLines = 0;
    for (int i = 0; i < 3 && in.remaining_bytes() > 0; ++i) {
        const char *prefix = kPrefixes[in.ConsumeIntegralInRange<int>(0, 3)];
        const std::string text = i < 2 ? in.ConsumeRandomLengthString(1 << 16) : in.ConsumeRemainingBytesAsString();
        const QByteArray bytes(text.data(), qsizetype(text.size()));
        logs.append({QLatin1String(prefix) + QStringLiteral("26121712000") + QString::number(i) + QStringLiteral(".log"), bytes});
        inputLines += NonBlankLines(bytes);
    }

    TErrorLog &errorLog = FuzzSupport::FreshErrorLog();
    const QString clean = FuzzSupport::FreshDir(QStringLiteral("clean"));
    WriteLogs(clean, logs);
    Check(TTorikomiTohyoLog(clean, errorLog).Run() == 0, "a run without failures succeeds");
    const int folded = CheckFolder(clean);
    Check(folded == inputLines, "no line is lost or doubled",
          QStringLiteral("%1 lines in the logs, %2 in the files").arg(inputLines).arg(folded));

    const QString broken = FuzzSupport::FreshDir(QStringLiteral("broken"));
    WriteLogs(broken, logs);
    THalfWrite half(broken, errorLog, failAt, cut);
    const int first = half.Run();
    Check(half.Failed() ? first == -999 : first == 0, "a failed append stops the run with -999");
    Check(TTorikomiTohyoLog(broken, errorLog).Run() == 0, "the next run completes the broken one");
    CheckFolder(broken);
    Check(FuzzSupport::Snapshot(broken) == FuzzSupport::Snapshot(clean),
          "a broken run completed by the next leaves the files of a run without failures");
    return 0;
}
