// The end-of-vote message of a batch that bought nothing: for every code a user can meet it
// names the cause and the next step, with the code after it; the IPAT causes are the bridge's
// own captions; a cancel by the user is information, every other refusal a warning.
#include "tests/desk/vote/support/VoteFixture.h"

#include <QWidget>

#include "bridge/UnitIpatFunction.h"
#include "data/ClassErrorLog.h"
#include "desk/vote/ClassTohyoButtonDialogs.h"
#include "desk/vote/ClassTohyoKaime.h"
#include "desk/vote/ClassTolvaPort.h"
#include "desk/vote/UnitTohyoReason.h"
#include "tests/support/DialogRecorder.h"

namespace TestSupport {
namespace {

const QDate kRaceDate(2024, 6, 2);

struct TReasonCase {
    int code;
    QStringList says; // parts of the text, in this order
    bool cancelled;
};

void ExpectSays(const QString &text, const QStringList &parts) {
    qsizetype from = 0;
    for (const QString &part : parts) {
        const qsizetype at = text.indexOf(part, from);
        EXPECT_GE(at, 0) << "\"" << part.toStdString() << "\" not in order in: " << text.toStdString();
        from = at < 0 ? from : at + part.size();
    }
}

TEST(TohyoReason, EveryIpatCodeNamesItsCauseFromTheBridgeCaptionAndTheNextStep) {
    const TReasonCase cases[] = {
        // The account codes refused: where to check them.
        {-12011, {"ログインできませんでした", "暗証番号", "「IPAT認証コード設定」で確かめて下さい。"}, false},
        {-1900, {"認証コード", "桁数", "「IPAT認証コード設定」で確かめて下さい。"}, false},
        // Cancelled by the user: in the confirmation window, or in the access window.
        {-3100901, {"確認画面で投票を取り消しました。"}, true},
        {-3900901, {"確認画面で投票を取り消しました。"}, true},
        {-12901, {"IPATへのログインを取り消しました。"}, true},
        // Time limit and pages not recognised.
        {-12002, {"通信タイムオーバーとなりました。", "通信の状態を確かめて"}, false},
        {-14003, {"アクセスに失敗しました。", "ページを認識できませんでした", "発売時間内"}, false},
        {-11005, {"IPATサイトにアクセスできませんでした。有効な時刻かどうかをご確認下さい。"}, false},
        // The site's refusals, in the site's terms.
        {-3100803, {"購入限度額を超過しました。購入限度額をご確認下さい。"}, false},
        {-3100804, {"投票ベット数の上限を超過しました。"}, false},
        {-3200805, {"全件が締切でした。", "発売中のレースか確かめて下さい。"}, false},
        {-3200899, {"受け付けられませんでした。", "ＩＰＡＴ照会メニュー"}, false},
        // The bets, an overlapping call, the unexplained.
        {-2001, {"パラメタにデータがありません。", "買い目を選び直して"}, false},
        {-4, {"パラメタが不正です。", "買い目を選び直して"}, false},
        {-902, {"処理中の呼出しがあります。", "別の処理が終わってから"}, false},
        {-3200900, {"エラー全般", "IPATの投票内容照会で確かめてから"}, false},
        {-14999, {"予期せぬエラーが発生しました。", "IPATの投票内容照会で確かめてから"}, false},
    };
    for (const TReasonCase &c : cases) {
        SCOPED_TRACE(c.code);
        const TTohyoReason r = TohyoReason::Ipat(c.code, GetErrorCaption(c.code));
        ExpectSays(r.Text, c.says);
        EXPECT_EQ(r.Cancelled, c.cancelled);
        EXPECT_TRUE(r.Text.endsWith("。")) << r.Text.toStdString();
        EXPECT_FALSE(r.Text.contains("理由：")) << r.Text.toStdString();
    }
    // Without a caption the refusal is still said, with the next step.
    ExpectSays(TohyoReason::Ipat(-3100803, QString()).Text, {"IPATが投票を受け付けませんでした。", "投票内容照会"});
    // The program's port captions through the bridge's own export.
    TTolvaIpatPort port({});
    EXPECT_EQ(port.ErrorCaption(-12011), GetErrorCaption(-12011));
    EXPECT_TRUE(port.ErrorCaption(0).isEmpty());
}

TEST(TohyoReason, EveryRakutenCodeNamesItsCauseAndTheNextStep) {
    const TReasonCase logins[] = {
        {-301, {"ユーザーIDまたはパスワード", "「楽天認証情報設定」で確かめて下さい。"}, false},
        {-202, {"前のログインを終えられず", "もう一度投票して下さい。"}, false},
        {-900, {"UmaConn", "ログインできませんでした"}, false},
        {-999, {"ログインできませんでした。", "もう一度投票して下さい。"}, false},
    };
    for (const TReasonCase &c : logins) {
        SCOPED_TRACE(c.code);
        ExpectSays(TohyoReason::RakutenLogin(c.code).Text, c.says);
    }
    const TReasonCase votes[] = {
        {-10100, {"ログインが切れていました。", "もう一度投票して下さい。"}, false},
        {-10300, {"暗証番号が受け付けられませんでした。", "「楽天認証情報設定」で確かめて下さい。"}, false},
        {-10400, {"買い目の形式", "選び直して"}, false},
        {-10500, {"記録できず", "もう一度投票して下さい。"}, false},
        {-10800, {"どの買い目も受け付けませんでした", "購入限度額", "入金してから投票して下さい。"}, false},
        {-10810, {"発売が締め切られたレースの買い目があります。", "発売中のレースか確かめて下さい。"}, false},
        {-10900, {"受け付けませんでした。", "楽天競馬の投票履歴で確かめて"}, false},
    };
    for (const TReasonCase &c : votes) {
        SCOPED_TRACE(c.code);
        const TTohyoReason r = TohyoReason::RakutenVote(c.code);
        ExpectSays(r.Text, c.says);
        EXPECT_FALSE(r.Cancelled);
    }
}

// The bridge script with the bridge's captions.
class TCaptionedIpatPort : public TFakeIpatPort {
public:
    QString ErrorCaption(int code) override { return GetErrorCaption(code); }
};

using TohyoReasonVoteTest = TVoteTest;

TEST_F(TohyoReasonVoteTest, TheSummarySaysWhyWithTheCodeAndACancelIsInformation) {
    struct Case {
        const char *name;
        int code;
        QStringList says;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"wrong PIN", -12011,
         {"1回目の送信（3点、合計300円）は購入されず、投票を中止しました。", "「IPAT認証コード設定」で確かめて下さい。（コード -12011）"},
         QMessageBox::Warning},
        {"cancelled by the user", -3100901,
         {"確認画面で投票を取り消しました。1回目の送信（3点、合計300円）は購入されていません（コード -3100901）。"},
         QMessageBox::Information},
        {"the site's refusal", -3100803, {"購入限度額を超過しました。購入限度額をご確認下さい。（コード -3100803）"}, QMessageBox::Warning},
    };
    QWidget navigator;
    TTohyoButtonDialogs ui(&navigator);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetDialogs();
        ExpectMessages();
        TCaptionedIpatPort port;
        TIpatBetResult refused;
        refused.Code = c.code;
        refused.Marks = "111";
        port.Answers = {refused};
        TTohyoKaime kaime(*Config, *ErrorLog, nullptr, &port);
        const TTohyoSummary s = kaime.IpatTohyo(Lines([](int u) { return JraLine(u); }, 3, 1, 2700), kRaceDate);
        EXPECT_EQ(s.Result, TTohyoSummary::Stop::NothingBought) << s.Text().toStdString();
        ui.ShowSummary(s);
        ASSERT_EQ(Dialogs().messages.size(), 1);
        EXPECT_EQ(Dialogs().messages.first().icon, c.icon);
        ExpectSays(Dialogs().messages.first().text, c.says);
    }
    // A cancel with bets that could not be logged still warns.
    TTohyoSummary cancelled;
    cancelled.Ipat = true;
    cancelled.Result = TTohyoSummary::Stop::NothingBought;
    cancelled.Cancelled = true;
    EXPECT_FALSE(cancelled.Warns());
    cancelled.LogProblem = "disk full";
    EXPECT_TRUE(cancelled.Warns());
}

TEST_F(TohyoReasonVoteTest, ARakutenLoginRefusedSaysWhereToCheckTheAccount) {
    fake_.Answer("Login", -301);
    TTohyoKaime kaime(*Config, *ErrorLog, rakuten_.get(), nullptr);
    const TTohyoSummary s = kaime.RakutenTohyo(Lines([](int u) { return NarLine(u); }, 3, 1, 3000), kRaceDate);
    EXPECT_EQ(s.Result, TTohyoSummary::Stop::LoginFailed);
    EXPECT_TRUE(s.Warns());
    ExpectSays(s.Text(), {"ログインできず、投票を中止しました。", "「楽天認証情報設定」で確かめて下さい。（コード -301）"});
}

} // namespace
} // namespace TestSupport
