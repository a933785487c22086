#pragma once
// Where the bridge's steps write their run-log entries: time-stamped lines or text as it
// stands (a caption, a page's markup). The session engine writes them to its run-log
// file; tests keep them in memory.
#include <QString>

class TIpatLog {
public:
    virtual ~TIpatLog() = default;
    virtual void WriteLog(const QString &text, bool timeStamp = true) = 0;
};
