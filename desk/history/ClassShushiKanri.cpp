/*
 * Turns the day files of a period into bets, races and totals, and formats them for the grids. The
 * calls build on each other: ReadPeriod walks years, months and days and appends sound lines to
 * the work list, TorikomiWork sorts and parses that list into bets, and Shukei folds the bets into
 * races and totals. RaceRows, DetailRows and GokeiRow only format what those steps left behind.
 * Reading adds to the work list and to the lists of left-out lines and unreadable files without
 * clearing them, so one object serves one search. The free functions check the period, word the
 * notices and sort detail rows.
 */
#include "desk/history/ClassShushiKanri.h"

#include "data/ClassErrorLog.h"
#include "data/UnitCodeTables.h"
#include "data/UnitGeneral.h"
#include "data/UnitKaimeText.h"
#include "data/UnitMoney.h"
#include "desk/history/ClassTekichuHantei.h"
#include "desk/history/ClassTohyoRireki.h"
#include "desk/history/UnitRirekiDayFile.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

using namespace TohyoRireki;

namespace {

// A date field: the number it holds (0 when empty or not a number) and whether it is given.
struct DatePart {
    int value = 0;
    bool given = false;
    bool bad = false; // neither a number above 0 nor empty or "*"
};

// Tells an open field from a wrong one, though both give the value 0: "*" is neither given nor
// bad, while "0" or "abc" is given and bad.
DatePart ReadPart(const QString &text) {
    DatePart p;
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    p.value = ok ? v : 0;
    const bool blank = t.isEmpty() || t == QLatin1String("*");
    p.given = !blank;
    p.bad = p.value == 0 && !blank;
    return p;
}

// Throws on text that is not a whole number, the empty text included, so a damaged field cannot
// slip into the sums as 0. TorikomiWork catches it and gives up the whole list.
qint64 Number(const QString &text, const char *what) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("%1 is not a number: '%2'").arg(QLatin1String(what), text).toStdString());
    return v;
}

// The race number is padded to two digits: date 20240105, course 05 and race 3 give
// "202401050503". Shukei and DetailRows both compare bets by this key, so they agree on what one
// race is.
QString RaceKey(const QString &date, const QString &course, int raceNo) {
    return date + course + QString::asprintf("%.2d", raceNo);
}

QString DateWithSlashes(const QString &ymd) { return ymd.left(4) + QLatin1Char('/') + ymd.mid(4, 2) + QLatin1Char('/') + ymd.mid(6, 2); }

} // namespace

