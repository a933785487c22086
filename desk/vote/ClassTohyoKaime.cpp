#include "desk/vote/ClassTohyoKaime.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/UnitGeneral.h"
#include "data/UnitMoney.h"
#include "desk/vote/ClassTohyoJournal.h"
#include "desk/vote/ClassTohyoLog.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "desk/vote/UnitTohyoReason.h"
#include "desk/vote/UnitTohyoRecord.h"
#include "platform/BusyState.h"
#include "platform/Clock.h"
#include "platform/Wait.h"

#include <QScopeGuard>
#include <exception>
#include <optional>

namespace {

bool gRunning = false;

constexpr int kRaised = -999;
constexpr int kRefused = -900;
constexpr int kIpatLength = 72;
constexpr int kRakutenLength = 90;

QString Caption(bool ipat) {
    return ipat ? QStringLiteral("馬券ナビゲーション - IPAT投票") : QStringLiteral("馬券ナビゲーション - 楽天投票");
}
const QString kLoginCaption = QStringLiteral("馬券ナビゲーション - 楽天ログイン");

// After a Rakuten vote: the session stays open on success and when the third digit of the
// code's absolute value, at least five digits, is 8 (-10800 keeps it, -10900 ends it).
bool KeepsSession(int code) {
    if (code == 0)
        return true;
    const QString digits = QString::number(qAbs(qint64(code))).rightJustified(5, QLatin1Char('0'));
    return digits.at(2) == QLatin1Char('8');
}

// Lines 50b to 50b+49 that are not empty.
QStringList BatchLines(const QStringList &lines, int b) {
    QStringList batch;
    const qsizetype from = qsizetype(b) * TTohyoKaime::kBatchSize;
    for (qsizetype i = from; i < from + TTohyoKaime::kBatchSize && i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            batch.append(lines.at(i));
    }
    return batch;
}

qint64 YenOf(const QStringList &lines, const QString &marks, bool onlyPlaced) {
    qint64 yen = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (onlyPlaced && (i >= marks.size() || marks.at(i) != QLatin1Char('0')))
            continue;
        yen = CheckedAdd(yen, CheckedMul(qMax(0, TohyoRecordUnits(lines.at(i))), 100));
    }
    return yen;
}

// Holds error dialogs back and marks the program as voting (and busy, so that no command
// reaches a data component meanwhile) for the life of one vote.
class TVoteScope {
public:
    explicit TVoteScope(TErrorLog &log) : log_(log) {
        gRunning = true; // before the busy state's listeners hear of it
        busy_ = std::make_unique<TBusyGuard>();
        log_.SetShowDialog(false);
    }
    ~TVoteScope() {
        log_.SetShowDialog(true);
        gRunning = false;
        busy_.reset();
    }
    TVoteScope(const TVoteScope &) = delete;
    TVoteScope &operator=(const TVoteScope &) = delete;

private:
    TErrorLog &log_;
    std::unique_ptr<TBusyGuard> busy_;
    TUserInputHold input_; // every wait of the vote keeps the user's input out
};

// The journal's marks of an answered batch: "0" placed, "?" not known, "1" not placed.
QString JournalMarks(const QString &answer, qsizetype lines, bool unknown) {
    QString marks;
    for (qsizetype i = 0; i < lines; ++i) {
        const QChar m = i < answer.size() ? answer.at(i) : QLatin1Char('?');
        marks += m == QLatin1Char('0') ? QLatin1Char('0') : (m == QLatin1Char('?') || unknown) ? QLatin1Char('?') : QLatin1Char('1');
    }
    return marks;
}

} // namespace

struct TTohyoKaime::Account {
    TIpatCodes IpatCodes;
    TRakutenCodes RakutenCodes;
    QString Id;
    int Slot = 0;
};

struct TTohyoKaime::Answer {
    TTohyoKekkaWork Kekka;
    bool Raised = false; // the service's call raised: nothing is known of the batch
};

