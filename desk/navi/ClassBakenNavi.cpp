/*
 * Fills the rows of one race's bet combinations, edits them and distributes stakes over them.
 * ExecNavi copies the race key, fills the rows and counts the totals; later operations work on
 * these rows and recount through CalcGokei, because Haibun reads the number of checked rows from
 * totals_. haibunDone_ links a distribution to the next fill: set by both distributions and
 * cleared by a typed stake, it decides whether ShowKaimeGrid carries stakes over. Fill, extraction
 * and odds update turn exceptions into error entries through GridError; stake edits and
 * distributions have no such catch of their own.
 */
#include "desk/navi/ClassBakenNavi.h"

#include <QHash>
#include <memory>
#include <stdexcept>

#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/UnitGeneral.h"
#include "data/UnitMoney.h"
#include "desk/navi/ClassChushutsuJoken.h"
#include "desk/navi/ClassHaibun.h"

const char *const TBakenNavi::Caption = "馬券ナビゲーション";

namespace {

// A combination as one number, for finding a row of the last fill.
quint32 KaimeKey(quint8 code, quint8 a, quint8 b, quint8 c) {
    // Each part fills its own byte, so two different combinations never share a key: code 7 with
    // 1, 2, 3 gives 0x07010203. Order counts, so 1, 2 and 2, 1 are two keys. The casts come before
    // the shifts to keep the work unsigned.
    return (quint32(code) << 24) | (quint32(a) << 16) | (quint32(b) << 8) | quint32(c);
}

// A whole number of yen as typed: digits only, blanks around allowed. False for anything
// else; *tooLong when there are more digits than any stake has.
bool ParseYen(const QString &text, qint64 *value, bool *tooLong) {
    const QString t = text.trimmed();
    *value = 0;
    *tooLong = false;
    if (t.isEmpty())
        return false;
    // Only ASCII digits pass; a sign, a comma or a full-width digit fails. This runs before the
    // length test, so long text with a letter in it is not reported as too long.
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Twelve digits fit a qint64 with room to spare, so the conversion below cannot overflow.
    // Leading zeros count as digits.
    if (t.size() > 12) {
        *tooLong = true;
        return false;
    }
    *value = t.toLongLong();
    return true;
}

// A number typed into the unit or total edit; 0 when it is not one.
qint64 NumberOrZero(const QString &text) {
    // 0 lies below both minimums in Haibun, so unreadable text is refused there without a test of
    // its own.
    qint64 v = 0;
    bool tooLong = false;
    return ParseYen(text, &v, &tooLong) ? v : 0;
}

QString MaxStakeMessage() { return QStringLiteral("1点あたりの購入金額は9,999,900円までです"); }

TBakenNaviRaceInfo CopyOf(const TRace &race) {
    TBakenNaviRaceInfo info;
    info.RaceDate = race.RaceDate();
    info.JyoCode = race.CourseCode();
    info.RaceNum = race.RaceNo();
    info.OddsKind = race.OddsKind();
    return info;
}

} // namespace

QString TNaviRow::OddsText() const {
    if (!OddsShown)
        return QString();
    // The sign is written apart because -5 / 10 is 0 and would lose it: -5 gives -0.5, 35 gives
    // 3.5. Widening first lets even the lowest qint32 be negated.
    const qint64 t = OddsTenths < 0 ? -qint64(OddsTenths) : qint64(OddsTenths);
    return QStringLiteral("%1%2.%3").arg(OddsTenths < 0 ? "-" : "").arg(t / 10).arg(t % 10);
}

QString TNaviRow::KumibanText() const {
    // Sorting happens on copies, for the text only; First to Third keep their stored order, which
    // KaimeKey and the odds lookup use.
    int a = First, b = Second, c = Third;
    if (Kakeshiki >= 3 && Kakeshiki <= 5)
        SortNum2(a, b, a, b);
    else if (Kakeshiki == 7)
        SortNum3(a, b, c, a, b, c);
    return GetKumibanText(Kakeshiki, a, b, c);
}

TBakenNavi::TBakenNavi(TErrorLog &log) : log_(log) {}

void TBakenNavi::GridError(const QString &routine, const std::exception &e) {
    log_.WriteError(-999, routine, QString::fromUtf8(e.what()), QString());
}

// ---- Filling ----------------------------------------------------------------------------

void TBakenNavi::ExecNavi(const TRace &race) {
    log_.Trace(QString::fromUtf8(Caption), QStringLiteral("ナビ実行メソッド"));
    try {
        raceInfo_ = CopyOf(race);
        ShowKaimeGrid(race);
        // The totals always describe the rows shown, none included: the vote reads them.
        CalcGokei();
        // Cleared only now because ShowKaimeGrid reads the flag; cleared earlier, no stake would
        // carry over.
        if (!rows_.empty())
            haibunDone_ = false;
    } catch (const std::exception &e) {
        GridError(QStringLiteral("馬券ナビ - ナビ実行()"), e);
    }
}

