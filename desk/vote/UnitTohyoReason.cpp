/*
 * Turns a failure code into the text shown to the user. An IPAT code is split into screen, step
 * and reason; cancellations and account problems return at once, and other failures join a cause,
 * taken from the bridge's caption if it gives one, to advice chosen by reason. Rakuten codes map
 * straight to fixed texts. The functions keep no state between calls, and only an IPAT
 * cancellation sets Cancelled.
 */
#include "desk/vote/UnitTohyoReason.h"

#include "bridge/tolva.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "platform/datalink/RakutenCodes.h"

namespace {

const QString kIpatAccount = QStringLiteral("「IPAT認証コード設定」で確かめて下さい。");
const QString kRakutenAccount = QStringLiteral("「楽天認証情報設定」で確かめて下さい。");
const QString kRetryLater = QStringLiteral("しばらく待ってから、もう一度投票して下さい。");
const QString kIpatInquiry = QStringLiteral("IPATの投票内容照会で確かめてから、もう一度投票して下さい。");

// The reason line of a bridge caption ("理由：" taken off, with any line that follows it);
// empty when the caption has none.
QString CaptionReason(const QString &caption) {
    static const QString kReason = QStringLiteral("理由：");
    // For "投票エラー 理由：残高不足" this gives "残高不足"; a caption that ends right after the marker gives an
    // empty string, the same as one without it.
    const qsizetype at = caption.indexOf(kReason);
    return at < 0 ? QString() : caption.mid(at + kReason.size()).trimmed();
}

// The parts of an IPAT code -SSPPRRR: the confirmation window's screen, the step, the reason.
struct TIpatCodeParts {
    int Screen = 0;
    int Step = 0;
    int Reason = 0;
};
TIpatCodeParts IpatParts(int code) {
    // Widened before qAbs because the lowest int has no positive counterpart in int. The sign is
    // dropped, so -1203045 and 1203045 both split into screen 12, step 3, reason 45.
    const qint64 digits = qAbs(qint64(code)) % TOLVA_CODE_DIGITS;
    return {int(digits / TOLVA_CODE_SCREEN_UNIT), int(digits / TOLVA_CODE_STEP_UNIT % TOLVA_CODE_STEP_SPAN),
            int(digits % TOLVA_CODE_REASON_SPAN)};
}

// A cause as a sentence: ends in "。".
QString Sentence(const QString &text) {
    return text.endsWith(QStringLiteral("。")) ? text : text + QStringLiteral("。");
}

} // namespace