namespace ShushiKanri {

// The start always comes from the first date, while the end comes from the second date for a range
// and from the first otherwise. The order of the two dates is not compared here; ReadPeriod reads
// nothing when the end comes first.
TKensakuJoken CheckKensakuJoken(const TDateTexts &first, bool range, const TDateTexts &second) {
    TKensakuJoken r;
    // The fields of one date; an empty message when they pass.
    const auto check = [](const TDateTexts &d, bool isFirst, int *y, int *m, int *dd, DateField *focus) {
        const DateField fy = isFirst ? DateField::Year1 : DateField::Year2;
        const DateField fm = isFirst ? DateField::Month1 : DateField::Month2;
        const DateField fd = isFirst ? DateField::Day1 : DateField::Day2;
        const DatePart year = ReadPart(d.Year);
        const DatePart month = ReadPart(d.Month);
        const DatePart day = ReadPart(d.Day);
        // The first failed rule decides message and focus, so the order matters. With only a day
        // entered, both the year and the month are missing, and the user is sent to the year
        // first. A missing part puts the focus on the empty field, not on the one that was filled
        // in.
        const struct {
            bool failed;
            const char *message;
            DateField focus;
        } rules[] = {
            {year.bad, "年を正しく指定して下さい", fy},
            {month.bad, "月を正しく指定して下さい", fm},
            {month.given && !year.given, "月を指定する場合は年の指定も必要です", fy},
            {day.bad, "日を正しく指定して下さい", fd},
            {day.given && !year.given, "日を指定する場合は年の指定も必要です", fy},
            {day.given && !month.given, "日を指定する場合は月の指定も必要です", fm},
        };
        for (const auto &rule : rules) {
            if (rule.failed) {
                *focus = rule.focus;
                return QString::fromUtf8(rule.message);
            }
        }
        *y = year.value;
        *m = month.value;
        *dd = day.value;
        return QString();
    };
    // The start may already be set when the second date fails, so both dates are cleared and a
    // failed check never carries half a period.
    const auto fail = [&r](const QString &message, DateField focus) {
        r.Code = -900;
        r.Message = message;
        r.Focus = focus;
        r.From = QDate();
        r.To = QDate();
        return r;
    };
    const QString badDate = QStringLiteral("日付の値が不正です");
    int y1 = 0, m1 = 0, d1 = 0;
    DateField focus = DateField::Year1;
    QString message = check(first, true, &y1, &m1, &d1, &focus);
    if (!message.isEmpty())
        return fail(message, focus);
    // The end is worked out here only without a range; with one, it has to wait until the fields
    // of the second date have passed their own check.
    if (!GetKikanFromDate(y1, m1, d1, r.From) || (!range && !GetKikanToDate(y1, m1, d1, r.To)))
        return fail(badDate, DateField::Year1);
    if (range) {
        int y2 = 0, m2 = 0, d2 = 0;
        message = check(second, false, &y2, &m2, &d2, &focus);
        if (!message.isEmpty())
            return fail(message, focus);
        if (!GetKikanToDate(y2, m2, d2, r.To))
            return fail(badDate, DateField::Year2);
    }
    r.Code = 0;
    return r;
}

// Builds up to two lines: one for a stopped or unfinished fold, one for lines left out of the
// totals. The two are independent, so either can stand alone.
QString NoticeText(const QString &foldFailure, const QString &unfinishedDayFile, qsizetype leftOut, bool lockNotHad) {
    QStringList parts;
    // The lock flag counts only together with a failure text. An unfinished day file on its own
    // gets the general wording and the advice to check the disk.
    const bool waited = lockNotHad && !foldFailure.isEmpty();
    if (!foldFailure.isEmpty() || !unfinishedDayFile.isEmpty()) {
        // The lock's own words say who holds the vote logs and that the user waits for it.
        QString text = waited ? QStringLiteral("投票ログの取込ができませんでした。%1。").arg(foldFailure)
                              : QStringLiteral("投票ログの取込が完了していません（%1）。")
                                    .arg(foldFailure.isEmpty() ? QStringLiteral("前回の取込が途中で止まっています") : foldFailure);
        if (!unfinishedDayFile.isEmpty())
            text += QStringLiteral("取込途中の投票履歴（%1）は集計に含めません。").arg(unfinishedDayFile);
        parts.append(text + (waited ? QStringLiteral("そのプログラムの処理が終わってから、もう一度検索して下さい。")
                                    : QStringLiteral("空き容量などを確認し、もう一度検索して下さい。")));
    }
    if (leftOut > 0)
        parts.append(QStringLiteral("不正な項目のある投票履歴%1件を集計から除きました（エラーログに記録しました）。").arg(leftOut));
    return parts.join(QLatin1Char('\n'));
}

// Mixes two sources: kept describes what lies aside now, lastFold what the latest fold did. The
// standing amounts come from the first, and the "this time" remarks from the second. Each
// paragraph has its own condition, so they appear in any combination.
QString AsideNoticeText(const TTorikomiKept &kept, const TTorikomiReport &lastFold, const QString &tohyoLogDir,
                        const QList<TUnreadableDayFile> &unreadable) {
    const auto where = [&tohyoLogDir](const QString &name) {
        return QDir::toNativeSeparators(tohyoLogDir + QLatin1Char('/') + name);
    };
    const auto named = [](const QList<QPair<QString, QString>> &files) {
        QStringList texts;
        for (const auto &file : files)
            texts.append(QStringLiteral("%1：%2").arg(file.first, file.second));
        return texts.join(QStringLiteral("、"));
    };
    QStringList parts;
    if (!kept.HeldLines.isEmpty()) {
        qint64 lines = 0;
        QStringList whys;
        for (auto it = kept.HeldLines.begin(); it != kept.HeldLines.end(); ++it) {
            lines += it.value();
            // A reason the last fold did not meet counts as 0 and gets no remark. The cap keeps
            // the remark within the amount now held: 5 lines newly held but 3 still in the file
            // reads as 3.
            const qint64 fresh = qMin(lastFold.HeldLines.value(it.key()), it.value());
            whys.append(QStringLiteral("%1：%2行").arg(it.key(), QString::number(it.value())) +
                        (fresh > 0 ? QStringLiteral("（うち今回%1行）").arg(fresh) : QString()));
        }
        // One arg call with several texts fills all places in a single pass, so a "%1" inside a
        // folder name or reason is not taken for a place to fill.
        parts.append(QStringLiteral("投票ログの%1行は投票履歴に取り込めないため %2 に保留しています（%3）。")
                         .arg(QString::number(lines), where(TTorikomiTohyoLog::AsideName()), whys.join(QStringLiteral("、"))));
    }
    if (!kept.HeldUnreadable.isEmpty())
        parts.append(QStringLiteral("保留した投票ログ行のファイル %1 が読めません（%2）。")
                         .arg(where(TTorikomiTohyoLog::AsideName()), kept.HeldUnreadable));
    if (!kept.MovedAside.isEmpty()) {
        const QList<QPair<QString, QString>> &fresh = lastFold.MovedAside;
        parts.append(QStringLiteral("読めないファイル%1件は取り込まずに %2 に移してあります%3。")
                         .arg(QString::number(kept.MovedAside.size()), where(TTorikomiTohyoLog::UnreadableName()),
                              fresh.isEmpty() ? QString()
                                              : QStringLiteral("（うち今回%1件：%2）").arg(QString::number(fresh.size()), named(fresh))));
    }
    // These files come from the last fold's report alone, so this paragraph goes away once a later
    // fold reports none.
    if (!lastFold.LeftInPlace.isEmpty())
        parts.append(QStringLiteral("読めないファイル%1件は取込から外せないため、そのままにしてあります（%2）。")
                         .arg(QString::number(lastFold.LeftInPlace.size()), named(lastFold.LeftInPlace)));
    if (!unreadable.isEmpty()) {
        QStringList files;
        for (const TUnreadableDayFile &file : unreadable)
            files.append(QStringLiteral("%1：%2").arg(QFileInfo(file.Path).fileName(), file.Why));
        parts.append(QStringLiteral("読めない投票履歴ファイル%1件を集計から除きました（%2）。")
                         .arg(QString::number(unreadable.size()), files.join(QStringLiteral("、"))));
    }
    return parts.join(QLatin1Char('\n'));
}

// The zero test also prevents a division by zero, for instance when every race was fully refunded
// and no race counts. Otherwise one decimal is kept: 3 of 7 gives "42.9%".
QString RateText(qint64 part, qint64 whole) {
    if (part == 0 || whole == 0)
        return QStringLiteral("0.0%");
    return QString::asprintf("%.1f%%", static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

// Reads columns 12 to 16, which DetailRows fills with the raw bet type, method and three flag
// strings, since the displayed combination text would not sort this way. A change of column order
// there must be made here too. Rows equal in all five keep their previous order.
void SortByKaime(QList<QStringList> &rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
        // Compared as numbers, because as text a bet type of 10 would come before 2.
        const int ta = a.value(12).toInt();
        const int tb = b.value(12).toInt();
        if (ta != tb)
            return ta < tb;
        const int ma = HoshikiCodeToInt(a.value(13));
        const int mb = HoshikiCodeToInt(b.value(13));
        if (ma != mb)
            return ma < mb;
        // The larger text goes first: "100" comes before "010", so a flag set further left wins.
        // The second and third strings matter only when those before them are equal.
        for (int c = 14; c <= 16; ++c) {
            const int cmp = a.value(c).compare(b.value(c));
            if (cmp != 0)
                return cmp > 0;
        }
        return false;
    });
}

} // namespace ShushiKanri

