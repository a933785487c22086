/*
 * Answers the betting calls of the Rakuten service from a local store instead of a network.
 * TRakutenSim holds the login in user_; Vote and Deposit refuse to work while it is empty, so
 * Login has to come first. Both then check the PIN, read the balance into a local copy, change
 * that copy and hand it back to the store. TRakutenFileStore is the store on disk: two ini files,
 * for accounts and balances, and a log that grows by one block per vote.
 */
#include "platform/datalink/RakutenSim.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/datalink/LinkFiles.h"
#include "platform/datalink/RakutenCodes.h"
#include "platform/datalink/RakutenDepositHook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

using namespace RakutenCode;
constexpr int kNoLogin = -1;
constexpr qint64 kDepositMax = 1000000;
constexpr int kLineLength = 90;
constexpr int kMaxLines = 50;

// A line that the service can place: 90 digits, "0" first, a stake above 0.
qint64 StakeOfLine(const QByteArray &line) {
    // The length test comes first because at(0) needs a non-empty array. A result of 0 means that
    // the line cannot be placed, which callers test with "> 0".
    if (line.size() != kLineLength || line.at(0) != '0')
        return 0;
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    // The stake counts units of 100 yen: "00012" gives 12, which Vote turns into 1,200 yen.
    return line.mid(83, 5).toLongLong();
}

// The date of a bet line's "MMdd" nearest to today (a line names no year).
QDate LineDate(const QByteArray &line, const QDate &today) {
    const int month = line.mid(1, 2).toInt();
    const int day = line.mid(3, 2).toInt();
    QDate best;
    // Three years are tried so that bets around New Year get the right one: on 3 January 2025,
    // "1231" is 3 days from 2024-12-31 but 362 from 2025-12-31, so 2024 wins. "0229" matches leap
    // years alone, and an impossible date leaves the result invalid.
    for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
        const QDate d(year, month, day);
        if (d.isValid() && (!best.isValid() || qAbs(d.daysTo(today)) < qAbs(best.daysTo(today))))
            best = d;
    }
    return best;
}

// The deposit's own messages.
const QString kDepositTitle = QStringLiteral("楽天競馬 入金");

void Tell(MessageBox::Icon icon, const QString &text) {
    MessageBox::Show({nullptr, icon, kDepositTitle, text, MessageBox::Ok, MessageBox::Ok, {}, nullptr});
}

// "12,345円".
QString Yen(qint64 yen) {
    QLocale grouped = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings the commas
    // back.
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    return grouped.toString(yen) + QStringLiteral("円");
}

} // namespace

// An empty stored secret matches nothing, so an account without a password or PIN entry cannot be
// opened with an empty one. For the hashed form the given text is hashed as UTF-8, and the stored
// hex is lowered because toHex() writes lower case. The plain form compares case-sensitively.
bool RakutenSecretMatches(const QString &stored, const QString &given) {
    if (stored.isEmpty() || given.isEmpty())
        return false;
    static const QString kPrefix = QStringLiteral("sha256:");
    if (stored.startsWith(kPrefix)) {
        const QByteArray hash = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256).toHex();
        return stored.mid(kPrefix.size()).toLower().toLatin1() == hash;
    }
    return stored == given;
}

TRakutenSim::TRakutenSim(std::unique_ptr<TRakutenStore> store, TPostTimes postTimes)
    : store_(std::move(store)), postTimes_(std::move(postTimes)) {}

TRakutenSim::~TRakutenSim() = default;

int TRakutenSim::Login(const QString &userId, const QString &password) {
    // An open login is left as it is; the caller must log out before another user can log in.
    if (!user_.isEmpty())
        return kAlreadyLoggedIn;
    if (userId.isEmpty() || !store_->CheckPassword(userId, password))
        return kAuthFailed;
    user_ = userId;
    return 0;
}

int TRakutenSim::Logout() {
    if (user_.isEmpty())
        return kNoLogin;
    user_.clear();
    return 0;
}