QString TTohyoSummary::Text() const {
    const QString service = Ipat ? QStringLiteral("IPAT") : QStringLiteral("楽天競馬");
    const QString inquiry = Ipat ? QStringLiteral("IPATの投票内容照会") : QStringLiteral("楽天競馬の投票履歴");
    QString text;
    if (Result == Stop::Refused)
        return QStringLiteral("投票できませんでした：") + Reason;
    text = QStringLiteral("%1への投票結果\r\n購入した買い目：%2点（合計%3円）")
               .arg(service, QString::number(PlacedCount), FormatThousands(PlacedYen));
    const QString batch = QStringLiteral("%1回目の送信（%2点、合計%3円）")
                              .arg(QString::number(FailedBatch), QString::number(FailedLines), FormatThousands(FailedYen));
    switch (Result) {
    case Stop::Complete:
    case Stop::Refused:
        break;
    case Stop::LoginFailed:
        text += Reason.isEmpty() ? QStringLiteral("\r\n\r\n%1の前にログインできず、投票を中止しました（コード %2）。")
                                       .arg(batch, QString::number(FailedCode))
                                 : QStringLiteral("\r\n\r\n%1の前にログインできず、投票を中止しました。\r\n%3（コード %2）")
                                       .arg(batch, QString::number(FailedCode), Reason);
        break;
    case Stop::NothingBought:
        if (Cancelled)
            text += QStringLiteral("\r\n\r\n%3%1は購入されていません（コード %2）。").arg(batch, QString::number(FailedCode), Reason);
        else
            text += Reason.isEmpty() ? QStringLiteral("\r\n\r\n%1は購入されず、投票を中止しました（コード %2）。")
                                           .arg(batch, QString::number(FailedCode))
                                     : QStringLiteral("\r\n\r\n%1は購入されず、投票を中止しました。\r\n%3（コード %2）")
                                           .arg(batch, QString::number(FailedCode), Reason);
        break;
    case Stop::Uncertain:
        text += QStringLiteral("\r\n\r\n%1は結果を確認できませんでした（%2）。\r\n"
                               "二重購入を避けるため再送信はしません。%3で購入されたかを確認して下さい。")
                    .arg(batch, Reason, inquiry);
        break;
    case Stop::JournalFailed:
        text += QStringLiteral("\r\n\r\n%1の控えを書けないため、送信せずに投票を中止しました（%2）。").arg(batch, Reason);
        break;
    case Stop::SessionCache:
        text += QStringLiteral("\r\n\r\n%1の前に、前の口座のログイン情報を削除できないため投票を中止しました（%2）。")
                    .arg(batch, Reason);
        break;
    case Stop::LogFailed:
        text += QStringLiteral("\r\n\r\n%1は購入されましたが、投票ログに書けないため投票を中止しました。").arg(batch);
        break;
    case Stop::AccountChanged:
        text += QStringLiteral("\r\n\r\n%1の前に口座の設定が変わったため、送信せずに投票を中止しました。").arg(batch);
        break;
    }
    if (!LogProblem.isEmpty()) {
        switch (LogKept) {
        case Kept::NextWrite:
            text += QStringLiteral("\r\n\r\n投票ログを書けませんでした（%1）。書けなかった買い目は投票の控えに残し、次の書込みで記録します。")
                        .arg(LogProblem);
            break;
        case Kept::NextStart:
            text += QStringLiteral("\r\n\r\n投票ログを書けませんでした（%1）。購入が確認された買い目は投票の控えに残し、"
                                   "次回の起動時の確認でどちらの答えでも記録します。")
                        .arg(LogProblem);
            break;
        case Kept::Nowhere:
            text += QStringLiteral("\r\n\r\n投票ログにも投票の控えにも結果を書けませんでした（%1）。"
                                   "購入が確認された次の買い目は、まだどこにも記録されていません。控えておいて下さい：\r\n%2\r\n"
                                   "次回の起動時に、この送信が購入されたかをお尋ねします。")
                        .arg(LogProblem, UnloggedBets.join(QStringLiteral("\r\n")));
            break;
        }
    }
    if (!SettingsProblem.isEmpty())
        text += QStringLiteral("\r\n\r\n残高の情報を設定ファイルに保存できませんでした（%1）。購入した買い目は記録済みです。")
                    .arg(SettingsProblem);
    return text;
}