TShushiKanri::TShushiKanri(const QString &tohyoLogDir, TErrorLog &errorLog)
    : tohyoLogDir_(tohyoLogDir), errorLog_(errorLog) {}

// Judges one day file and passes its sound lines on to the work list. Failures stay inside: an
// unreadable file is noted and skipped, and other exceptions become an error entry, so the caller
// carries on with the next day.
void TShushiKanri::ReadTohyoRireki(const QString &dateText, int kind, TTekichuHantei &hantei) {
    try {
        const QDate date = QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            throw std::runtime_error(QStringLiteral("not a date: '%1'").arg(dateText).toStdString());
        const QString path = DayFilePath(tohyoLogDir_, kind == 0 ? DayKind::Jra : DayKind::Nar, date);
        // A day without a file is normal and leaves no trace.
        if (!QFileInfo::exists(path))
            return;
        // The path is made absolute and cleaned before the comparison, but unfinished_ is used as
        // it was set, so it has to be given in that same form.
        if (!unfinished_.isEmpty() && QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == unfinished_) {
            skippedUnfinished_ = true;
            return;
        }
        // Runs parallel to the lines: entry i is the reason for refusing line i, and an empty text
        // means the line is sound.
        QStringList refusals;
        QStringList lines;
        try {
            lines = RirekiDayFile::JudgeDayFile(path, hantei, &refusals);
        } catch (const RirekiDayFile::TUnreadableFile &e) {
            // Neither judged nor totalled: said above the grids, and once in the error log.
            unreadable_.append({path, e.Why()});
            // The reason is part of the key, so the same file failing in a different way is logged
            // again. The list for the notice above gets the file at every search, logged before or
            // not.
            const QString key = path + QLatin1Char('\n') + e.Why();
            if (!reported_ || !reported_->contains(key)) {
                if (reported_)
                    reported_->insert(key);
                errorLog_.WriteErrorNoDialog(-900, QStringLiteral("投票履歴 - 投票履歴データ読込"),
                                             QStringLiteral("読めない投票履歴ファイルを集計から除きました"),
                                             QStringLiteral("ファイル = %1\r\n理由 = %2").arg(path, e.Why()));
            }
            return;
        }
        QStringList report;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            // Refused lines go to leftOut_ every time, but to the report only when new. The count
            // in the log entry can therefore be smaller than the count the window shows.
            if (!refusals.at(i).isEmpty()) {
                // Never totalled as it stands; said once.
                leftOut_.append({path, refusals.at(i), line});
                const QString key = path + QLatin1Char('\n') + line;
                if (!reported_ || !reported_->contains(key)) {
                    if (reported_)
                        reported_->insert(key);
                    report.append(QStringLiteral("行 %1: %2: %3").arg(i + 1).arg(refusals.at(i), line));
                }
                continue;
            }
            TTohyoRirekiRecord rec = TTohyoRirekiRecord::FromLine(line); // padded to 24 fields
            // The tag is rebuilt from the record's own date, course and race number, so whatever
            // the file held in that field does not reach the work list.
            rec.Fields[kTag] = rec.Fields.at(kRaceDate) + rec.Fields.at(kCourse) + rec.Fields.at(kRaceNo);
            work_.append(rec.ToLine());
        }
        if (!report.isEmpty())
            errorLog_.WriteErrorNoDialog(-900, QStringLiteral("投票履歴 - 投票履歴データ読込"),
                                         QStringLiteral("不正な項目のある投票履歴%1件を集計から除きました").arg(report.size()),
                                         QStringLiteral("ファイル = ") + path + QStringLiteral("\r\n") +
                                             report.join(QStringLiteral("\r\n")));
    } catch (const std::exception &e) {
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 投票履歴データ読込"), QString::fromStdString(e.what()), QString());
    }
}