// Runs in two passes: the first looks for closed races before anything is bought, the second
// places lines while the balance lasts. marks gets one character per line, '0' for placed and '1'
// for refused. The outputs are reset first, so an early return leaves zeros and no marks.
int TRakutenSim::Vote(const QString &pin, const QString &betText, int /*flag*/, int &amount, int &count,
                      int &limit, QString &marks) {
    amount = 0;
    count = 0;
    limit = 0;
    marks.clear();
    if (user_.isEmpty())
        return kNotLoggedIn;
    if (!store_->CheckPin(user_, pin))
        return kWrongPin;
    TRakutenBalance balance = store_->Balance(user_);
    // The balance is 64-bit but the outputs are int, so a limit of 3,000,000,000 yen is reported
    // as 2,147,483,647. The lines below are still judged by the full value.
    count = static_cast<int>(std::clamp<qint64>(balance.count, 0, INT_MAX));
    limit = static_cast<int>(std::clamp<qint64>(balance.limit, 0, INT_MAX));
    const bool ascii = std::all_of(betText.begin(), betText.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || betText.isEmpty() || betText.size() % kLineLength != 0 || betText.size() / kLineLength > kMaxLines)
        return kBadInput;

    const QByteArray text = betText.toLatin1();
    // Sales of a race end at its post time: a batch with a bet on a race that has started
    // buys nothing.
    QSet<QByteArray> open; // races (date, racecourse, race) found on sale
    for (qsizetype at = 0; at < text.size(); at += kLineLength) {
        const QByteArray line = text.mid(at, kLineLength);
        // Characters 1 to 8 identify the race, so its post time is looked up once per batch. A
        // line without a usable stake is not remembered, since it says nothing about whether its
        // race is open.
        if (open.contains(line.mid(1, 8)))
            continue;
        if (SalesClosed(line)) {
            marks = QString(text.size() / kLineLength, QLatin1Char('1'));
            return kSalesClosed;
        }
        if (StakeOfLine(line) > 0)
            open.insert(line.mid(1, 8));
    }
    QList<QByteArray> placed;
    qint64 bought = 0;
    for (qsizetype at = 0; at < text.size(); at += kLineLength) {
        const QByteArray line = text.mid(at, kLineLength);
        const qint64 yen = StakeOfLine(line) * 100;
        // Each line is judged against what the earlier ones left over. With a limit of 500 yen,
        // stakes of 300, 300 and 200 give "010": the second is too dear, the third still fits.
        if (yen > 0 && yen <= balance.limit && balance.count > 0) {
            balance.limit -= yen;
            balance.count -= 1;
            bought += yen;
            placed.append(line);
            marks += QLatin1Char('0');
        } else {
            marks += QLatin1Char('1');
        }
    }
    if (placed.isEmpty())
        return kNothingPlaced;
    // The record of what was bought comes first: a vote that cannot be logged buys nothing.
    if (!store_->AppendVotes(user_, placed)) {
        // Lines marked as placed turn into refused ones. The count and limit outputs still hold
        // the values from before the vote, because just the local balance was reduced.
        marks = QString(marks.size(), QLatin1Char('1'));
        return kNotSaved;
    }
    store_->SaveBalance(user_, balance);
    amount = static_cast<int>(bought); // at most 50 x 99,999 x 100 yen
    count = static_cast<int>(std::clamp<qint64>(balance.count, 0, INT_MAX));
    limit = static_cast<int>(std::clamp<qint64>(balance.limit, 0, INT_MAX));
    return 0;
}

bool TRakutenSim::SalesClosed(const QByteArray &line) const {
    if (StakeOfLine(line) <= 0)
        return false; // not a bet line: refused line by line below
    // One reading of the clock serves both the year choice and the post time test, so midnight
    // cannot fall between them.
    const QDateTime now = Clock::Now();
    return postTimes_.Closed(LineDate(line, now.date()), QString::fromLatin1(line.mid(5, 2)), line.mid(7, 2).toInt(), now);
}

