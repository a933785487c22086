#include "data/ClassErrorLog.h"

#include <QFile>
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
        Lines = SplitLines(Sjis::DecodeLossy(in.readAll()));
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

void TErrorLog::AddLine(const QString &text) { Lines << Stamp() + QLatin1Char(' ') + text; }

void TErrorLog::Trace(const QString &routine, const QString &message) {
    Lines << Stamp() + QStringLiteral(" [") + routine + QStringLiteral("] ") + message;
}

void TErrorLog::AddError(int code, const QString &routine, const QString &message, const QString &detail,
                         bool dialog) {
    const QString body = QStringLiteral("エラー : ") + QString::number(code) + kCrLf + QStringLiteral("処理 : ") +
                         routine + kCrLf + QStringLiteral("内容 : ") + message + kCrLf + QStringLiteral("詳細 : ") +
                         detail;
    Lines << Stamp() + QLatin1Char(' ') + body;
    SaveOnFree = true;
    if (dialog) {
        // The entry reaches the day's file before the box, which may stay open until the
        // program is ended from outside.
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

bool TErrorLog::Save() {
    QByteArray bytes;
    for (const QString &line : std::as_const(Lines)) {
        bytes += Sjis::EncodeLossy(line);
        bytes += "\r\n";
    }
    QString error;
    if (AtomicSave::Write(LogFileName, bytes, &error)) {
        lastSaveError_.clear();
        return true;
    }
    lastSaveError_ = error;
    qWarning("error log not saved: %s", qPrintable(error));
    if (ShowErrorDialog)
        MessageBox::Critical(nullptr, QStringLiteral("エラー"), QStringLiteral("ログファイル書込エラー") + kCrLf + error);
    return false;
}