TTohyoKaime::TTohyoKaime(TConfig &config, TErrorLog &log, TRakutenTohyoPort *rakuten, TIpatBetPort *ipat)
    : FConfig(config), FLog(log), FRakuten(rakuten), FIpat(ipat),
      FLogWriter(std::make_unique<TTohyoLogWriter>(TohyoLog::Folder(config.AppDir))) {}

TTohyoKaime::~TTohyoKaime() = default;

bool TTohyoKaime::IsRunning() { return gRunning; }

void TTohyoKaime::InitKekka(int count) {
    FKekka.clear();
    FKekka.resize(qMax(0, count));
}

TTohyoSummary TTohyoKaime::IpatTohyo(const QStringList &lines, const QDate &raceDate) {
    return Run(true, lines, raceDate);
}

TTohyoSummary TTohyoKaime::RakutenTohyo(const QStringList &lines, const QDate &raceDate) {
    return Run(false, lines, raceDate);
}

TTohyoSummary TTohyoKaime::Run(bool ipat, const QStringList &lines, const QDate &raceDate) {
    TTohyoSummary s;
    s.Ipat = ipat;
    const auto refuse = [&](const QString &reason) {
        s.Result = TTohyoSummary::Stop::Refused;
        s.Reason = reason;
        return s;
    };
    if (gRunning)
        return refuse(QStringLiteral("別の投票を実行中です"));
    if (ipat ? !FIpat : !FRakuten)
        return refuse(ipat ? QStringLiteral("IPAT投票は利用できません") : QStringLiteral("楽天投票は利用できません"));

    const int batches = ipat ? kIpatBatches : kRakutenBatches;
    const int length = ipat ? kIpatLength : kRakutenLength;
    if (lines.size() > qsizetype(batches) * kBatchSize)
        return refuse(QStringLiteral("%1点を超える投票はできません").arg(batches * kBatchSize));
    // The lines fill the array from the start; every one has its exact length.
    bool ended = false;
    int count = 0;
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            ended = true;
            continue;
        }
        if (ended || line.size() != length)
            return refuse(QStringLiteral("買い目のデータが正しくありません"));
        ++count;
    }
    if (count == 0)
        return refuse(QStringLiteral("有効な買い目がありません"));

    TVoteScope scope(FLog);
    // The account of the whole vote: every batch and every log line uses this copy.
    FAccount = std::make_unique<Account>();
    FAccount->IpatCodes = FConfig.ActiveIpatCodes;
    FAccount->RakutenCodes = FConfig.ActiveRakutenCodes;
    FAccount->Id = ipat ? FConfig.ActiveIpatCodes.InetId : FConfig.ActiveRakutenCodes.UserId;
    FAccount->Slot = ipat ? FConfig.ActiveIpatSlot : FConfig.ActiveRakutenSlot;
    const auto forget = qScopeGuard([this] { FAccount.reset(); });
    InitKekka(batches);
    for (int b = 0; b < batches; ++b) {
        const QStringList batch = BatchLines(lines, b);
        if (batch.isEmpty() || !RunBatch(ipat, b, batch, raceDate, s))
            break;
    }
    return s;
}

TTohyoKaime::Answer TTohyoKaime::Send(bool ipat, int b, const QString &text) {
    Answer a;
    try {
        if (ipat) {
            const TIpatBetResult r = FIpat->IpatBet(FAccount->IpatCodes, text, 0);
            a.Kekka = {r.Code, r.Total, r.RemainCount, r.Result3, r.RemainAmount, r.Marks};
        } else {
            const TRakutenVoteResult v = FRakuten->RakutenTohyo(text);
            a.Kekka = {v.Code, v.Amount, v.Count, 0, v.Limit, v.Marks};
        }
    } catch (...) {
        // The text of what was raised is not logged: it may hold what the service was sent.
        a = Answer();
        a.Kekka.Code = kRaised;
        a.Raised = true;
    }
    FKekka[b] = a.Kekka;
    return a;
}

