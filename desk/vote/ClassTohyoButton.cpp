/*
 * Turns the grid rows of a bet navigator into a padded array of bet lines and passes it to one of
 * two voting services. Click drives the sequence: it refuses while a vote runs, applies Check,
 * picks the service with IsLocal, asks for an account if none is set, calls BuildRecords and then
 * votes. Each stage can end the click, so the sender is reached only with a complete array.
 * Nothing is kept between clicks; rows, race, settings and screen all come in as arguments.
 */
#include "desk/vote/ClassTohyoButton.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitMoney.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/Clock.h"

#include <QLocale>

namespace TohyoButton {

namespace {

QString DateText(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("yyyy/MM/dd")); }

int CheckedCount(const QList<TTohyoRow> &rows) {
    int n = 0;
    for (const TTohyoRow &row : rows)
        n += row.Checked ? 1 : 0;
    return n;
}

// Sums in qint64 through CheckedAdd; Check catches the std::overflow_error of a sum that does not
// fit.
qint64 CheckedTotal(const QList<TTohyoRow> &rows) {
    qint64 total = 0;
    for (const TTohyoRow &row : rows) {
        if (row.Checked)
            total = CheckedAdd(total, row.Stake);
    }
    return total;
}

// Restores the navigator's controls however the vote ends.
class TVotingState {
public:
    explicit TVotingState(TTohyoButtonUi &ui) : ui_(ui) { ui_.SetVoting(true); }
    ~TVotingState() { ui_.SetVoting(false); }
    TVotingState(const TVotingState &) = delete;
    TVotingState &operator=(const TVotingState &) = delete;

private:
    TTohyoButtonUi &ui_;
};

} // namespace

// The order decides which message the user sees when several checks fail. An invalid race date
// passes the first test and is caught by the race key test further down; a race held today is
// accepted.
std::optional<TRefusal> Check(const QList<TTohyoRow> &rows, const TTohyoRace &race, const QDate &today) {
    if (race.RaceDate.isValid() && today > race.RaceDate)
        return TRefusal{QStringLiteral("過去日付（") + DateText(race.RaceDate) + QStringLiteral("）のレースは投票できません"),
                        true};
    qint64 total = 0;
    try {
        total = CheckedTotal(rows);
    } catch (const std::overflow_error &) {
        total = 0; // not a number the totals bar can show
    }
    if (total <= 0)
        return TRefusal{QStringLiteral("購入金額の合計が0円です"), true};
    if (CheckedCount(rows) == 0)
        return TRefusal{QStringLiteral("有効な買い目がありません"), true};
    if (!race.RaceDate.isValid() || race.JyoCD.trimmed().isEmpty() || race.RaceNum == 0)
        return TRefusal{QStringLiteral("レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：") +
                            DateText(race.RaceDate) + QStringLiteral("\r\n競馬場コード：") + race.JyoCD +
                            QStringLiteral("\r\nレース番号：") + QString::number(race.RaceNum),
                        false};
    // A positive total can still hide an empty stake: checked rows of 500 and 0 yen pass the total
    // test, and the second is refused here with StakeRow 1. The first such row wins.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).Checked && rows.at(i).Stake == 0)
            return TRefusal{QStringLiteral("投票対象の買い目に購入金額が入力されていません\r\n\r\n"
                                           "金額を入力するか、選択チェックを外して下さい"),
                            true, i};
    }
    return std::nullopt;
}

// Code "10" gives false and "11" true. A code that is not a number also gives false, so it takes
// the IPAT path.
bool IsLocal(const TTohyoRace &race) {
    bool ok = false;
    const int code = race.JyoCD.trimmed().toInt(&ok);
    return ok && code > 10;
}

