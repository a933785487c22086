#pragma once
// The bets of a WIN5 run, turned from 107-character WIN5 bet records into the site's
// 35-character WIN5 bet codes, one page text of 50 numbered "j" entries per page. The
// session engine runs it before it logs in.
#include "bridge/UnitTohyoPages.h"

#include <QString>
#include <QStringList>

class TIpatLog;

class TWin5TohyoConverter {
public:
    static constexpr int kRecordLength = 107;
    static constexpr int kCodeLength = 35;
    static constexpr int kFlagCount = 90; // five races of 18 horse numbers
    static constexpr int kPageSize = TohyoPages::kPageSize;
    static constexpr int kMaxPages = TohyoPages::kMaxPages;

    explicit TWin5TohyoConverter(TIpatLog &log);

    // 0; -1 no valid record; -900 a record or code of the wrong length; -999 a stake that
    // is not a number, or more than 54 pages.
    int ConvertWin5TohyoParam(const QStringList &bets);
    // 0 (an empty record gives the code "0"), -900 or -999.
    int ConvertWin5TohyoRecord(int place, const QString &record, QString &code);
    // The 25 upper-case hexadecimal digits of the 90 selection flags.
    static void MakeWin5FocusCode(const QString &flags, QString &code);

    // The most yen the site can confirm for one record: the stake times its combinations
    // (the selected horses of the five races multiplied); 0 for a record that cannot be
    // converted.
    static qint64 MostAmount(const QString &record);

    int PageCount() const { return pageCount_; }
    const QStringList &PageTexts() const { return pages_; }

private:
    TIpatLog &log_;
    int pageCount_ = 0;
    QStringList pages_;
};