// Lists the files of one service in one month folder in name order and passes on those whose date
// lies in the period.
void TShushiKanri::ReadTsukiData(int year, int month, int kind, const QString &fromText, const QString &toText,
                                 TTekichuHantei &hantei) {
    try {
        const QString folder = tohyoLogDir_ + QString::asprintf("/%.4d/%.2d", year, month);
        const QString prefix = DayFilePrefix(kind == 0 ? DayKind::Jra : DayKind::Nar);
        // Links, pipes and devices listed too, so that a search says it cannot read them.
        const QFileInfoList files =
            QDir(folder).entryInfoList({prefix + QStringLiteral("*.txt")}, QDir::Files | QDir::System, QDir::Name);
        for (const QFileInfo &f : files) {
            const QString datePart = f.fileName().mid(prefix.size(), 8);
            // After the prefix come exactly 8 date characters and ".txt", 12 in all; longer names
            // such as copies are passed over. Dates of the form yyyymmdd have a fixed width, so
            // comparing them as text gives calendar order.
            if (f.fileName().size() != prefix.size() + 12 || datePart < fromText || datePart > toText)
                continue;
            ReadTohyoRireki(datePart, kind, hantei);
        }
    } catch (const std::exception &e) {
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 月データ読込"), QString::fromStdString(e.what()), QString());
    }
}