bool TBakenNavi::LookUpOdds(TNaviRow &row, const TRace &race) {
    // Reset first, so that each early return leaves an empty odds column instead of an old value.
    row.OddsTenths = 0;
    row.OddsShown = false;
    if (row.Kakeshiki == 0)
        return false;
    try {
        row.OddsTenths = race.Odds().Value(row.Kakeshiki, row.First, row.Second, row.Third);
    } catch (const std::out_of_range &) {
        // Numbers outside the odds table: the race model's lookup writes the error entry.
        double odds = 0.0;
        QString text;
        race.GetOdds(row.Kakeshiki, row.First, row.Second, row.Third, odds, text);
        return false;
    }
    row.OddsShown = true;
    return true;
}

void TBakenNavi::ShowKaimeGrid(const TRace &race) {
    try {
        const TBakenNaviRaceInfo key = CopyOf(race);
        // Stakes of the last fill carry over only after a distribution, and only to the
        // same combination of the same race.
        QHash<quint32, int> previous;
        // rowsRace_ is compared, not raceInfo_, since ExecNavi has already set raceInfo_ to the
        // new race.
        if (haibunDone_ && rowsRace_.SameRace(key)) {
            previous.reserve(static_cast<qsizetype>(rows_.size()));
            for (size_t i = 0; i < rows_.size(); ++i) {
                const TNaviRow &r = rows_[i];
                previous.insert(KaimeKey(r.Kakeshiki, r.First, r.Second, r.Third), static_cast<int>(i));
            }
        }
        const bool hasOdds = race.HasOdds();
        const int count = race.KaimeCount();
        // The new rows are built in a local vector: previous holds indexes into rows_, and an
        // exception must leave the old rows whole.
        std::vector<TNaviRow> rows(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i) {
            const TKaimeRow &k = race.Kaime(i);
            TNaviRow &row = rows[static_cast<size_t>(i - 1)];
            row.Kakeshiki = k.Kakeshiki;
            row.First = k.First;
            row.Second = k.Second;
            row.Third = k.Third;
            if (hasOdds)
                LookUpOdds(row, race);
            const auto old = previous.constFind(KaimeKey(k.Kakeshiki, k.First, k.Second, k.Third));
            if (old != previous.cend()) {
                const TNaviRow &o = rows_[static_cast<size_t>(*old)];
                // The tick is not carried: the new row stays checked even if the old one was not.
                row.Stake = o.Stake;
                // With no odds fetched the odds shown before stay.
                if (!hasOdds) {
                    row.OddsShown = o.OddsShown;
                    row.OddsTenths = o.OddsTenths;
                }
            }
            row.Payout = CalcHaraimodoshi(row.Stake, row.OddsForPayout());
        }
        rows_ = std::move(rows);
        rowsRace_ = key;
        hasOdds_ = hasOdds;
    } catch (const std::exception &e) {
        GridError(QStringLiteral("馬券ナビ - 買い目グリッド表示"), e);
    }
}

// ---- Totals and edits -------------------------------------------------------------------

const TNaviTotals &TBakenNavi::CalcGokei() {
    totals_ = TNaviTotals();
    try {
        // The sum is built apart, so an exception midway leaves zero totals and not a partial sum.
        TNaviTotals t;
        for (const TNaviRow &r : rows_) {
            if (r.Checked) {
                t.Count = CheckedAdd(t.Count, 1);
                t.Stake = CheckedAdd(t.Stake, r.Stake);
            }
        }
        totals_ = t;
    } catch (const std::exception &e) {
        GridError(QStringLiteral("馬券ナビ - 合計計算"), e);
    }
    return totals_;
}

qint64 TBakenNavi::CalcHaraimodoshi(qint64 stake, qint32 oddsTenths) {
    // Odds are tenths, hence the division: 300 yen at 35 gives 10500 / 10 = 1050. A stake that is
    // a multiple of 100 leaves no remainder.
    return CheckedMul(stake, oddsTenths) / 10;
}

