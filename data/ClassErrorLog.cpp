#include "data/ClassErrorLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <stdexcept>

#include "data/ClassConfig.h"
#include "platform/AppPaths.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/MessageBox.h"

TErrorLog *ErrorLog = nullptr;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Complaints of the settings load are failures of the settings file.
constexpr int kConfigProblemCode = -900;
const QString kConfigRoutine = QStringLiteral("設定ファイル読込");

// Splits the file's text into lines as the string list reads them: CR LF, LF or CR end
// a line, and a last line break adds no empty line.
QStringList SplitLines(const QString &text) {
    QString s = text;
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (s.isEmpty())
        return {};
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s.split(QLatin1Char('\n'));
}

} // namespace

TErrorLog::TErrorLog() {
    bool logOutput = true;
    if (Config) {
        appDir_ = Config->AppDir;
        logOutput = Config->LogOutput;
    } else {
        appDir_ = AppPaths::AppDir();
    }
    LogFileName = GetLogFileName();
    SaveOnFree = logOutput;
    ShowErrorDialog = true;
    if (logOutput && QFile::exists(LogFileName)) {
        QFile in(LogFileName);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("%1: %2").arg(LogFileName, in.errorString()).toStdString());
        const QByteArray bytes = in.readAll();
        Lines = SplitLines(Sjis::DecodeLossy(bytes));
        // Entries are appended to what was loaded, unless its last line was cut short.
        if (bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r'))
            writtenSize_ = bytes.size();
    } else if (!QFile::exists(LogFileName)) {
        writtenSize_ = 0;
    }
    if (Config) {
        for (const TConfigProblem &p : Config->TakeProblems())
            WriteErrorNoDialog(kConfigProblemCode, kConfigRoutine, p.Message, p.Detail);
    }
}

TErrorLog::~TErrorLog() {
    if (SaveOnFree)
        Save();
}

QString TErrorLog::Stamp() {
    return QLocale::c().toString(Clock::Now(), QStringLiteral("yyyy/MM/dd HH:mm:ss zzz"));
}

QString TErrorLog::GetLogFileName() const {
    return appDir_ + QStringLiteral("/Log/Log") + QLocale::c().toString(Clock::Today(), QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".txt");
}

void TErrorLog::AddLine(const QString &text) { Add(Stamp() + QLatin1Char(' ') + text); }

void TErrorLog::Trace(const QString &routine, const QString &message) {
    Add(Stamp() + QStringLiteral(" [") + routine + QStringLiteral("] ") + message);
}

bool TErrorLog::Add(const QString &entry) {
    Lines << entry;
    // A list that is written at the end goes to the file entry by entry, so that a crash or
    // a kill loses none of it.
    return !SaveOnFree || Append(entry);
}

bool TErrorLog::Append(const QString &entry) {
    // The file holds exactly what this log wrote or loaded (writtenSize_ bytes): the entry
    // goes after it. Otherwise (an earlier run's file, a last line cut short, a failed
    // write, a file changed from outside) the whole list replaces the file.
    QFile file(LogFileName);
    const qint64 size = file.exists() ? file.size() : 0;
    if (writtenSize_ < 0 || size != writtenSize_)
        return Write(false);
    const QByteArray bytes = Sjis::EncodeLossy(entry) + "\r\n";
    if (size == 0)
        QDir().mkpath(QFileInfo(LogFileName).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush()) {
        lastSaveError_ = file.errorString();
        qWarning("error log entry not written: %s", qPrintable(lastSaveError_));
        writtenSize_ = -1;
        return false;
    }
    file.close();
    writtenSize_ = size + bytes.size();
    return true;
}

void TErrorLog::AddError(int code, const QString &routine, const QString &message, const QString &detail,
                         bool dialog) {
    const QString body = QStringLiteral("エラー : ") + QString::number(code) + kCrLf + QStringLiteral("処理 : ") +
                         routine + kCrLf + QStringLiteral("内容 : ") + message + kCrLf + QStringLiteral("詳細 : ") +
                         detail;
    SaveOnFree = true;
    // The entry reaches the day's file now, before its box, which may stay open until the
    // program is ended from outside; a failed write is reported before the box.
    const bool written = Add(Stamp() + QLatin1Char(' ') + body);
    if (dialog) {
        if (!written)
            Save();
        MessageBox::Critical(nullptr, QStringLiteral("エラー"), body);
    }
}

void TErrorLog::WriteError(int code, const QString &routine, const QString &message, const QString &detail) {
    AddError(code, routine, message, detail, ShowErrorDialog);
}

void TErrorLog::WriteErrorNoDialog(int code, const QString &routine, const QString &message, const QString &detail) {
    AddError(code, routine, message, detail, false);
}

void TErrorLog::SetShowDialog(bool show) { ShowErrorDialog = show; }

bool TErrorLog::Save() { return Write(ShowErrorDialog); }

bool TErrorLog::Write(bool reportInBox) {
    QByteArray bytes;
    for (const QString &line : std::as_const(Lines)) {
        bytes += Sjis::EncodeLossy(line);
        bytes += "\r\n";
    }
    QString error;
    if (AtomicSave::Write(LogFileName, bytes, &error)) {
        lastSaveError_.clear();
        writtenSize_ = bytes.size();
        return true;
    }
    lastSaveError_ = error;
    writtenSize_ = -1;
    qWarning("error log not saved: %s", qPrintable(error));
    if (reportInBox)
        MessageBox::Critical(nullptr, QStringLiteral("エラー"), QStringLiteral("ログファイル書込エラー") + kCrLf + error);
    return false;
}