// An invalid date or an end before the start reads nothing and leaves the lists as they were.
void TShushiKanri::ReadPeriod(const QDate &from, const QDate &to, TTekichuHantei &hantei) {
    if (!from.isValid() || !to.isValid() || to < from)
        return;
    const QString fromText = from.toString(QStringLiteral("yyyyMMdd"));
    const QString toText = to.toString(QStringLiteral("yyyyMMdd"));
    // Only the year folders that exist, then the real months of the period in them.
    QList<int> years;
    // Going by the folders present keeps an open period, which may span all years, from probing
    // thousands of empty ones. Only four-digit names within the period count.
    const QStringList names = QDir(tohyoLogDir_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        bool ok = false;
        const int y = name.toInt(&ok);
        if (ok && name.size() == 4 && y >= from.year() && y <= to.year())
            years.append(y);
    }
    for (int y : years) {
        // The first and last year are cut to the months of the period: 2023-11-15 to 2024-02-10
        // reads months 11 and 12, then 1 and 2. The days at both ends are cut later, by the date
        // texts.
        const int firstMonth = y == from.year() ? from.month() : 1;
        const int lastMonth = y == to.year() ? to.month() : 12;
        for (int m = firstMonth; m <= lastMonth; ++m) {
            ReadTsukiData(y, m, 0, fromText, toText, hantei);
            ReadTsukiData(y, m, 1, fromText, toText, hantei);
        }
    }
}