// What a service's refusal of a whole batch means, for the end-of-vote message: the cause
// and the next step (IPAT: from the bridge's caption of the code).
TTohyoReason TTohyoKaime::RefusalReason(bool ipat, int code) {
    if (!ipat)
        return TohyoReason::RakutenVote(code);
    QString caption;
    try {
        caption = FIpat->ErrorCaption(code);
    } catch (...) {
        // Without the caption the reason says less, and the vote's end is still told.
    }
    return TohyoReason::Ipat(code, caption);
}

struct TTohyoKaime::Batch {
    bool Ipat = false;
    int Index = 0; // 0-based
    QStringList Lines;
    QDate RaceDate;
    QString Caption;
    TTohyoJournalEntry Entry; // its journal: Path once written, Marks once answered
};

// What a batch's answer says, for the journal and the summary.
struct TTohyoKaime::Reading {
    bool Refused = false; // certainly nothing bought
    bool Certain = false; // the marks are the batch's and the total is the sum of the "0" bets
    QString Marks;        // the journal's marks
    QString Why;          // why it is not certain
};

// The journal takes the marks of a result page as soon as it is read (before the service's
// call returns); nothing changes for a page that bought nothing. Never throws: it runs
// inside the service's call.
void TTohyoKaime::KeepResultRead(const Batch &bt, const TTohyoKekkaWork &soFar) {
    try {
        Answer a;
        a.Kekka = soFar;
        const Reading r = Read(bt, a);
        if (r.Refused || bt.Entry.Path.isEmpty())
            return;
        TTohyoJournalEntry entry = bt.Entry;
        entry.Marks = r.Marks;
        QString error;
        if (!TohyoJournal::Rewrite(entry, &error))
            FLog.WriteErrorNoDialog(kRefused, bt.Caption, QStringLiteral("投票の控えに投票結果を書けません"), error);
    } catch (...) {
        // The journal stays as written before the send; the call's answer settles it.
    }
}

bool TTohyoKaime::RunBatch(bool ipat, int b, const QStringList &batch, const QDate &raceDate, TTohyoSummary &s) {
    Batch bt{ipat, b, batch, raceDate, Caption(ipat), {}};
    if (!SameAccount(ipat)) {
        FLog.WriteErrorNoDialog(kRefused, bt.Caption, QStringLiteral("投票中に口座の設定が変わったため中止しました"), QString());
        return Stop(bt, s, TTohyoSummary::Stop::AccountChanged, kRefused, QString());
    }
    if (!LogIn(bt, s))
        return false;
    // Placed lines that an earlier write could not log go first, from their journals.
    WriteDeferred();
    if (!WriteJournal(bt, s))
        return false;

    // What the service's result page said, told while its window still shows it: the journal
    // keeps it at once, so a vote that ends before the window closes is known as placed.
    std::optional<TTohyoKekkaWork> read;
    if (ipat)
        FIpat->SetResultReadHook([&](const TIpatBetResult &soFar) {
            read = TTohyoKekkaWork{0, soFar.Total, 0, 0, 0, soFar.Marks};
            KeepResultRead(bt, *read);
        });
    Answer a = Send(ipat, b, batch.join(QString()));
    if (ipat)
        FIpat->SetResultReadHook({});
    // A call that raised after a result page was read: what the page said stands, every
    // other bet stays open.
    if (a.Raised && read) {
        a.Kekka = *read;
        a.Kekka.Code = kRaised;
        FKekka[b] = a.Kekka;
    }
    if (!ipat)
        KeepOrEndRakutenSession(a.Kekka.Code);
    if (FAfterAnswer)
        FAfterAnswer(b);
    // The local-racing balance figures follow a batch that bought, once whatever the batch
    // placed is in the vote log: their save comes after the log and shows no box.
    const auto figures = qScopeGuard([&] {
        if (!ipat)
            UpdateNARFigures(a.Kekka, s);
    });

    const Reading r = Read(bt, a);
    if (r.Refused)
        return Refused(bt, a.Kekka.Code, s);
    bt.Entry.Marks = r.Marks;
    const int placed = bt.Entry.Count(QStringLiteral("0"));
    s.PlacedCount += placed;
    s.PlacedYen = CheckedAdd(s.PlacedYen, bt.Entry.Yen(QStringLiteral("0")));
    QString error;
    const bool logged = placed == 0 || LogPlaced(bt, r.Certain, s, &error);
    if (!r.Certain)
        return Uncertain(bt, r.Why, logged, placed > 0, a.Kekka.Code, s);
    if (!logged)
        return Stop(bt, s, TTohyoSummary::Stop::LogFailed, a.Kekka.Code, error);
    if (!TohyoJournal::Remove(bt.Entry.Path, &error))
        FLog.WriteErrorNoDialog(kRefused, bt.Caption, QStringLiteral("投票の控えを削除できません"), error);
    return true;
}