int TRakutenSim::Deposit() {
    if (user_.isEmpty()) {
        Tell(MessageBox::Icon::Warning, QStringLiteral("楽天競馬にログインしていないため、入金できません。"));
        return kNotLoggedIn;
    }
    TRakutenBalance balance = store_->Balance(user_);
    const std::optional<TRakutenDepositAnswer> answer = DataLink::ShowDepositDialog({user_, balance.deposit});
    if (!answer)
        return kDepositCancelled; // cancelled: nothing changes
    if (!store_->CheckPin(user_, answer->pin)) {
        Tell(MessageBox::Icon::Warning, QStringLiteral("暗証番号が正しくありません。入金しませんでした。"));
        return kWrongPin;
    }
    const QString typed = answer->amount.trimmed();
    // Seven digits are enough for the maximum of 1000000 and cannot overflow. Signs, commas and
    // full-width digits are refused, so "1,000" becomes amount 0 and fails the range test below.
    const bool digits = !typed.isEmpty() && typed.size() <= 7
                        && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 amount = digits ? typed.toLongLong() : 0;
    if (amount < 1 || amount > kDepositMax) {
        Tell(MessageBox::Icon::Warning, QStringLiteral("入金額は1円から%1までの金額を入力して下さい。入金しませんでした。")
                                            .arg(Yen(kDepositMax)));
        return kBadInput;
    }
    balance.limit += amount;
    if (!store_->SaveBalance(user_, balance)) {
        Tell(MessageBox::Icon::Critical, QStringLiteral("入金を記録できませんでした。入金しませんでした。"));
        return kNotSaved;
    }
    Tell(MessageBox::Icon::Information,
         QStringLiteral("%1を入金しました。購入限度額は%2です。").arg(Yen(amount), Yen(balance.limit)));
    return 0;
}

// ---------------------------------------------------------------------------------------

TRakutenFileStore::TRakutenFileStore(const QString &folder) : folder_(folder) {}

// A missing key reads as an empty string, which RakutenSecretMatches refuses.
bool TRakutenFileStore::Check(const QString &userId, const QString &key, const QString &given) {
    const LinkFiles::TLinkIni ini = LinkFiles::TLinkIni::Load(folder_ + QStringLiteral("/accounts.ini"));
    if (!ini.HasSection(userId, true))
        return false;
    return RakutenSecretMatches(ini.Value(userId, key, QString(), true), given);
}

bool TRakutenFileStore::CheckPassword(const QString &userId, const QString &password) {
    return Check(userId, QStringLiteral("password"), password);
}

bool TRakutenFileStore::CheckPin(const QString &userId, const QString &pin) {
    return Check(userId, QStringLiteral("pin"), pin);
}

// A value that is missing, not a number or negative falls back to the default in TRakutenBalance.
// The ok flag tells such text from a real 0: "count=0" means no lines left, while a missing count
// means 1000.
TRakutenBalance TRakutenFileStore::Balance(const QString &userId) {
    const LinkFiles::TLinkIni ini = LinkFiles::TLinkIni::Load(folder_ + QStringLiteral("/balance.ini"));
    TRakutenBalance b;
    auto read = [&](const char *key, qint64 def) {
        bool ok = false;
        const qint64 v = ini.Value(userId, QLatin1String(key), QString(), true).toLongLong(&ok);
        return ok && v >= 0 ? v : def;
    };
    b.limit = read("limit", b.limit);
    b.count = read("count", b.count);
    b.deposit = read("deposit", b.deposit);
    return b;
}

bool TRakutenFileStore::SaveBalance(const QString &userId, const TRakutenBalance &balance) {
    const QString path = folder_ + QStringLiteral("/balance.ini");
    // The file is loaded before it is changed so that other accounts' balances are written back
    // with this one.
    LinkFiles::TLinkIni ini = LinkFiles::TLinkIni::Load(path);
    ini.SetValue(userId, QStringLiteral("limit"), QString::number(balance.limit), true);
    ini.SetValue(userId, QStringLiteral("count"), QString::number(balance.count), true);
    ini.SetValue(userId, QStringLiteral("deposit"), QString::number(balance.deposit), true);
    return ini.Save(path);
}

bool TRakutenFileStore::AppendVotes(const QString &userId, const QList<QByteArray> &lines) {
    // Opening for append creates a missing file but not a missing folder.
    QDir().mkpath(folder_);
    QFile log(folder_ + QStringLiteral("/votes.log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray stamp = QLocale::c().toString(Clock::Now(), QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    // The lines of a vote share one time stamp and go out in a single write.
    QByteArray block;
    for (const QByteArray &line : lines)
        block += stamp + ',' + userId.toUtf8() + ',' + line + "\r\n";
    // A short write shows in the size, and flush() brings out errors that Qt's buffer would still
    // hide.
    const bool ok = log.write(block) == block.size() && log.flush();
    log.close();
    // The error is read after close() so that a failure while closing counts too.
    return ok && log.error() == QFileDevice::NoError;
}
