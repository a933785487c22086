/*
 * Keeps the ticks of the three mark columns and turns them into a combination count and, on a bet
 * press, into the runner marks of the race. Changing the bet type or the method goes through one
 * common step that clears the ticks, the count and the race's marks before the columns change.
 * Clicks and the rate filter set ticks and recount. A press checks the ticks first, then copies
 * them to the race and has it build the table, so Reset must have sized the tick rows for the card
 * beforehand.
 */
#include "desk/racecard/ClassMarkSheet.h"

#include <QStringList>
#include <algorithm>

#include "data/ClassConfig.h"
#include "data/ClassRace.h"
#include "data/ClassRaceKaime.h"
#include "data/UnitGeneral.h"

using namespace MarkSheet;
using RaceCard::TMessage;
using RaceCard::TMessageKind;

namespace {

constexpr int kMaxHorse = TRace::kMaxRunners;
const char kNoCombination[] = "有効な買い目がありません！";

// Trims first because rates are padded with blanks, as in " 7.5". A text that is no number counts
// as 0.
double Number(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

QStringList MarkSheet::KakeshikiItems() {
    return {QStringLiteral("単勝"), QStringLiteral("複勝"), QStringLiteral("馬連"), QStringLiteral("ワイド"),
            QStringLiteral("馬単"), QStringLiteral("３連複"), QStringLiteral("３連単")};
}

QStringList MarkSheet::HoshikiItems() { return {QStringLiteral("ﾌｫｰﾒｰｼｮﾝ"), QStringLiteral("ボックス")}; }

// Pure function of the pair. A default TColumns already shows one column, which suits win, place
// and every box bet, so those return early with only the headers set.
TColumns MarkSheet::KaimeColumns(int betIndex, int methodIndex) {
    TColumns c;
    const QString single = QStringLiteral("馬");
    const QString first = QStringLiteral("馬\r\n１");
    const QString second = QStringLiteral("馬\r\n２");
    const QString third = QStringLiteral("馬\r\n３");
    c.headers = {single, single, single};
    if (betIndex <= 1)
        return c;
    if (methodIndex == kBox)
        return c;
    // Reached for bets on two or three horses with a method that is neither formation nor box,
    // such as -1. Only the flag and the message matter then, because ApplyPair keeps the old
    // columns.
    if (methodIndex != kFormation) {
        c.usable = false;
        c.message = {TMessageKind::Information, QStringLiteral("この賭式－方式の組み合わせは使用できません")};
        return c;
    }
    // Types 2 to 4 take two horses and types 5 and 6 three. A width of 0 hides a column, and Shown
    // relies on that.
    if (betIndex <= 4) {
        c.widths = {24, 24, 0};
        c.headers = {first, second, single};
    } else {
        c.widths = {24, 24, 24};
        c.headers = {first, second, third};
    }
    return c;
}

void TMarkSheet::Reset(int runners, const std::vector<bool> &scratched) {
    FRunners = std::clamp(runners, 0, kMaxHorse);
    FScratched = scratched;
    // One slot more than the runners, because rows count from 1. A short list is padded with
    // runners that are not scratched and a long one is cut, so a row up to FRunners can be used as
    // an index.
    FScratched.resize(static_cast<size_t>(FRunners) + 1, false);
    FTicks.assign(static_cast<size_t>(FRunners) + 1, {false, false, false});
    FBetIndex = 0;
    FMethodIndex = kFormation;
    FColumns = KaimeColumns(0, 0);
    FCountText.clear();
}

int TMarkSheet::ColumnWidth(int col) const {
    if (col < 2 || col > 4)
        return 0;
    return FColumns.widths[static_cast<size_t>(col - 2)];
}

// Common end of both change handlers, which have stored the new index already. For an unusable
// pair the marks are gone and the new index stays, while FColumns still describes the previous
// pair.
TMessage TMarkSheet::ApplyPair(TRace *race) {
    if (race)
        race->ClearMarks();
    ClearTicks();
    FCountText.clear();
    const TColumns columns = KaimeColumns(FBetIndex, FMethodIndex);
    if (!columns.usable)
        return columns.message;
    FColumns = columns;
    return {};
}

TMessage TMarkSheet::SetBetIndex(int betIndex, TRace *race) {
    FBetIndex = betIndex;
    return ApplyPair(race);
}

TMessage TMarkSheet::SetMethodIndex(int methodIndex, TRace *race) {
    FMethodIndex = methodIndex;
    return ApplyPair(race);
}

bool TMarkSheet::CanEdit(int col, int row) const {
    // The range tests come before the lookup in FScratched, which would otherwise be read outside
    // its bounds.
    return col >= 2 && col <= 4 && row >= 1 && row <= FRunners && !FScratched[static_cast<size_t>(row)];
}

bool TMarkSheet::Tick(int col, int row) const {
    if (col < 2 || col > 4 || row < 1 || row > FRunners)
        return false;
    return FTicks[static_cast<size_t>(row)][static_cast<size_t>(col - 2)];
}

void TMarkSheet::SetTick(int col, int row, bool ticked) {
    if (col < 2 || col > 4 || row < 1 || row > FRunners)
        return;
    FTicks[static_cast<size_t>(row)][static_cast<size_t>(col - 2)] = ticked;
}

// A click on a locked cell changes neither the tick nor the count.
void TMarkSheet::ClickTick(int col, int row, bool ticked) {
    if (!CanEdit(col, row))
        return;
    SetTick(col, row, ticked);
    FCountText = QString::number(CalcPackTensu());
}

void TMarkSheet::ClearTicks() {
    for (auto &row : FTicks)
        row.fill(false);
}

// Walks every pair or triple of different horses and sets one table entry per bet, so a
// combination reached in two ways counts once. Win and place fall to the default branch and give
// 0.
int TMarkSheet::CalcPackTensu() const {
    // Distinct combinations as entries of a table over every horse number of the race.
    std::vector<bool> table(static_cast<size_t>((kMaxHorse + 1) * (kMaxHorse + 1) * (kMaxHorse + 1)), false);
    // The three numbers act as digits in base kMaxHorse + 1, which gives each triple its own
    // entry. Bets on two horses leave the last digit 0.
    const auto set = [&table](int a, int b, int c) {
        table[static_cast<size_t>((a * (kMaxHorse + 1) + b) * (kMaxHorse + 1) + c)] = true;
    };
    const int n = FRunners;
    const auto t = [this](int row, int col) { return Tick(col, row); };
    const bool box = FMethodIndex == kBox;
    const bool formation = FMethodIndex == kFormation;
    switch (FBetIndex) {
    case 2:
    case 3:
    case 4:
        for (int a = 1; a <= n; ++a) {
            for (int b = 1; b <= n; ++b) {
                if (a == b)
                    continue;
                // Order matters only for type 4. With horses 1 and 2 ticked in both columns, 1-2
                // and 2-1 are two bets there, but for types 2 and 3 they share the entry 1-2.
                if (formation && t(a, 2) && t(b, 3))
                    FBetIndex == 4 ? set(a, b, 0) : set(std::min(a, b), std::max(a, b), 0);
                // Box reads column 2 for both places, and a < b visits each pair once. Three ticks
                // give 3 pairs, or 6 bets for type 4, where the reverse is set too.
                if (box && a < b && t(a, 2) && t(b, 2)) {
                    set(a, b, 0);
                    if (FBetIndex == 4)
                        set(b, a, 0);
                }
            }
        }
        break;
    case 5:
    case 6:
        for (int a = 1; a <= n; ++a) {
            for (int b = 1; b <= n; ++b) {
                for (int c = 1; c <= n; ++c) {
                    if (a == b || b == c || a == c)
                        continue;
                    if (formation && t(a, 2) && t(b, 3) && t(c, 4)) {
                        if (FBetIndex == 6) {
                            set(a, b, c);
                        } else {
                            // Type 5 ignores order, so the horses are sorted: 3-1-2 and 1-2-3 land
                            // on the same entry.
                            int s[3] = {a, b, c};
                            std::sort(s, s + 3);
                            set(s[0], s[1], s[2]);
                        }
                    }
                    // Four ticks give 4 ascending triples, hence 4 bets for type 5 and 24 for type
                    // 6, which sets all six orders of each.
                    if (box && a < b && b < c && t(a, 2) && t(b, 2) && t(c, 2)) {
                        if (FBetIndex == 5) {
                            set(a, b, c);
                        } else {
                            for (const auto &[x, y, z] : {std::array{a, b, c}, std::array{a, c, b}, std::array{b, a, c},
                                                          std::array{b, c, a}, std::array{c, a, b}, std::array{c, b, a}})
                                set(x, y, z);
                        }
                    }
                }
            }
        }
        break;
    default:
        break;
    }
    return static_cast<int>(std::count(table.begin(), table.end(), true));
}

QString TMarkSheet::ApplyFilter(const TConfig &config, int wording,
                                const std::function<QString(int col, int row)> &cell) {
    struct Pair {
        bool check;
        const QString &threshold;
        int col;
    };
    // Each entry joins a switch, its threshold and the card column holding that rate. The column
    // numbers must match the order in which the card writes its plain rate cells.
    const Pair pairs[] = {
        {config.SeisekiKSHonShoritsuCheck, config.SeisekiKSHonShoritsu, 32},
        {config.SeisekiKSHonFukuritsuCheck, config.SeisekiKSHonFukuritsu, 34},
        {config.SeisekiKSRuiShoritsuCheck, config.SeisekiKSRuiShoritsu, 33},
        {config.SeisekiKSRuiFukuritsuCheck, config.SeisekiKSRuiFukuritsu, 35},
        {config.SeisekiCHHonShoritsuCheck, config.SeisekiCHHonShoritsu, 36},
        {config.SeisekiCHHonFukuritsuCheck, config.SeisekiCHHonFukuritsu, 38},
        {config.SeisekiCHRuiShoritsuCheck, config.SeisekiCHRuiShoritsu, 37},
        {config.SeisekiCHRuiFukuritsuCheck, config.SeisekiCHRuiFukuritsu, 39},
    };
    for (int row = 1; row <= FRunners; ++row) {
        bool ok = true;
        for (const Pair &p : pairs) {
            // A rate equal to the threshold passes. An unreadable cell counts as 0 and so fails
            // any threshold above 0. One failed check is enough to drop the row.
            if (p.check && Number(p.threshold) > Number(cell(p.col, row)))
                ok = false;
        }
        // All shown columns of a row get the same result, and hidden ones are unticked so that no
        // unseen mark reaches the race.
        for (int col = 2; col <= 4; ++col)
            SetTick(col, row, ok && Shown(col) && !FScratched[static_cast<size_t>(row)]);
    }
    // The count follows the new marks.
    FCountText = QString::number(CalcPackTensu());
    return QStringLiteral("成績の絞り込み方は環境設定から変更可能") + GetGobiDesu(wording);
}

void TMarkSheet::CopyChecksToRace(TRace &race) const {
    race.ClearMarks();
    // The race may hold fewer runners than the card had at Reset, and Member must not be asked for
    // a row beyond them.
    const int n = std::min(FRunners, race.RunnerCount());
    for (int row = 1; row <= n; ++row) {
        TRunnerMarks &marks = race.Member(row).Marks;
        const auto tick = [this, row](int col) { return static_cast<quint8>(Tick(col, row) ? 1 : 0); };
        if (FBetIndex <= 1) {
            marks[0] = tick(2);
        } else if (FMethodIndex == kFormation) {
            marks[0] = tick(2);
            marks[1] = tick(3);
            if (FBetIndex >= 5)
                marks[2] = tick(4);
        } else if (FMethodIndex == kBox) {
            // Box has one column on screen, so its tick is repeated for each place the bet needs.
            // The third mark stays cleared for bets on two horses.
            marks[0] = tick(2);
            marks[1] = tick(2);
            if (FBetIndex >= 5)
                marks[2] = tick(2);
        }
    }
}

// The race is changed only once the ticks pass the checks, so a refusal before that leaves its
// earlier marks alone.
TBetPress TMarkSheet::PressBet(TRace &race) {
    TBetPress press;
    const bool oneHorse = FBetIndex <= 1;
    if (oneHorse || FMethodIndex == kFormation) {
        // Formation needs a tick in each shown column; win and place show just one.
        for (int col = 2; col <= 4; ++col) {
            if (!Shown(col))
                continue;
            bool any = false;
            for (int row = 1; row <= FRunners && !any; ++row)
                any = Tick(col, row);
            if (!any) {
                press.kind = TBetPress::Refused;
                press.message = {TMessageKind::Plain, QString::fromUtf8(kNoCombination)};
                return press;
            }
        }
        // Columns that leave no combination (one horse in both places) build nothing.
        if (!oneHorse && CalcPackTensu() == 0) {
            press.kind = TBetPress::Refused;
            press.message = {TMessageKind::Plain, QString::fromUtf8(kNoCombination)};
            return press;
        }
    } else if (FMethodIndex == kBox) {
        // Counted now: a count shown before the marks last changed is not trusted.
        FCountText = QString::number(CalcPackTensu());
        // An empty box bet returns the default kind, Nothing, without a message, whereas an empty
        // formation is refused with one.
        if (FCountText == QLatin1String("0"))
            return press;
    } else {
        return press;
    }

    CopyChecksToRace(race);
    try {
        // Reads the marks just copied, so the copy has to come first. If this throws or yields no
        // rows, those marks remain in the race.
        press.rows = race.MakeKaimeList(FBetIndex, FMethodIndex);
    } catch (const TKaimeError &e) {
        // Marks the combination table cannot hold (a horse beyond its range, too many rows).
        press.kind = TBetPress::Refused;
        press.message = {TMessageKind::Warning, QString::fromUtf8(e.what())};
        return press;
    }
    if (press.rows == 0) {
        press.kind = TBetPress::Refused;
        press.message = {TMessageKind::Plain, QString::fromUtf8(kNoCombination)};
        return press;
    }
    press.kind = TBetPress::Built;
    return press;
}
