/*
 * Works out the highest cost of a bet record and lays a list of bets out as numbered page texts.
 * ConvertPages measures the leading run, refuses bets that its pages cannot hold, and only then
 * calls begin and convert. Failures come back as codes, and exceptions derived from std::exception
 * are logged and become -999.
 */
#include "bridge/UnitTohyoPages.h"

#include "bridge/ClassIpatLog.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace TohyoPages {

qint64 MostAmount(const QString &record, int recordLength, int stakeAt, int stakeDigits, int fields, qint64 factor) {
    if (record.size() != recordLength)
        return 0;
    qint64 units = 0;
    for (QChar c : record.mid(stakeAt, stakeDigits)) {
        if (c < u'0' || c > u'9')
            return 0;
        units = units * 10 + (c.unicode() - u'0');
    }
    qint64 combinations = factor;
    // Fields multiply: a stake of 5 with 2 and 3 flags set and factor 1 gives 5 * 100 * 6 = 3000
    // yen. A field with no flag counts as 1, so it does not zero the product.
    for (int field = 0; field < fields; ++field)
        combinations *= std::max<qint64>(1, record.mid(11 + field * 18, 18).count(QLatin1Char('1')));
    return units * 100 * combinations;
}

int ConvertPages(TIpatLog &log, const QStringList &bets, int recordLength, const QString &entryPrefix,
                 const Convert &convert, int &pageCount, QStringList &pages, const std::function<void()> &begin,
                 const std::function<QString(int count)> &successLog) {
    try {
        int count = 0;
        while (count < bets.size() && bets.at(count).size() == recordLength)
            ++count;
        if (count == 0) {
            log.WriteLog(QStringLiteral("有効な投票が存在しない"));
            return -1;
        }
        // A bet beyond the pages of the leading run would silently stay unsent.
        for (qsizetype i = qsizetype(count + kPageSize - 1) / kPageSize * kPageSize; i < bets.size(); ++i) {
            // A run of 51 fills two pages, so the check starts at index 100; elements 51 to 99 are
            // left to convert.
            if (!bets.at(i).isEmpty()) {
                log.WriteLog(QStringLiteral("ページに入らない投票がある:") + QString::number(i + 1) + QStringLiteral("件目"));
                return -900;
            }
        }
        pageCount = (count + kPageSize - 1) / kPageSize;
        if (begin)
            begin();
        pages.clear();
        // The limit is tested after begin has run and pageCount is set, so both have happened even
        // when -999 is returned.
        if (pageCount > kMaxPages)
            throw std::out_of_range("more than " + std::to_string(kMaxPages) + " pages of bets");
        for (int n = 0; n < pageCount; ++n) {
            QString page;
            for (int p = 0; p < kPageSize; ++p) {
                const qsizetype i = static_cast<qsizetype>(n) * kPageSize + p;
                QString entry = QStringLiteral("0");
                if (i < bets.size()) {
                    // Convert also receives elements after the run on the last page, so it must
                    // cope with empty or wrong-length ones.
                    const int rc = convert(p, bets.at(i), entry);
                    // Pages finished earlier stay in pages and the current one is dropped, so
                    // pages is complete only when 0 is returned.
                    if (rc != 0)
                        return rc;
                }
                page += entryPrefix + QStringLiteral("%1=").arg(p + 1, 2, 10, QLatin1Char('0')) + entry + QLatin1Char('&');
            }
            pages.append(page);
        }
        log.WriteLog(successLog(count));
        return 0;
    } catch (const std::exception &e) {
        log.WriteLog(QStringLiteral("パラメタ変換時に例外発生 …… ") + QString::fromStdString(e.what()));
        return -999;
    }
}

} // namespace TohyoPages