bool TTohyoKaime::Stop(const Batch &bt, TTohyoSummary &s, TTohyoSummary::Stop why, int code, const QString &reason) {
    s.Result = why;
    s.FailedBatch = bt.Index + 1;
    s.FailedLines = int(bt.Lines.size());
    s.FailedYen = YenOf(bt.Lines, {}, false);
    s.FailedCode = code;
    s.Reason = reason;
    return false;
}

// The vote goes on only with the account it started with.
bool TTohyoKaime::SameAccount(bool ipat) const {
    return ipat ? FConfig.ActiveIpatCodes == FAccount->IpatCodes && int(FConfig.ActiveIpatSlot) == FAccount->Slot
                : FConfig.ActiveRakutenCodes == FAccount->RakutenCodes && int(FConfig.ActiveRakutenSlot) == FAccount->Slot;
}

// Who is logged in: IPAT keeps no session of another account; Rakuten logs the vote's
// account in before every batch.
bool TTohyoKaime::LogIn(const Batch &bt, TTohyoSummary &s) {
    if (bt.Ipat) {
        try {
            FConfig.IsIpatCodeChanged();
        } catch (const TSessionCacheError &e) {
            // The bridge could reuse the other account's session: it is not called.
            const QString reason = QString::fromStdString(e.what());
            FLog.WriteErrorNoDialog(kRefused, bt.Caption, reason, QString());
            return Stop(bt, s, TTohyoSummary::Stop::SessionCache, kRefused, reason);
        }
        return true;
    }
    if (FConfig.IsRakutenCodeChanged())
        EndRakutenSession();
    int r = kRaised;
    try {
        r = FRakuten->RakutenLogin();
    } catch (...) {
    }
    if (r != 0) {
        FLog.WriteErrorNoDialog(r, kLoginCaption, QString(), QString());
        return Stop(bt, s, TTohyoSummary::Stop::LoginFailed, r, TohyoReason::RakutenLogin(r).Text);
    }
    // Logged in: the shut-down logs out even when the vote stops before sending.
    FConfig.RakutenLoginOpen = true;
    FConfig.RakutenLoginCodes = FAccount->RakutenCodes;
    return true;
}

void TTohyoKaime::KeepOrEndRakutenSession(int code) {
    if (!KeepsSession(code)) {
        EndRakutenSession();
        return;
    }
    FConfig.RakutenLoginOpen = true;
    FConfig.RakutenLoginCodes = FAccount->RakutenCodes;
}

void TTohyoKaime::EndRakutenSession() {
    FConfig.RakutenLoginOpen = false;
    try {
        FRakuten->RakutenLogout();
    } catch (...) {
    }
}

