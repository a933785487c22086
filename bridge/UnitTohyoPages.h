#pragma once
// The page texts of a vote run, shared by the bet and WIN5 bet converters: the leading bet
// records of the right length, 50 numbered entries a page, at most 54 pages.
#include <QString>
#include <QStringList>
#include <functional>

class TIpatLog;

namespace TohyoPages {

constexpr int kPageSize = 50;
constexpr int kMaxPages = 54;

// Turns one bet record into its site code for the given place in its page: 0, or the
// converter's failure code.
using Convert = std::function<int(int place, const QString &record, QString &code)>;

// The leading records of recordLength in bets make the run; none gives -1 ("有効な投票が存在
// しない"), with pageCount and pages left as they were. Otherwise pageCount is set, pages is
// cleared, begin is called, and each page is filled with "<entryPrefix>NN=<code>&" entries
// (the entries past the records are "0"); the first non-zero result of convert is returned.
// A non-empty element past the pages of that run gives -900 before anything is converted.
// Success writes successLog(count) to log and returns 0; more than 54 pages or an exception
// writes "パラメタ変換時に例外発生 …… " and returns -999.
// The most a bet record can cost: its stake in units of 100 yen (the digits of the record
// from stakeAt, counted from 0, stakeDigits long) times the combinations of its flag fields
// (fields of 18 flags from position 11, at least one combination each; none when fields is
// 0) times factor (the combinations a caller counted itself); 0 for a record of another
// length or a stake that is not all digits.
qint64 MostAmount(const QString &record, int recordLength, int stakeAt, int stakeDigits, int fields, qint64 factor);

int ConvertPages(TIpatLog &log, const QStringList &bets, int recordLength, const QString &entryPrefix,
                 const Convert &convert, int &pageCount, QStringList &pages, const std::function<void()> &begin,
                 const std::function<QString(int count)> &successLog);

} // namespace TohyoPages
