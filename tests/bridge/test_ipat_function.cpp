// Page helpers, result-code captions and the site's error messages.
#include <QStringList>
#include <climits>
#include <gtest/gtest.h>

#include "bridge/UnitIpatFunction.h"
#include "platform/Sjis.h"

namespace {

// Turns a literal into the Shift-JIS bytes the page functions work on, so pages and expected
// fragments are compared byte for byte and not as QString text.
QByteArray S(const QString &text) { return Sjis::Encode(text); }

// Nothing is escaped or decoded on the way: the blank, '+', '&' and "%20" come back as they went
// in, so any escaping has to be done before the call.
TEST(IpatFunction, PostDataIsTheShiftJisBytesUnchanged) {
    EXPECT_EQ(StrToPostData(QStringLiteral("01=1&a=b c%20+投票")), QByteArray("01=1&a=b c%20+") + S(QStringLiteral("投票")));
}

// The search for the second marker starts behind the end of the first. In "件、100円" the 件 inside
// the first marker "件、" therefore does not count, and as no other follows, the result is empty. A
// missing marker and an empty span both give "", so a caller cannot tell them apart.
TEST(IpatFunction, GetBetweenStrTable) {
    struct Case {
        const char *name;
        QString text, first, second, result;
    } cases[] = {
        {"plain", "<TD>12円</TD>", ">", "円", "12"},
        {"first twice: after its first, up to the first second", "a[1]b[2]c", "[", "]", "1"},
        {"second only before first", "]x[y", "[", "]", ""},
        {"first missing", "abc", "[", "]", ""},
        {"second missing", "a[bc", "[", "]", ""},
        {"second right after first", "a[]", "[", "]", ""},
        {"second inside first", "件、100円", "件、", "件", ""},
        {"shift-jis bytes", "お客様は残り<SPAN class=red>45</SPAN>件、87,700円まで購入可能です。", "件、", "円", "87,700"},
        {"remaining count", "お客様は残り<SPAN class=red>45</SPAN>件、87,700円まで", "お客様は残り<SPAN class=red>", "件",
         "45</SPAN>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetBetweenStr(S(c.text), c.first, c.second), S(c.result));
    }
}

// The digits are joined across whatever stands between them, so "a1b2c3" gives 123 and "1-2" gives
// 12. A minus counts only ahead of the first digit: a blank between them keeps it (-1200), a
// letter between them cancels it (1200).
TEST(IpatFunction, ExtractNumberTable) {
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"1,200", 1200},
        {"", 0},
        {"abc", 0},
        {"<TD ALIGN=\"right\">100,000", 100000},
        {"00000000000000000000000000001", 1},
        {"2147483647", INT_MAX},
        {"a1b2c3", 123},
        // the sign of a figure is kept: a balance page may show a debt
        {"-50,000", -50000},
        {"<TD>-50,000", -50000},
        {"- 1,200", -1200},
        {"-a 1,200", 1200}, // a dash that is no sign of the figure
        {"1-2", 12},
        {"-2147483647", -INT_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExtractNumber(QByteArray(c.text)), c.value);
    }
    // In Shift-JIS １ is the byte pair 82 50 and ２ is 82 51; neither byte is an ASCII digit, so no
    // figure is found and the result is 0.
    EXPECT_EQ(ExtractNumber(S(QStringLiteral("１２円"))), 0); // only ASCII digits count
    // One above INT_MAX, which the table still accepts: the call throws instead of wrapping.
    EXPECT_THROW(ExtractNumber("2147483648"), TIpatNumberError);
    // Forty nines exceed 64 bits too, so the range has to be checked while the digits are added
    // up. The limit is on the value, not the length: 28 zeros and a 1 pass.
    EXPECT_THROW(ExtractNumber(QByteArray(40, '9')), TIpatNumberError);
    EXPECT_EQ(ExtractNumber(S(QStringLiteral("-50,000円"))), -50000);
}