// The journal first: a batch that cannot be recorded is not sent.
bool TTohyoKaime::WriteJournal(Batch &bt, TTohyoSummary &s) {
    TTohyoJournalEntry &entry = bt.Entry;
    entry.Ipat = bt.Ipat;
    entry.Written = Clock::Now();
    entry.RaceDate = bt.RaceDate;
    entry.Batch = bt.Index + 1;
    entry.Account = TohyoLog::MaskedId(FAccount->Id);
    entry.Slot = FAccount->Slot;
    entry.Lines = bt.Lines;
    QString error;
    entry.Path = TohyoJournal::Write(TohyoLog::Folder(FConfig.AppDir), entry, &error);
    if (!entry.Path.isEmpty())
        return true;
    FLog.WriteErrorNoDialog(kRefused, bt.Caption, QStringLiteral("投票の控えを書けません"), error);
    return Stop(bt, s, TTohyoSummary::Stop::JournalFailed, kRefused, error);
}

TTohyoKaime::Reading TTohyoKaime::Read(const Batch &bt, const Answer &a) {
    const TTohyoKekkaWork &k = a.Kekka;
    const qsizetype lines = bt.Lines.size();
    // The bridge marks the bets of a page that was sent but whose result it could not read
    // with "?" (its code then carries the reason "outcome unknown", with a total of 0 for
    // that page): those bets may be placed.
    const bool resultUnread =
        k.Marks.contains(QLatin1Char('?')) || (bt.Ipat && TohyoReason::IpatOutcomeUnknown(k.Code));
    const bool unknown = a.Raised || k.Code == kRaised || resultUnread;
    const bool nothingBought = k.Total == 0 && !k.Marks.contains(QLatin1Char('0'));
    const bool matches = k.Total > 0 && k.Marks.size() == lines && YenOf(bt.Lines, k.Marks, true) == k.Total;

    Reading r;
    r.Refused = nothingBought && !unknown;
    // What the answer says for certain: the "0" bets, when the marks are the batch's. An
    // answer that is not certain as a whole leaves every other bet open ("?"): it may have
    // been placed as well.
    r.Certain = matches && !unknown;
    r.Marks = k.Marks.size() == lines ? JournalMarks(k.Marks, lines, !r.Certain) : QString(lines, QLatin1Char('?'));
    r.Why = a.Raised                  ? QStringLiteral("投票サービスの呼出しが失敗しました")
            : k.Code == kRaised       ? QStringLiteral("投票サービスがエラーで終了しました")
            : unknown                 ? QStringLiteral("投票結果を確認できませんでした")
            : k.Marks.size() != lines ? QStringLiteral("結果の買い目数が送信数と合いません")
            : k.Total == 0            ? QStringLiteral("購入金額の合計が0円ですが購入済みの買い目があります")
                                      : QStringLiteral("購入金額の合計が買い目の金額と合いません");
    return r;
}

// The service bought nothing of the batch: its journal goes, and the vote stops with why.
bool TTohyoKaime::Refused(const Batch &bt, int code, TTohyoSummary &s) {
    FLog.WriteErrorNoDialog(code, bt.Caption, QString(), QString());
    TohyoJournal::Remove(bt.Entry.Path);
    const TTohyoReason why = RefusalReason(bt.Ipat, code);
    s.Cancelled = why.Cancelled;
    return Stop(bt, s, TTohyoSummary::Stop::NothingBought, code, why.Text);
}

// The placed bets reach the vote log at once, the journal noting them first. False when
// they could not: the summary says where they wait.
bool TTohyoKaime::LogPlaced(Batch &bt, bool certain, TTohyoSummary &s, QString *error) {
    bool noted = false;
    if (LogBatch(bt.Ipat, bt.Entry, bt.RaceDate, error, &noted))
        return true;
    s.LogProblem = *error;
    s.LogKept = !noted ? TTohyoSummary::Kept::Nowhere
                : certain ? TTohyoSummary::Kept::NextWrite
                          : TTohyoSummary::Kept::NextStart;
    if (noted)
        return false;
    for (qsizetype i = 0; i < bt.Lines.size(); ++i) {
        if (bt.Entry.Marks.at(i) == QLatin1Char('0'))
            s.UnloggedBets.append(TohyoLog::BetText(bt.Ipat, bt.Lines.at(i), bt.RaceDate));
    }
    FLog.WriteErrorNoDialog(kRefused, bt.Caption,
                            QStringLiteral("購入が確認された買い目を投票ログにも投票の控えにも書けません（控え %1）").arg(bt.Entry.Path),
                            s.UnloggedBets.join(QStringLiteral("\r\n")));
    return false;
}

