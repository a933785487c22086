#pragma once
// The day's operation and error log: entries kept in memory for the whole run and written
// to Log/Log<yyyyMMdd>.txt beside the program (CP932, CR LF). While the list is to be
// written at the end (SaveOnFree: LogOutput, or an error entry), each entry is also
// appended to the file as it is made (opened, written, flushed and closed per entry), so a
// crash or a kill loses none; Save rewrites the whole file. The file name is fixed at
// creation, so a run past midnight keeps the day it started on.
#include <QString>
#include <QStringList>

class TErrorLog {
public:
    // Reads the folder and LogOutput from Config (the application folder and true when
    // there is no Config). With LogOutput set the day's earlier entries are loaded
    // first; an existing day's file that cannot be read throws std::runtime_error.
    // Takes the complaints that the settings load kept for it.
    TErrorLog();
    // Writes the list when SaveOnFree is set; a failure is reported, never thrown.
    ~TErrorLog();
    TErrorLog(const TErrorLog &) = delete;
    TErrorLog &operator=(const TErrorLog &) = delete;

    QStringList Lines;
    QString LogFileName;
    bool SaveOnFree = false;
    bool ShowErrorDialog = true;

    // "yyyy/MM/dd HH:mm:ss zzz text"
    void AddLine(const QString &text);
    // "yyyy/MM/dd HH:mm:ss zzz [routine] message"
    void Trace(const QString &routine, const QString &message);
    // An error entry of four lines ("エラー : ", "処理 : ", "内容 : ", "詳細 : "); shows
    // them in an error box while ShowErrorDialog is set; sets SaveOnFree.
    void WriteError(int code, const QString &routine, const QString &message, const QString &detail);
    void WriteErrorNoDialog(int code, const QString &routine, const QString &message, const QString &detail);
    // Holds error dialogs back (false) or lets them show again (true).
    void SetShowDialog(bool show);

    // The file for today: AppDir + "/Log/Log" + yyyyMMdd + ".txt".
    QString GetLogFileName() const;

    // Writes the whole list to LogFileName now, replacing the file atomically (the Log
    // folder is created when missing). False on failure, which is shown in an error box
    // unless dialogs are held back; never throws.
    bool Save();
    QString LastSaveError() const { return lastSaveError_; }

private:
    // Appends an entry to the list and, while SaveOnFree is set, to the file. False when
    // the file could not be written.
    bool Add(const QString &entry);
    // Appends one entry to the file, or rewrites the whole file when it does not hold
    // exactly what this log wrote or loaded.
    bool Append(const QString &entry);
    // Writes the whole list, replacing the file atomically; a failure shows a box when asked.
    bool Write(bool reportInBox);
    void AddError(int code, const QString &routine, const QString &message, const QString &detail, bool dialog);
    static QString Stamp();

    QString appDir_;
    QString lastSaveError_;
    // Size of the file as this log last left it; -1 when unknown (then the next entry
    // rewrites the whole file).
    qint64 writtenSize_ = -1;
};

extern TErrorLog *ErrorLog;
