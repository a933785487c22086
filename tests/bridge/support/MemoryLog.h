#pragma once
// A run log kept in memory: every entry in order, with its time-stamp flag.
#include <QList>
#include <QString>
#include <QStringList>

#include "bridge/ClassIpatLog.h"

namespace TestSupport {

class TMemoryLog : public TIpatLog {
public:
    void WriteLog(const QString &text, bool timeStamp = true) override;
    QStringList Lines() const;
    bool Contains(const QString &text) const; // an entry equal to text
    bool Mentions(const QString &part) const; // an entry holding part
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        QString text;
        bool stamped;
    };
    QList<Entry> entries_;
};

} // namespace TestSupport