TBakenNavi::TStakeResult TBakenNavi::SetStakeText(int row, const QString &text) {
    TNaviRow &r = rows_.at(static_cast<size_t>(row));
    qint64 stake = 0;
    if (!text.trimmed().isEmpty()) {
        bool tooLong = false;
        if (!ParseYen(text, &stake, &tooLong))
            return tooLong ? TStakeResult::TooLarge : TStakeResult::NotHundred;
        // Size is tested before divisibility, so 10000050 is reported as too large. NotHundred
        // also covers text that is no number.
        if (stake > kMaxStake)
            return TStakeResult::TooLarge;
        if (stake % 100 != 0)
            return TStakeResult::NotHundred;
    }
    r.Stake = stake;
    r.Payout = CalcHaraimodoshi(stake, r.OddsForPayout());
    CalcGokei();
    // A typed stake ends the distributed state, so the next fill starts with zero stakes.
    haibunDone_ = false;
    return TStakeResult::Accepted;
}

QString TBakenNavi::StakeMessage(TStakeResult result) {
    switch (result) {
    case TStakeResult::NotHundred:
        return QStringLiteral("購入金額は100円単位でなければなりません");
    case TStakeResult::TooLarge:
        return MaxStakeMessage();
    case TStakeResult::Accepted:
        break;
    }
    return QString();
}

void TBakenNavi::SetChecked(int row, bool checked) {
    // An unchecked row keeps its stake and merely leaves the totals; haibunDone_ is untouched.
    rows_.at(static_cast<size_t>(row)).Checked = checked;
    CalcGokei();
}

// ---- Extraction -------------------------------------------------------------------------

TNaviNotice TBakenNavi::Extract(const ChushutsuJoken::TOddsJoken &joken) {
    try {
        if (joken.Check() != 0)
            return TNaviNotice{};
        // A row without odds never matches, so it ends up unchecked. Ticks set by hand are
        // overwritten; stakes stay.
        for (TNaviRow &r : rows_)
            r.Chushutsu = r.OddsShown && joken.MatchTenths(r.OddsTenths);
        CheckTorikeshiUma();
        CalcGokei();
        if (totals_.Count == 0)
            return TNaviNotice::Warning(QStringLiteral("条件に一致する買い目はありません"));
    } catch (const std::exception &e) {
        GridError(QStringLiteral("馬券ナビ - 買い目抽出"), e);
    }
    return TNaviNotice{};
}

void TBakenNavi::CheckTorikeshiUma() {
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].Checked = IsChushutsuRow(static_cast<int>(i));
}

bool TBakenNavi::IsChushutsuRow(int row) const { return rows_.at(static_cast<size_t>(row)).Chushutsu; }

// ---- Odds -------------------------------------------------------------------------------

void TBakenNavi::HaneiOdds(const TRace &race) {
    try {
        // Works on a copy so that an exception cannot leave new odds beside old payouts. Stakes,
        // ticks and haibunDone_ are kept.
        std::vector<TNaviRow> rows = rows_;
        for (TNaviRow &r : rows) {
            LookUpOdds(r, race);
            r.Payout = CalcHaraimodoshi(r.Stake, r.OddsForPayout());
        }
        rows_ = std::move(rows);
        hasOdds_ = race.HasOdds();
        CalcGokei();
    } catch (const std::exception &e) {
        GridError(QStringLiteral("馬券ナビ - オッズの反映"), e);
    }
}

TNaviNotice TBakenNavi::RefetchOdds(TRace &mainRace, TNaviOddsService &service, bool *applied) {
    *applied = false;
    if (raceInfo_.OddsKind == QLatin1String("4") || raceInfo_.OddsKind == QLatin1String("5"))
        return {TNaviNotice::TKind::Information, QStringLiteral("すでに確定オッズを表示中です"), TNaviFocus::None};
    const bool local = raceInfo_.IsLocal();
    if (!service.Installed(local))
        return TNaviNotice::Warning(local ? QStringLiteral("UmaConnがインストールされていません")
                                          : QStringLiteral("JV-Linkがインストールされていません"));
    const TNaviNotice failed = TNaviNotice::Warning(QStringLiteral("オッズデータを取得できませんでした"));
    if (service.RequestSokuhoOdds(local, raceInfo_.JyoCode, raceInfo_.RaceNum, raceInfo_.RaceDate) != 0)
        return failed;
    // The main window's race model may show another race by now: the odds of the copied
    // race are then loaded into a model of their own.
    std::unique_ptr<TRace> own;
    // target either borrows the caller's model or points to the one in own, which is declared
    // outside the if so that it lives until HaneiOdds has read it.
    TRace *target = &mainRace;
    if (!CopyOf(mainRace).SameRace(raceInfo_)) {
        own = std::make_unique<TRace>();
        own->SetRace(raceInfo_.RaceDate, raceInfo_.JyoCode, raceInfo_.RaceNum);
        target = own.get();
    }
    if ((local ? target->LoadNAROdds() : target->LoadJRAOdds()) != 0)
        return failed;
    HaneiOdds(*target);
    *applied = true;
    return TNaviNotice{};
}

