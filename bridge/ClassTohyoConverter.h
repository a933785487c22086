#pragma once
// The bets of a vote run, turned from 72-character bet records into the site's
// 27-character bet codes: one page text of 50 numbered entries per page, and the place
// of every converted bet within its page. The session engine runs it before it logs in.
#include "bridge/UnitTohyoPages.h"

#include <QString>
#include <QStringList>

class TIpatLog;

class TTohyoConverter {
public:
    static constexpr int kRecordLength = 72;
    static constexpr int kCodeLength = 27;
    static constexpr int kPageSize = TohyoPages::kPageSize;
    static constexpr int kMaxPages = TohyoPages::kMaxPages;

    explicit TTohyoConverter(TIpatLog &log);

    // 0; -1 no valid record; -900 a record or code of the wrong length, or a value that
    // does not fit its field; -999 a field that is not a number, or more than 54 pages.
    int ConvertTohyoParam(const QStringList &bets);
    // 0 (an empty record gives the code "0"), -900 or -999.
    int ConvertTohyoRecord(int place, const QString &record, QString &code);

    // The 14 upper-case hexadecimal digits of 54 selection flags and the multi flag.
    static void MakeFocusCode(const QString &flags, const QString &multi, QString &code);
    // "1" (Sunday) to "7" (Saturday); empty for a date that does not exist or a field
    // that is not a number.
    static void GetYobi(const QString &year, const QString &month, const QString &day, QString &weekday);

    // The most yen the site can confirm for one record: the stake times the combinations the
    // site charges for its code (every combination of a box, nagashi, formation or multi; at
    // least one); 0 for a record of another length or a stake that is not all digits.
    static qint64 MostAmount(const QString &record);

    int PageCount() const { return pageCount_; }
    const QStringList &PageTexts() const { return pages_; }
    const QStringList &IndexList() const { return indexList_; }

private:
    TIpatLog &log_;
    int pageCount_ = 0;
    QStringList pages_;
    QStringList indexList_;
};