// A batch whose outcome is not certain as a whole: its journal keeps the open bets for the
// user to settle, the error log names them, and the vote stops. logged: whatever it placed
// is in the vote log; placed: it placed some bets for certain.
bool TTohyoKaime::Uncertain(const Batch &bt, const QString &why, bool logged, bool placed, int code, TTohyoSummary &s) {
    const TTohyoJournalEntry &entry = bt.Entry;
    QString error;
    // What is logged is marked so, so that settling the batch cannot log it twice (the note
    // the journal holds says as much until then).
    if (logged && entry.Closed()) {
        // Every bet is known after all (only the total disagreed): nothing to settle.
        if (!TohyoJournal::Remove(entry.Path, &error))
            FLog.WriteErrorNoDialog(kRefused, bt.Caption, QStringLiteral("投票の控えを削除できません"), error);
    } else if (logged && placed && !TohyoJournal::Rewrite(entry, &error)) {
        FLog.WriteErrorNoDialog(
            kRefused, bt.Caption,
            QStringLiteral("投票の控えに記録済みの買い目を書けません（控え %1 の「0」の買い目は投票ログに記録済みです）").arg(entry.Path),
            error);
    }
    QStringList open;
    for (qsizetype i = 0; i < bt.Lines.size(); ++i) {
        if (entry.Marks.at(i) == QLatin1Char('?'))
            open.append(bt.Lines.at(i));
    }
    FLog.WriteErrorNoDialog(code, bt.Caption,
                            QStringLiteral("結果不確定：%1（%2回目の送信、控え %3）").arg(why, QString::number(bt.Index + 1), entry.Path),
                            open.isEmpty() ? QString() : QStringLiteral("結果不確定の買い目：") + open.join(QStringLiteral("\r\n")));
    return Stop(bt, s, TTohyoSummary::Stop::Uncertain, code, why);
}

bool TTohyoKaime::LogBatch(bool ipat, TTohyoJournalEntry &entry, const QDate &raceDate, QString *error, bool *noted) {
    const QDateTime now = Clock::Now();
    const QStringList records =
        TohyoLog::Records(ipat, entry.Lines, entry.Marks, QStringLiteral("0"), raceDate, FAccount->Id, FAccount->Slot, now);
    QString done = entry.Marks;
    done.replace(QLatin1Char('0'), QLatin1Char('L'));
    QString reason;
    if (TohyoJournal::Log(entry, done, records, *FLogWriter, now, &reason, noted))
        return true;
    ReportLogFailure(ipat, reason);
    if (error)
        *error = reason;
    return false;
}

void TTohyoKaime::ReportLogFailure(bool ipat, const QString &reason) {
    FLog.WriteError(kRaised,
                    ipat ? QStringLiteral("馬券ナビゲーション - 中央投票ログ出力")
                         : QStringLiteral("馬券ナビゲーション - 地方投票ログ出力"),
                    QStringLiteral("投票ログを書けません"), reason);
}

void TTohyoKaime::UpdateNARFigures(const TTohyoKekkaWork &k, TTohyoSummary &s) {
    if (k.Total <= 0 || !FConfig.AutoZandakaKanri)
        return;
    QString error;
    try {
        if (FConfig.UpdateNARLatest(k.Total, k.RemainAmount, k.RemainCount, &error))
            return;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        FLog.WriteErrorNoDialog(kRaised, QStringLiteral("FormNVLink - UpdateNARLatest"), error, QString());
    }
    if (s.SettingsProblem.isEmpty())
        s.SettingsProblem = error.isEmpty() ? QStringLiteral("設定ファイル") : error;
}

void TTohyoKaime::WriteDeferred() {
    QString reason;
    TohyoJournal::WriteDeferred(TohyoLog::Folder(FConfig.AppDir), *FLogWriter, Clock::Now(), &reason);
}