std::optional<QStringList> BuildRecords(const QList<TTohyoRow> &rows, const TTohyoRace &race, bool local,
                                        QString *message, int *stakeRow) {
    // Serves both as the limit on lines and as the final length of the array.
    const int size = local ? kRakutenMax : kIpatMax;
    if (stakeRow)
        *stakeRow = -1;
    QStringList lines;
    lines.reserve(size);
    for (int i = 0; i < rows.size(); ++i) {
        const TTohyoRow &row = rows.at(i);
        if (!row.Checked)
            continue;
        // Integer division drops the part below 100 yen: 250 yen becomes 2 units, while 99 yen
        // becomes 0 and the row is skipped without a message.
        const qint64 units = row.Stake / 100;
        if (units <= 0)
            continue;
        // The row number in the message is 1-based over all grid rows, unchecked ones included,
        // while *stakeRow stays a 0-based index.
        const auto refuse = [&](const QString &why) {
            if (message)
                *message = QStringLiteral("%1行目の買い目は投票できません：%2").arg(QString::number(i + 1), why);
            return std::nullopt;
        };
        if (lines.size() >= size)
            return refuse(QStringLiteral("%1点を超える投票はできません").arg(size));
        if (local) {
            // Unused horse numbers are 0 and so pass this test.
            for (const int n : {row.Umaban1, row.Umaban2, row.Umaban3}) {
                if (n > 16)
                    return refuse(QStringLiteral("地方競馬では17番以上の馬番には投票できません"));
            }
        }
        // Compared while still 64-bit, before the narrowing to int below. For IPAT, 6,553,500 yen
        // gives 65535 units and passes; 6,553,600 gives 65536 and is refused.
        if (units > (local ? kRakutenMaxUnits : kIpatMaxUnits)) {
            if (stakeRow)
                *stakeRow = i;
            return refuse(local ? QStringLiteral("1点の購入金額は9,999,900円までです")
                                : QStringLiteral("IPATでの1点の購入金額は6,553,500円までです"));
        }
        const TTohyoBet bet{race.RaceDate, race.JyoCD, race.RaceNum, row.Kakeshiki,
                            row.Umaban1,   row.Umaban2, row.Umaban3, int(units)};
        const std::optional<QString> line = local ? RakutenTohyoRecord(bet) : TohyoRecord(bet);
        if (!line)
            return refuse(QStringLiteral("買い目のデータが正しくありません"));
        lines.append(*line);
    }
    while (lines.size() < size)
        lines.append(QString());
    return lines;
}

void Click(const QList<TTohyoRow> &rows, const TTohyoRace &race, TTohyoKaime &sender, TTohyoButtonUi &ui,
           TConfig &config, TErrorLog &log) {
    log.Trace(QStringLiteral("馬券ナビゲーション"), QStringLiteral("「投票」ボタン"));
    // The warning comes first; the stake cell is selected before the grid takes the focus.
    const auto warn = [&](const TRefusal &r) {
        ui.Warning(r.Message);
        if (r.StakeRow >= 0)
            ui.SelectStake(r.StakeRow);
        if (r.FocusGrid)
            ui.FocusGrid();
    };
    if (TTohyoKaime::IsRunning()) {
        warn({QStringLiteral("投票を実行中です"), false});
        return;
    }
    if (const std::optional<TRefusal> refusal = Check(rows, race, Clock::Today())) {
        warn(*refusal);
        return;
    }
    const bool local = IsLocal(race);
    const int checked = CheckedCount(rows);
    // Counts every checked row, including those BuildRecords would skip for a stake under 100 yen.
    const auto tooMany = [&](int max) {
        warn({QString::number(max) + QStringLiteral("点を超える投票はできません"), true});
    };
    if (!local) {
        if (checked > kIpatMax)
            return tooMany(kIpatMax);
        // The dialog opens only when no ID is stored; closing it without OK ends the click
        // silently.
        if (config.ActiveIpatCodes.InetId.isEmpty() && !ui.ShowIpatAccountDialog())
            return;
    } else {
        const TRakutenCodes &codes = config.ActiveRakutenCodes;
        if ((codes.UserId.isEmpty() || codes.Password.isEmpty()) && !ui.ShowRakutenAccountDialog())
            return;
        if (checked > kRakutenMax)
            return tooMany(kRakutenMax);
    }

    QString message;
    int stakeRow = -1;
    const std::optional<QStringList> lines = BuildRecords(rows, race, local, &message, &stakeRow);
    if (!lines) {
        warn({message, true, stakeRow});
        return;
    }
    TTohyoSummary summary;
    {
        // The inner block ends the busy state before the summary is shown, so the controls and
        // cursor are back by then. The destructor also runs if the vote throws.
        TVotingState voting(ui);
        summary = local ? sender.RakutenTohyo(*lines, race.RaceDate) : sender.IpatTohyo(*lines, race.RaceDate);
    }
    ui.ShowSummary(summary);
}

} // namespace TohyoButton