// The sign is dropped and the last seven digits are split 2-2-3 into screen, process and reason.
// -3100803 is 31, 00, 803, and -12002 is 00, 12, 002. A screen or process of 00 gets no line,
// while reason 000 still gets its own (結果コード：正常). Numbers without a caption are shown in brackets.
TEST(IpatFunction, ErrorCaptionTable) {
    const QString head = QStringLiteral("IPAT連携エラー詳細");
    const QString nl = QStringLiteral("\r\n");
    struct Case {
        // Held in 64 bits so that LLONG_MIN fits; its magnitude does not fit a qint64, so a plain
        // negation would overflow. Its last seven digits, 4775808, give 47, 75 and 808.
        qint64 code;
        QStringList lines;
    } cases[] = {
        {-3100803, {"画面：買い目送信時", "理由：購入限度額を超過しました。購入限度額をご確認下さい。"}},
        {-12002, {"処理：ログイン", "理由：通信タイムオーバーとなりました"}},
        {-4, {"理由：パラメタが不正です"}},
        {-3900999, {"画面：その他", "理由：予期せぬエラーが発生しました"}},
        {-902, {"理由：処理中の呼出しがあります"}},
        {-50000, {"不明(50)", "結果コード：正常"}},
        {-3000, {"処理：IEオブジェクト生成", "結果コード：正常"}}, // the system's own text: hosts may compare it
        {-2001, {"処理：投票パラメタ変換", "理由：パラメタにデータがありません"}},
        {-11005, {"処理：トップページへのアクセス", "理由：IPATサイトにアクセスできませんでした。有効な時刻かどうかをご確認下さい。"}},
        {-13003, {"処理：お知らせページ通過", "理由：アクセスに失敗しました"}},
        {-14901, {"処理：メインメニュー", "理由：キャンセルされました"}},
        {-22900, {"処理：照会", "理由：エラー全般（原因が特定できません）"}},
        {-12011, {"処理：ログイン", "理由：ログインに失敗しました。アカウントをご確認いただくか、再試行して下さい。"}},
        {-3200804, {"画面：合計金額送信時", "理由：投票ベット数の上限を超過しました。残ベット数をご確認下さい。"}},
        {-3300805, {"画面：投票結果受信時", "理由：全件が締切でした。"}},
        {-3200899, {"画面：合計金額送信時", "理由：原因を特定できないエラーでお申し込みの投票は受け付けられませんでした。\r\n"
                                              "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。"}},
        {-3300898, {"画面：投票結果受信時", "理由：投票結果を確認できませんでした。"
                                              "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。"}},
        {-4500891, {"画面：(45)", "理由：締切または取消により、投票は受け付けられませんでした。"}},
        {-21077, {"処理：照会ログイン", "理由：不明(077)"}},
        {3100803, {"画面：買い目送信時", "理由：購入限度額を超過しました。購入限度額をご確認下さい。"}},
        // Beyond seven digits only the last seven count; the extremes do not overflow.
        {-12345678, {"画面：(23)", "不明(45)", "理由：不明(678)"}},
        {INT_MIN, {"画面：(74)", "不明(83)", "理由：不明(648)"}},
        {LLONG_MIN, {"画面：(47)", "不明(75)", "理由：不明(808)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetErrorCaption(c.code), head + nl + c.lines.join(nl));
    }
    // Zero gives no caption at all, not even the heading.
    EXPECT_EQ(GetErrorCaption(0), QString());
}

// The order of the checks decides, not the place in the page: limit (-803), count (-804), closed
// (-805), refused (-899), then -900 for the rest. The limit text wins even when it stands last.
TEST(IpatFunction, SiteMessagesAndTheirPriority) {
    const QString limit = QStringLiteral("<P>購入限度額を超えました。</P>");
    const QString count = QStringLiteral("お申し込み件数が上限になりましたので、受け付けはできません");
    // Matched with its two &nbsp; entities; the same word with plain blanks falls through to -900.
    // It also needs the text below on the same page to give -805.
    const QString closed = QStringLiteral("<TD>締&nbsp;&nbsp;切</TD>");
    const QString nothing = QStringLiteral("投票する内容がありません。");
    const QString cancelled = QStringLiteral("取り消しまたは締め切りのため、全ての投票が受け付けられませんでした");
    const QString refused = QStringLiteral("お申し込みの投票は受け付けられませんでした。");
    // Turns a refusal from -900 into -899.
    const QString check = QStringLiteral("これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。");
    struct Case {
        const char *name;
        QString html;
        int code;
    } cases[] = {
        {"limit", limit, -803},
        {"count", count, -804},
        {"closed with nothing to vote", closed + nothing, -805},
        {"closed alone", closed, -900},
        {"nothing to vote alone", nothing, -900},
        {"closed written with plain blanks", QStringLiteral("締  切") + nothing, -900},
        {"all cancelled", cancelled, -805},
        {"refused with the inquiry hint", refused + check, -899},
        {"refused alone", refused, -900},
        {"limit before closing time", closed + nothing + limit, -803},
        {"count before closed", cancelled + count, -804},
        {"closed before refused", refused + check + cancelled, -805},
        {"anything else", QStringLiteral("<P>システムエラー</P>"), -900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetTohyoErrorCode(S(c.html)), c.code);
    }
}

} // namespace