// ---- Distribution -----------------------------------------------------------------------

TNaviNotice TBakenNavi::Haibun(const THaibunRequest &request) {
    if (totals_.Count == 0)
        return TNaviNotice::Warning(QStringLiteral("配分すべき買い目がありません"));
    if (request.Kind == THaibunKind::KintoHaraimodoshi && !hasOdds_)
        return TNaviNotice::Warning(QStringLiteral("オッズデータがない時に均等払い戻し配分は指定できません"));
    if (request.Kind == THaibunKind::Kinto) {
        const qint64 unit = NumberOrZero(request.Tanka);
        // The unit need not be a multiple of 100 here, since DistributeKinto rounds it.
        if (unit < 10)
            return TNaviNotice::Warning(QStringLiteral("投票単価は10円以上を入力して下さい"), TNaviFocus::HaibunTanka);
        return DistributeKinto(unit, request.Kubun);
    }
    const qint64 total = NumberOrZero(request.TotalKingaku);
    if (total < 100)
        return TNaviNotice::Warning(QStringLiteral("トータル金額は100円以上を入力して下さい"),
                                    TNaviFocus::HaibunTotalKingaku);
    if (total % 10 != 0)
        return TNaviNotice::Warning(QStringLiteral("トータル金額は10円単位で入力して下さい"),
                                    TNaviFocus::HaibunTotalKingaku);
    // Each checked row needs at least 100 yen: with 7 rows checked, 690 is refused and 700 goes
    // on.
    if (total < CheckedMul(totals_.Count, 100))
        return TNaviNotice::Warning(QStringLiteral("配分金額不足です"), TNaviFocus::HaibunTotalKingaku);
    return DistributeKintoHaraimodoshi(total);
}

TNaviNotice TBakenNavi::DistributeKinto(qint64 unit, int kubun) {
    const qint64 stake = Round100Yen(unit, kubun);
    // A unit that rounds to nothing would only be refused by the vote.
    if (stake <= 0)
        return TNaviNotice::Warning(QStringLiteral("投票単価を100円単位に丸めると0円になります"), TNaviFocus::HaibunTanka);
    if (stake > kMaxStake)
        return TNaviNotice::Warning(MaxStakeMessage(), TNaviFocus::HaibunTanka);
    // Both limits were tested before this loop, so a refusal leaves the rows as they were.
    // Unchecked rows lose any earlier stake.
    for (TNaviRow &r : rows_) {
        r.Stake = r.Checked ? stake : 0;
        r.Payout = CalcHaraimodoshi(r.Stake, r.OddsForPayout());
    }
    CalcGokei();
    haibunDone_ = true;
    return TNaviNotice{};
}

TNaviNotice TBakenNavi::DistributeKintoHaraimodoshi(qint64 total) {
    // Ticked rows without odds (local combinations: only win and place odds are loaded)
    // cannot share a payout.
    bool anyWithOdds = false;
    // One checked row with odds above 0 is enough to go on; rows without odds are handed to
    // THaibun with 0.
    for (const TNaviRow &r : rows_)
        anyWithOdds = anyWithOdds || (r.Checked && r.OddsForPayout() > 0);
    if (!anyWithOdds)
        return TNaviNotice::Warning(QStringLiteral("チェックした買い目にオッズがないため、均等払い戻し配分はできません"));
    THaibun haibun(log_);
    haibun.SetCount(RowCount());
    for (int i = 0; i < RowCount(); ++i) {
        const TNaviRow &r = rows_[static_cast<size_t>(i)];
        haibun.SetKaime(i, r.Checked, r.OddsForPayout());
    }
    // The notice is of kind None, so IsShown() is false and it carries only the focus.
    if (haibun.KintoHaraimodoshiHaibun(total) != 0)
        return {TNaviNotice::TKind::None, QString(), TNaviFocus::HaibunTotalKingaku};
    // All amounts are checked in a pass of their own before any is stored, so one stake over the
    // limit leaves every row unchanged.
    for (int i = 0; i < RowCount(); ++i) {
        if (haibun.GetKingaku(i) > kMaxStake)
            return TNaviNotice::Warning(MaxStakeMessage(), TNaviFocus::HaibunTotalKingaku);
    }
    for (int i = 0; i < RowCount(); ++i) {
        TNaviRow &r = rows_[static_cast<size_t>(i)];
        r.Stake = haibun.GetKingaku(i);
        r.Payout = CalcHaraimodoshi(r.Stake, r.OddsForPayout());
    }
    CalcGokei();
    // With the flag set, the next fill for the same race carries these stakes over to matching
    // combinations.
    haibunDone_ = true;
    return TNaviNotice{};
}
