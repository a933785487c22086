// The vote button: its refusals in order, the account checks, the bet lines handed to the
// voting path, and the navigator's controls held while the vote runs.
#include "tests/desk/vote/support/VoteFixture.h"

#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoButton.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "platform/Clock.h"

namespace TestSupport {
namespace {

// What the navigator was asked to do, in order.
class TRecordingUi : public TTohyoButtonUi {
public:
    // Each call appends one entry, so comparing the whole list checks the order of the calls and
    // also that no other call was made.
    void Warning(const QString &text) override { Events << "warning:" + text; }
    void FocusGrid() override { Events << "focus"; }
    void SelectStake(int index) override { Events << "stake:" + QString::number(index); }
    bool ShowIpatAccountDialog() override {
        Events << "ipat dialog";
        // The callback runs before the dialog returns, so a test can fill in the account as a user
        // would. It is empty by default, and calling an empty std::function throws, hence the
        // check.
        if (OnAccountDialog)
            OnAccountDialog();
        return AccountOk;
    }
    bool ShowRakutenAccountDialog() override {
        Events << "rakuten dialog";
        if (OnAccountDialog)
            OnAccountDialog();
        return AccountOk;
    }
    void SetVoting(bool voting) override {
        Events << (voting ? "voting" : "voted");
    }
    void ShowSummary(const TTohyoSummary &summary) override {
        Events << "summary";
        // The text is kept apart from Events, so that the order can be compared without spelling
        // out the message.
        Summary = summary.Text();
    }
    QStringList Events;
    QString Summary;
    bool AccountOk = true;
    std::function<void()> OnAccountDialog;
};

// The parameters are in a different order from the fields of TTohyoRow: stake and horse come first
// because the cases vary them most, and the checked flag comes third.
TTohyoRow Row(qint64 stake, int a = 1, bool checked = true, int kakeshiki = 1) {
    return {checked, stake, kakeshiki, a, 0, 0};
}

QList<TTohyoRow> Rows(int n, qint64 stake = 100) { return QList<TTohyoRow>(n, Row(stake)); }

// The two races differ only in the racecourse code, and that alone sends a click to the Rakuten
// path or to the IPAT path.
const TTohyoRace kLocal{QDate(2024, 6, 2), "44", 11};
const TTohyoRace kJra{QDate(2024, 6, 2), "05", 11};

class TohyoButtonTest : public TVoteTest {
protected:
    void Click(const QList<TTohyoRow> &rows, const TTohyoRace &race) {
        // No betting path: a check that let a vote through would show a summary.
        TTohyoKaime none(*Config, *ErrorLog, nullptr, nullptr);
        TohyoButton::Click(rows, race, none, ui_, *Config, *ErrorLog);
    }
    TRecordingUi ui_;
};

// Every case lists all the calls its refusal makes, so a missing focus or an extra dialog fails
// too. The cases without an account also fix the order of the checks: too many JRA rows are
// refused before the account dialog, too many local rows after it.
TEST_F(TohyoButtonTest, Refusals) {
    struct Case {
        const char *name;
        QList<TTohyoRow> rows;
        TTohyoRace race;
        bool noAccount;
        QStringList events;
    };
    // The common start of the message for an unusable race; each case adds the date, course and
    // race number, with nothing after the colon for a missing value. No focus call follows, as the
    // user is told to close the window.
    const QString racekey = "warning:レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：";
    const Case cases[] = {
        {"yesterday's race", Rows(1), {QDate(2024, 6, 1), "44", 11}, false,
         {"warning:過去日付（2024/06/01）のレースは投票できません", "focus"}},
        {"total 0", {Row(0), Row(0)}, kLocal, false, {"warning:購入金額の合計が0円です", "focus"}},
        {"no checked row", {Row(100, 1, false)}, kLocal, false, {"warning:購入金額の合計が0円です", "focus"}},
        {"no racecourse", Rows(1), {QDate(2024, 6, 2), "", 11}, false,
         {racekey + "2024/06/02\r\n競馬場コード：\r\nレース番号：11"}},
        {"race 0", Rows(1), {QDate(2024, 6, 2), "44", 0}, false,
         {racekey + "2024/06/02\r\n競馬場コード：44\r\nレース番号：0"}},
        {"no race date", Rows(1), {QDate(), "44", 11}, false, {racekey + "\r\n競馬場コード：44\r\nレース番号：11"}},
        {"a checked row without stake", {Row(100), Row(100, 2, false, 1), Row(0, 3), Row(0, 4)}, kLocal, false,
         {"warning:投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい",
          "stake:2", "focus"}},
        {"2,701 JRA rows, before any dialog", Rows(2701), kJra, true,
         {"warning:2700点を超える投票はできません", "focus"}},
        {"3,001 local rows, after the account check", Rows(3001), kLocal, true,
         {"rakuten dialog", "warning:3000点を超える投票はできません", "focus"}},
        {"local horse above 16", {Row(100, 3), Row(100, 17)}, kLocal, false,
         {"warning:2行目の買い目は投票できません：地方競馬では17番以上の馬番には投票できません", "focus"}},
        {"6,553,600 yen on a JRA row", {Row(100), Row(6553600, 2)}, kJra, false,
         {"warning:2行目の買い目は投票できません：IPATでの1点の購入金額は6,553,500円までです", "stake:1", "focus"}},
        {"10,000,000 yen on a local row", {Row(10000000)}, kLocal, false,
         {"warning:1行目の買い目は投票できません：1点の購入金額は9,999,900円までです", "stake:0", "focus"}},
        {"IPAT account dialog cancelled", Rows(1), kJra, true, {"ipat dialog"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui_.Events.clear();
        // The case's name decides the dialog's answer. Without these words in the name of the
        // 3,001 row case, the dialog would count as cancelled and the warning about the limit
        // would never come.
        ui_.AccountOk = QString(c.name).contains("after the account check");
        Config->ActiveIpatCodes = c.noAccount ? TIpatCodes() : kIpatCodes;
        Config->ActiveRakutenCodes = c.noAccount ? TRakutenCodes() : TRakutenCodes{kRakutenUser, kRakutenPassword, kRakutenPin};
        Click(c.rows, c.race);
        EXPECT_EQ(ui_.Events, c.events);
        EXPECT_TRUE(Files("*").isEmpty()); // nothing sent, nothing journalled
    }
    EXPECT_TRUE(LogText().contains("[馬券ナビゲーション] 「投票」ボタン"));
}

TEST_F(TohyoButtonTest, BetLinesOfTheCheckedRowsInGridOrder) {
    // Stakes become whole units; rows unchecked or under 100 yen make no line.
    const QList<TTohyoRow> rows = {Row(300, 7), Row(500, 2, false), Row(50, 3), {true, 1250, 5, 3, 12, 0}};
    // 300 yen makes 3 units and 1,250 yen makes 12, the odd 50 yen being dropped; 50 yen makes 0
    // units and no line. The remaining rows close up, so the fourth grid row becomes record 1.
    const std::optional<QStringList> jra = TohyoButton::BuildRecords(rows, kJra, false);
    ASSERT_TRUE(jra);
    // The list always has the service's full length, 2,700 or 3,000, with empty strings after the
    // last bet.
    ASSERT_EQ(jra->size(), 2700);
    EXPECT_EQ(jra->at(0), JraLine(3, 7));
    // The stake is five digits, zero-filled, starting at position 65 of a JRA line and at 83 of a
    // local one.
    EXPECT_EQ(jra->at(1).mid(65, 5), "00012");
    EXPECT_TRUE(jra->at(2).isEmpty());
    const std::optional<QStringList> nar = TohyoButton::BuildRecords(rows, kLocal, true);
    ASSERT_TRUE(nar);
    ASSERT_EQ(nar->size(), 3000);
    EXPECT_EQ(nar->at(1), NarLine(12, 3, 12));
    EXPECT_TRUE(nar->at(2).isEmpty());
    // Each service's most a bet can stake: 6,553,500 yen for JRA, 9,999,900 yen for a local
    // race (whose bet line carries more than the IPAT site does).
    const std::optional<QStringList> jraMost = TohyoButton::BuildRecords({Row(6553599, 4)}, kJra, false);
    ASSERT_TRUE(jraMost);
    // 6,553,599 yen is rounded down to 65,535 units and still passes; one yen more makes 65,536
    // and is refused for JRA.
    EXPECT_EQ(jraMost->at(0), JraLine(65535, 4));
    const std::optional<QStringList> narMost = TohyoButton::BuildRecords({Row(6553600, 4), Row(9999900, 5)}, kLocal, true);
    ASSERT_TRUE(narMost);
    // The stake just refused for JRA is accepted here, and 99,999 units fill the five digits
    // completely.
    EXPECT_EQ(narMost->at(0).mid(83, 5), "65536");
    EXPECT_EQ(narMost->at(1).mid(83, 5), "99999");
}

TEST_F(TohyoButtonTest, ALocalVoteGoesToTheRakutenPathWithTheControlsHeld) {
    // Both paths are present, so a vote sent to the wrong service would show up in that service's
    // record.
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), &ipat_);
    // A race of today is accepted at any hour.
    Clock::SetNow(QDateTime(QDate(2024, 6, 2), QTime(23, 59, 59)));
    Config->ActiveRakutenCodes.Clear();
    // The dialog sets the account.
    ui_.OnAccountDialog = [&] { Config->ActiveRakutenCodes = {kRakutenUser, kRakutenPassword, kRakutenPin}; };
    TohyoButton::Click({Row(200, 3), Row(100, 4)}, kLocal, kaime, ui_, *Config, *ErrorLog);
    // The dialog comes before the controls are held, and they are released before the summary is
    // shown.
    EXPECT_EQ(ui_.Events, QStringList({"rakuten dialog", "voting", "voted", "summary"}));
    EXPECT_EQ(fake_.Placed().size(), 2);
    EXPECT_TRUE(ipat_.Sent.isEmpty());
    EXPECT_TRUE(ui_.Summary.contains("2点（合計300円）")) << ui_.Summary.toStdString();
    EXPECT_EQ(Files("nar*.log").size(), 1);

    // A JRA race goes to the IPAT path.
    ui_.Events.clear();
    TohyoButton::Click({Row(200, 3)}, kJra, kaime, ui_, *Config, *ErrorLog);
    // No account dialog this time, because the IPAT codes are already set.
    EXPECT_EQ(ui_.Events, QStringList({"voting", "voted", "summary"}));
    ASSERT_EQ(ipat_.Sent.size(), 1);
    EXPECT_EQ(ipat_.Sent.first(), JraLine(2, 3));

    // While a vote runs the button refuses at once.
    ui_.Events.clear();
    // The inner click happens while the bridge is being called. It must be refused before it
    // reaches the bridge, or this hook would run again from within itself.
    ipat_.Before = [&] { TohyoButton::Click({Row(200, 3)}, kJra, kaime, ui_, *Config, *ErrorLog); };
    TohyoButton::Click({Row(200, 3)}, kJra, kaime, ui_, *Config, *ErrorLog);
    // The warning falls between "voting" and "voted" of the outer vote, which goes on undisturbed;
    // the refused click leaves no entry but its warning.
    EXPECT_EQ(ui_.Events, QStringList({"voting", "warning:投票を実行中です", "voted", "summary"}));
    // Sent was not cleared: one entry is from the earlier JRA vote and one from the outer click,
    // so the inner click sent nothing.
    EXPECT_EQ(ipat_.Sent.size(), 2);
}

} // namespace
} // namespace TestSupport