// All or nothing: one field that does not parse empties the bet list again, so Shukei never totals
// a part of the period.
int TShushiKanri::TorikomiWork() {
    details_.clear();
    if (work_.isEmpty())
        return -902;
    try {
        // Shukei starts a new race whenever the key changes, so the bets of a race must stand next
        // to each other. This sort is the only step that orders them.
        work_.sort();
        for (const QString &line : work_) {
            const TTohyoRirekiRecord rec = TTohyoRirekiRecord::FromLine(line);
            // A line without a selection is no bet. If all lines are like that, the result is 0
            // with an empty bet list, not -902.
            if (rec.Text(kSelection).isEmpty())
                continue;
            TDetailBetInfo d;
            d.RaceDate = rec.Text(kRaceDate);
            d.CourseCode = rec.Text(kCourse);
            d.RaceNo = static_cast<int>(Number(rec.Text(kRaceNo), "race number"));
            d.UkeNo = rec.Text(kReceiptNo);
            d.Time = rec.Text(kWriteTime);
            d.Kakeshiki = static_cast<int>(Number(rec.Text(kBetType), "bet type"));
            d.Hoshiki = rec.Text(kMethod);
            d.Kaime = {rec.Mask(0), rec.Mask(1), rec.Mask(2)};
            d.Multi = static_cast<int>(Number(rec.Text(kMulti), "multi flag"));
            // The file holds the stake in units of 100 yen, so 5 units become 500 yen per
            // combination.
            d.Tanka = CheckedMul(Number(rec.Text(kUnits), "stake units"), 100);
            d.Tensu = Number(rec.Text(kCombinations), "combinations");
            d.Hantei = rec.Judged();
            d.KonyuKingaku = Number(rec.Text(kPurchaseYen), "purchase");
            d.HaraimodoshiKingaku = Number(rec.Text(kPayoutYen), "payout");
            d.HenkanKingaku = Number(rec.Text(kRefundYen), "refund");
            details_.append(d);
        }
        return 0;
    } catch (const std::exception &e) {
        details_.clear();
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - ワーク取り込み"), QString::fromStdString(e.what()), QString());
        return -999;
    }
}

// Groups neighbouring bets into races, then sums the races. It relies on the order TorikomiWork
// leaves; with an empty bet list it succeeds with zero totals.
bool TShushiKanri::Shukei() {
    races_.clear();
    totals_ = TShushiTotals();
    try {
        QString key;
        for (const TDetailBetInfo &d : details_) {
            const QString k = RaceKey(d.RaceDate, d.CourseCode, d.RaceNo);
            // The empty test opens the first race whatever its key is, so that last() below always
            // has an element.
            if (races_.isEmpty() || k != key) {
                key = k;
                TRaceBetInfo r;
                r.RaceDate = d.RaceDate;
                r.CourseCode = d.CourseCode;
                r.RaceNo = d.RaceNo;
                races_.append(r);
            }
            TRaceBetInfo &r = races_.last();
            // One paying bet marks the race as hit, and later losing bets do not take the mark
            // away.
            r.Tekichu = r.Tekichu || d.HaraimodoshiKingaku > 0;
            r.BetCount = CheckedAdd(r.BetCount, 1);
            r.Tensu = CheckedAdd(r.Tensu, d.Tensu);
            r.KonyuKingaku = CheckedAdd(r.KonyuKingaku, d.KonyuKingaku);
            r.HenkanKingaku = CheckedAdd(r.HenkanKingaku, d.HenkanKingaku);
            r.HaraimodoshiKingaku = CheckedAdd(r.HaraimodoshiKingaku, d.HaraimodoshiKingaku);
        }
        // Summed in a local copy and stored only at the end, so a failure halfway leaves the
        // totals at zero, matching the emptied race list.
        TShushiTotals t;
        for (const TRaceBetInfo &r : races_) {
            t.RaceCount = CheckedAdd(t.RaceCount, 1);
            // A race whose whole purchase was refunded does not enter the hit rate. With three
            // races, one of them refunded and one hit, the rate is 1 of 2, or 50.0%.
            if (r.KonyuKingaku != r.HenkanKingaku)
                t.CountedRaces = CheckedAdd(t.CountedRaces, 1);
            if (r.Tekichu)
                t.HitRaces = CheckedAdd(t.HitRaces, 1);
            t.KonyuKingaku = CheckedAdd(t.KonyuKingaku, r.KonyuKingaku);
            t.HaraimodoshiKingaku = CheckedAdd(t.HaraimodoshiKingaku, r.HaraimodoshiKingaku);
            t.HenkanKingaku = CheckedAdd(t.HenkanKingaku, r.HenkanKingaku);
        }
        totals_ = t;
        return true;
    } catch (const std::exception &e) {
        races_.clear();
        errorLog_.WriteError(-999, QStringLiteral("投票履歴 - 集計"), QString::fromStdString(e.what()), QString());
        return false;
    }
}

