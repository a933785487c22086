#pragma once
// The run log of one bridge call: "IpatLog\Ipat<yyyymmdd_hhnnss>.txt" in the data folder,
// Shift-JIS with CR LF, each entry appended whole in one write at the file's end (two calls
// of the same second share the file, the second continuing after the first's lines; two
// hosts at the same instant interleave whole entries). The file is
// created readable by its owner only. A write failure is remembered, never thrown: a
// log that cannot be written must not turn placed bets into a failure.
#include <QDateTime>
#include <QString>

#include "bridge/ClassIpatLog.h"

class TIpatRunLog : public TIpatLog {
public:
    // created: the engine's creation time (names the file). Creates the folder.
    explicit TIpatRunLog(const QDateTime &created);

    void WriteLog(const QString &text, bool timeStamp = true) override;
    QString FileName() const { return fileName_; }
    bool WriteFailed() const { return failed_; }
    // Removes the file (the instant deposit's success).
    void DeleteFile();

private:
    QString fileName_;
    bool failed_ = false;
};
