/*
 * Turns text into CP932 request bytes, picks values out of CP932 page bytes, and maps between
 * result codes, captions and the site's error messages. The functions keep no shared state and
 * need no call order. The negative codes from GetTohyoErrorCode can be passed straight to
 * GetErrorCaption, which works on the magnitude and fills in only the reason for them. Searches
 * for Japanese text first encode the phrase, so that bytes are compared with bytes.
 */
#include "bridge/UnitIpatFunction.h"

#include "bridge/tolva.h"
#include "platform/Sjis.h"

#include <climits>

QByteArray StrToPostData(const QString &text) { return Sjis::EncodeLossy(text); }

QByteArray GetBetweenStr(const QByteArray &text, const QByteArray &first, const QByteArray &second) {
    // An empty marker would match at offset 0 and give a meaningless range, so it yields an empty
    // result instead.
    if (first.isEmpty() || second.isEmpty())
        return QByteArray();
    const qsizetype f = text.indexOf(first);
    if (f < 0)
        return QByteArray();
    const qsizetype start = f + first.size();
    // The search starts at the beginning of text, not at start: "</b><b>12</b>" with "<b>" and
    // "</b>" gives start 7 and end 0, hence an empty result.
    const qsizetype end = text.indexOf(second);
    // One test covers a missing second marker (-1), one that lies before start, and an empty value
    // between the two.
    if (end <= start)
        return QByteArray();
    return text.mid(start, end - start);
}

QByteArray GetBetweenStr(const QByteArray &text, const QString &first, const QString &second) {
    return GetBetweenStr(text, Sjis::EncodeLossy(first), Sjis::EncodeLossy(second));
}

int ExtractNumber(const QByteArray &text) {
    qint64 value = 0;
    bool digits = false, negative = false;
    for (char c : text) {
        if (c < '0' || c > '9') {
            // A minus sign before the first digit ("-50,000円") belongs to the figure; a blank
            // may stand between them. ASCII '-' and blanks are never the second byte of a
            // double-byte CP932 character.
            if (!digits) {
                // Only the last non-blank byte before the first digit decides the sign. Later
                // non-digits are skipped, so "-50,000" gives -50000 and "3R 12" gives 312.
                if (c == '-')
                    negative = true;
                else if (c != ' ')
                    negative = false;
            }
            continue;
        }
        digits = true;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value far below the qint64 limit, however long the text.
        // The sign is applied later, so -2147483648 is rejected too.
        if (value > INT_MAX)
            throw TIpatNumberError("number too large: more than " + std::to_string(INT_MAX));
    }
    return static_cast<int>(negative ? -value : value);
}