QList<QStringList> TShushiKanri::RaceRows() const {
    QList<QStringList> rows;
    for (const TRaceBetInfo &r : races_) {
        // A refund lowers the cost and is not a win: 1,000 yen bought, 200 refunded and 1,500 paid
        // out give 1500 - (1000 - 200) = 700.
        const qint64 net = CheckedSub(r.HaraimodoshiKingaku, CheckedSub(r.KonyuKingaku, r.HenkanKingaku));
        rows.append({DateWithSlashes(r.RaceDate), GetJomei(r.CourseCode), QString::number(r.RaceNo),
                     QString::number(r.BetCount), QString::number(r.Tensu), FormatThousands(r.KonyuKingaku),
                     r.Tekichu ? QStringLiteral("有") : QString(), FormatThousands(r.HaraimodoshiKingaku),
                     FormatThousands(r.HenkanKingaku), FormatThousands(net)});
    }
    return rows;
}

// Picks the bets of one race from the full list and keeps their order. The last five columns are
// raw values for SortByKaime, not display texts.
QList<QStringList> TShushiKanri::DetailRows(const QString &raceDate, const QString &courseCode, int raceNo) const {
    QList<QStringList> rows;
    const QString key = RaceKey(raceDate, courseCode, raceNo);
    for (const TDetailBetInfo &d : details_) {
        if (RaceKey(d.RaceDate, d.CourseCode, d.RaceNo) != key)
            continue;
        const qint64 net = CheckedAdd(CheckedSub(d.HaraimodoshiKingaku, d.KonyuKingaku), d.HenkanKingaku);
        // The mark stays blank until the bet is judged, so an open bet does not look lost. A
        // judged bet without payout gets the cross even when it was refunded.
        const QString hit = !d.Hantei ? QString() : d.HaraimodoshiKingaku >= 1 ? QStringLiteral("○") : QStringLiteral("×");
        rows.append({d.UkeNo, d.Time, GetJomei(d.CourseCode), QString::number(d.RaceNo),
                     MakeKaimeText(d.Kakeshiki, d.Hoshiki, d.Kaime, d.Multi), QString::number(d.Tensu),
                     FormatThousands(d.Tanka), FormatThousands(d.KonyuKingaku), hit,
                     FormatThousands(d.HaraimodoshiKingaku), FormatThousands(d.HenkanKingaku), FormatThousands(net),
                     QString::number(d.Kakeshiki), d.Hoshiki, d.Kaime.value(0), d.Kaime.value(1), d.Kaime.value(2)});
    }
    return rows;
}

// Formats the stored totals, so before a successful Shukei it shows zeros.
QStringList TShushiKanri::GokeiRow() const {
    const TShushiTotals &t = totals_;
    // The stake left after refunds; the balance below sets the payout against this amount.
    const qint64 net = CheckedSub(t.KonyuKingaku, t.HenkanKingaku);
    const qint64 balance = CheckedAdd(CheckedSub(t.HaraimodoshiKingaku, t.KonyuKingaku), t.HenkanKingaku);
    return {QString::number(t.RaceCount),
            FormatThousands(t.KonyuKingaku),
            FormatThousands(t.HenkanKingaku),
            FormatThousands(net),
            FormatThousands(t.HaraimodoshiKingaku),
            FormatThousands(balance),
            ShushiKanri::RateText(t.HitRaces, t.CountedRaces),
            ShushiKanri::RateText(CheckedAdd(t.HaraimodoshiKingaku, t.HenkanKingaku), t.KonyuKingaku)};
}