namespace TohyoReason {

// Looks at the reason alone; the same reason counts at whatever screen or step it arose.
bool IpatOutcomeUnknown(int code) { return IpatParts(code).Reason == TOLVA_REASON_OUTCOME_UNKNOWN; }

TTohyoReason Ipat(int code, const QString &caption) {
    const auto [screen, step, reason] = IpatParts(code);

    // Tested before the step and the other reasons, so a cancellation is told as one wherever it
    // happened.
    if (reason == TOLVA_REASON_CANCELLED) {
        // The user closed a window of the bridge: nothing of the batch was bought.
        const bool beforeSending = screen == TOLVA_SCREEN_NONE && step >= TOLVA_STEP_TOP_PAGE;
        return {beforeSending ? QStringLiteral("IPATへのログインを取り消しました。")
                              : QStringLiteral("確認画面で投票を取り消しました。"),
                true};
    }
    // The step decides here whatever the reason is, so malformed account codes are told as a wrong
    // digit count even if the reason says that the login was refused.
    if (step == TOLVA_STEP_ACCOUNT_CODES)
        return {QStringLiteral("IPATの認証コード（INET-ID、加入者番号、暗証番号、P-ARS番号）の桁数が正しくありません。")
                    + kIpatAccount};
    if (reason == TOLVA_REASON_LOGIN_REFUSED)
        return {QStringLiteral("IPATにログインできませんでした（INET-ID、加入者番号、暗証番号またはP-ARS番号が受け付けられませんでした）。")
                + kIpatAccount};

    const QString said = CaptionReason(caption);
    const QString cause = said.isEmpty() ? QStringLiteral("IPATが投票を受け付けませんでした。") : Sentence(said);
    QString next;
    switch (reason) {
    case TOLVA_REASON_TIME_LIMIT:
        next = QStringLiteral("通信の状態を確かめて、もう一度投票して下さい。");
        break;
    case TOLVA_REASON_PAGE_UNKNOWN:
        next = QStringLiteral("IPATのページを認識できませんでした。発売時間内か、IPATのサイトを開けるかを確かめて、もう一度投票して下さい。");
        break;
    // These leave next empty on purpose, so that a caption with a reason stands alone without a
    // second piece of advice.
    case TOLVA_REASON_TOP_PAGE_UNKNOWN: // the caption says to check the time
    case TOLVA_REASON_PURCHASE_LIMIT:   // the site's refusals: the caption says what to check
    case TOLVA_REASON_BET_COUNT_LIMIT:
    case TOLVA_REASON_SITE_REFUSED:
        break;
    case TOLVA_REASON_ALL_CLOSED:
    case TOLVA_REASON_CLOSED_OR_CANCELLED:
        next = QStringLiteral("発売中のレースか確かめて下さい。");
        break;
    case TOLVA_REASON_NO_DATA:
    case TOLVA_REASON_BAD_PARAMETER:
        next = QStringLiteral("買い目を選び直して、もう一度投票して下さい。");
        break;
    case TOLVA_REASON_OVERLAPPING_CALL:
        next = QStringLiteral("IPATの別の処理が終わってから、もう一度投票して下さい。");
        break;
    default:
        // TOLVA_REASON_OUTCOME_UNKNOWN lands here as well: unless the step is the bet conversion,
        // the user is sent to the inquiry page before voting again, as a repeat could buy the bets
        // twice.
        next = step == TOLVA_STEP_BET_CONVERSION ? QStringLiteral("買い目を選び直して、もう一度投票して下さい。") : kIpatInquiry;
        break;
    }
    // Where the caption was to say what to check and there is none: the inquiry page.
    if (said.isEmpty() && next.isEmpty())
        next = kIpatInquiry;
    // With TOLVA_REASON_SITE_REFUSED, a caption reason "残高不足" gives just "残高不足。"; an empty caption
    // gives the general refusal followed by the inquiry advice.
    return {cause + next};
}

TTohyoReason RakutenLogin(int code) {
    switch (code) {
    case RakutenCode::kAuthFailed:
        return {QStringLiteral("楽天競馬にログインできませんでした（ユーザーIDまたはパスワードが受け付けられませんでした）。")
                + kRakutenAccount};
    case RakutenCode::kAlreadyLoggedIn:
        return {QStringLiteral("楽天競馬の前のログインを終えられず、ログインできませんでした。") + kRetryLater};
    // This code belongs to the port class, not to RakutenCode, so the two sets of values must not
    // overlap in this switch.
    case TNVLinkRakutenPort::kNoGateway:
        return {QStringLiteral("UmaConn（地方競馬のデータ連携）を使えないため、楽天競馬にログインできませんでした。"
                               "UmaConnが使えることを確かめて下さい。")};
    default:
        return {QStringLiteral("楽天競馬にログインできませんでした。") + kRetryLater};
    }
}

TTohyoReason RakutenVote(int code) {
    switch (code) {
    case RakutenCode::kNotLoggedIn:
        return {QStringLiteral("楽天競馬のログインが切れていました。もう一度投票して下さい。")};
    case RakutenCode::kWrongPin:
        return {QStringLiteral("楽天競馬の暗証番号が受け付けられませんでした。") + kRakutenAccount};
    case RakutenCode::kBadInput:
        return {QStringLiteral("楽天競馬が買い目の形式を受け付けませんでした。買い目を選び直して、もう一度投票して下さい。")};
    case RakutenCode::kNotSaved:
        return {QStringLiteral("楽天競馬が投票を記録できず、受け付けませんでした。") + kRetryLater};
    case RakutenCode::kNothingPlaced:
        return {QStringLiteral("楽天競馬がどの買い目も受け付けませんでした（購入限度額または購入できる点数を超えたか、買い目が正しくありません）。"
                               "残高を確かめ、必要なら入金してから投票して下さい。")};
    case RakutenCode::kSalesClosed:
        return {QStringLiteral("発売が締め切られたレースの買い目があります。発売中のレースか確かめて下さい。")};
    // An unlisted code does not show what became of the bets, so the text asks for a look at the
    // vote history before another try.
    default:
        return {QStringLiteral("楽天競馬が投票を受け付けませんでした。楽天競馬の投票履歴で確かめてから、もう一度投票して下さい。")};
    }
}

} // namespace TohyoReason