QString GetErrorCaption(qint64 code) {
    // Only an exact 0 has no caption; 10000000, whose last seven digits are all zero, still gets
    // the title and the normal-result line.
    if (code == 0)
        return QString();
    // 64-bit magnitude (the most negative value included), then its last seven digits.
    const quint64 magnitude = code < 0 ? 0 - static_cast<quint64>(code) : static_cast<quint64>(code);
    // The seven digits read as two for the screen, two for the step and three for the reason:
    // -3215803 gives ss 32, pp 15 and rrr 803.
    const int digits = static_cast<int>(magnitude % TOLVA_CODE_DIGITS);
    const int ss = digits / TOLVA_CODE_SCREEN_UNIT;
    const int pp = digits / TOLVA_CODE_STEP_UNIT % TOLVA_CODE_STEP_SPAN;
    const int rrr = digits % TOLVA_CODE_REASON_SPAN;
    // The padded forms appear only in the default branches, so an unlisted step 5 is shown as 05.
    const QString ss2 = QStringLiteral("%1").arg(ss, 2, 10, QLatin1Char('0'));
    const QString pp2 = QStringLiteral("%1").arg(pp, 2, 10, QLatin1Char('0'));
    const QString rrr3 = QStringLiteral("%1").arg(rrr, 3, 10, QLatin1Char('0'));

    QString screen;
    switch (ss) {
    // Zero leaves screen empty and the final loop drops its line; the step works the same way, so
    // -803 shows just the title and the reason.
    case 0: break;
    case 31: screen = QStringLiteral("画面：買い目送信時"); break;
    case 32: screen = QStringLiteral("画面：合計金額送信時"); break;
    case 33: screen = QStringLiteral("画面：投票結果受信時"); break;
    case 39: screen = QStringLiteral("画面：その他"); break;
    default: screen = QStringLiteral("画面：(") + ss2 + QStringLiteral(")"); break;
    }

    QString process;
    switch (pp) {
    case 0: break;
    case 1: process = QStringLiteral("処理：認証コードチェック"); break;
    case 2: process = QStringLiteral("処理：投票パラメタ変換"); break;
    case 3: process = QStringLiteral("処理：IEオブジェクト生成"); break;
    case 11: process = QStringLiteral("処理：トップページへのアクセス"); break;
    case 12: process = QStringLiteral("処理：ログイン"); break;
    case 13: process = QStringLiteral("処理：お知らせページ通過"); break;
    case 14: process = QStringLiteral("処理：メインメニュー"); break;
    case 15: process = QStringLiteral("処理：投票"); break;
    case 16: process = QStringLiteral("処理：合計金額"); break;
    case 17: process = QStringLiteral("処理：投票結果"); break;
    case 21: process = QStringLiteral("処理：照会ログイン"); break;
    case 22: process = QStringLiteral("処理：照会"); break;
    default: process = QStringLiteral("不明(") + pp2 + QStringLiteral(")"); break;
    }

    QString reason;
    switch (rrr) {
    // Unlike screen and process, reason is set in every branch, so a nonzero code has at least two
    // lines.
    case 0: reason = QStringLiteral("結果コード：正常"); break;
    case 1: reason = QStringLiteral("理由：パラメタにデータがありません"); break;
    case 2: reason = QStringLiteral("理由：通信タイムオーバーとなりました"); break;
    case 3: reason = QStringLiteral("理由：アクセスに失敗しました"); break;
    case 4: reason = QStringLiteral("理由：パラメタが不正です"); break;
    case 5: reason = QStringLiteral("理由：IPATサイトにアクセスできませんでした。有効な時刻かどうかをご確認下さい。"); break;
    case 11: reason = QStringLiteral("理由：ログインに失敗しました。アカウントをご確認いただくか、再試行して下さい。"); break;
    case 803: reason = QStringLiteral("理由：購入限度額を超過しました。購入限度額をご確認下さい。"); break;
    case 804: reason = QStringLiteral("理由：投票ベット数の上限を超過しました。残ベット数をご確認下さい。"); break;
    case 805: reason = QStringLiteral("理由：全件が締切でした。"); break;
    case 891: reason = QStringLiteral("理由：締切または取消により、投票は受け付けられませんでした。"); break;
    case 902: reason = QStringLiteral("理由：処理中の呼出しがあります"); break;
    case 897:
        reason = QStringLiteral("理由：投票は受け付けられましたが、投票ログに記録できませんでした。"
                                "記録できなかった投票は送信記録に残し、次の投票の前に記録します。");
        break;
    case 898:
        reason = QStringLiteral("理由：投票結果を確認できませんでした。"
                                "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。");
        break;
    case 899:
        reason = QStringLiteral("理由：原因を特定できないエラーでお申し込みの投票は受け付けられませんでした。\r\n"
                                "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。");
        break;
    case 900: reason = QStringLiteral("理由：エラー全般（原因が特定できません）"); break;
    case 901: reason = QStringLiteral("理由：キャンセルされました"); break;
    case 999: reason = QStringLiteral("理由：予期せぬエラーが発生しました"); break;
    default: reason = QStringLiteral("理由：不明(") + rrr3 + QStringLiteral(")"); break;
    }

    QString caption = QStringLiteral("IPAT連携エラー詳細");
    for (const QString &line : {screen, process, reason})
        if (!line.isEmpty())
            caption += QStringLiteral("\r\n") + line;
    return caption;
}

int GetTohyoErrorCode(const QByteArray &innerHtml) {
    auto has = [&innerHtml](const QString &text) { return innerHtml.contains(Sjis::EncodeLossy(text)); };
    // The first match wins, so a page carrying several of these messages gets the code of the
    // earliest test.
    if (has(QStringLiteral("購入限度額を超えました")))
        return -803;
    if (has(QStringLiteral("お申し込み件数が上限になりましたので、受け付けはできません")))
        return -804;
    // Both phrases must be present; either one alone falls through to the later tests. The markup
    // between the two characters must match byte for byte.
    if (has(QStringLiteral("締&nbsp;&nbsp;切")) && has(QStringLiteral("投票する内容がありません。")))
        return -805;
    if (has(QStringLiteral("取り消しまたは締め切りのため、全ての投票が受け付けられませんでした")))
        return -805;
    if (has(QStringLiteral("お申し込みの投票は受け付けられませんでした。"))
        && has(QStringLiteral("これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。")))
        return -899;
    // Also the answer for an empty page or one without an error message, so -900 by itself does
    // not prove that the site reported a failure.
    return -900;
}

QList<QByteArray> SplitLines(const QByteArray &text) {
    QList<QByteArray> out;
    QByteArray cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            out.append(cur);
            cur.clear();
            // CR LF counts as one break, while two breaks in a row keep the empty line: "a\r\n\nb"
            // gives "a", "" and "b".
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
        } else {
            cur.append(c);
        }
    }
    // A final break adds no empty last line, and empty text gives an empty list.
    if (!cur.isEmpty())
        out.append(cur);
    return out;
}
