/*
 * Keeps entries in call order and answers each query by scanning them from the start.
 */
#include "tests/bridge/support/MemoryLog.h"

namespace TestSupport {

void TMemoryLog::WriteLog(const QString &text, bool timeStamp) { entries_.append({text, timeStamp}); }

QStringList TMemoryLog::Lines() const {
    QStringList out;
    for (const Entry &e : entries_)
        out.append(e.text);
    return out;
}

// The whole entry must match, including case; use Mentions for a fragment.
bool TMemoryLog::Contains(const QString &text) const { return Lines().contains(text); }

bool TMemoryLog::Mentions(const QString &part) const {
    for (const Entry &e : entries_)
        if (e.text.contains(part))
            return true;
    return false;
}

} // namespace TestSupport
