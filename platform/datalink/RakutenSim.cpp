#include "platform/datalink/RakutenSim.h"

#include "platform/Clock.h"
#include "platform/datalink/LinkFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>

namespace {

constexpr int kAlreadyLoggedIn = -202;
constexpr int kAuthFailed = -301;
constexpr int kNoLogin = -1;
constexpr int kVoteNotLoggedIn = -10100;
constexpr int kVoteWrongPin = -10300;
constexpr int kVoteBadText = -10400;
constexpr int kVoteNotLogged = -10500;
constexpr int kVoteNothingPlaced = -10800;
constexpr int kLineLength = 90;
constexpr int kMaxLines = 50;

// A line that the service can place: 90 digits, "0" first, a stake above 0.
qint64 StakeOfLine(const QByteArray &line) {
    if (line.size() != kLineLength || line.at(0) != '0')
        return 0;
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return line.mid(83, 5).toLongLong();
}

} // namespace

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

TRakutenSim::TRakutenSim(std::unique_ptr<TRakutenStore> store) : store_(std::move(store)) {}

TRakutenSim::~TRakutenSim() = default;

int TRakutenSim::Login(const QString &userId, const QString &password) {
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

int TRakutenSim::Vote(const QString &pin, const QString &betText, int /*flag*/, int &amount, int &count,
                      int &limit, QString &marks) {
    amount = 0;
    count = 0;
    limit = 0;
    marks.clear();
    if (user_.isEmpty())
        return kVoteNotLoggedIn;
    if (!store_->CheckPin(user_, pin))
        return kVoteWrongPin;
    TRakutenBalance balance = store_->Balance(user_);
    count = static_cast<int>(std::clamp<qint64>(balance.count, 0, INT_MAX));
    limit = static_cast<int>(std::clamp<qint64>(balance.limit, 0, INT_MAX));
    const bool ascii = std::all_of(betText.begin(), betText.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || betText.isEmpty() || betText.size() % kLineLength != 0 || betText.size() / kLineLength > kMaxLines)
        return kVoteBadText;

    const QByteArray text = betText.toLatin1();
    QList<QByteArray> placed;
    qint64 bought = 0;
    for (qsizetype at = 0; at < text.size(); at += kLineLength) {
        const QByteArray line = text.mid(at, kLineLength);
        const qint64 yen = StakeOfLine(line) * 100;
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
        return kVoteNothingPlaced;
    // The record of what was bought comes first: a vote that cannot be logged buys nothing.
    if (!store_->AppendVotes(user_, placed)) {
        marks = QString(marks.size(), QLatin1Char('1'));
        return kVoteNotLogged;
    }
    store_->SaveBalance(user_, balance);
    amount = static_cast<int>(bought); // at most 50 x 99,999 x 100 yen
    count = static_cast<int>(std::clamp<qint64>(balance.count, 0, INT_MAX));
    limit = static_cast<int>(std::clamp<qint64>(balance.limit, 0, INT_MAX));
    return 0;
}

int TRakutenSim::Deposit() {
    if (user_.isEmpty())
        return kVoteNotLoggedIn;
    TRakutenBalance balance = store_->Balance(user_);
    balance.limit += balance.deposit;
    store_->SaveBalance(user_, balance);
    return 0;
}

// ---------------------------------------------------------------------------------------

TRakutenFileStore::TRakutenFileStore(const QString &folder) : folder_(folder) {}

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
    LinkFiles::TLinkIni ini = LinkFiles::TLinkIni::Load(path);
    ini.SetValue(userId, QStringLiteral("limit"), QString::number(balance.limit), true);
    ini.SetValue(userId, QStringLiteral("count"), QString::number(balance.count), true);
    ini.SetValue(userId, QStringLiteral("deposit"), QString::number(balance.deposit), true);
    return ini.Save(path);
}

bool TRakutenFileStore::AppendVotes(const QString &userId, const QList<QByteArray> &lines) {
    QDir().mkpath(folder_);
    QFile log(folder_ + QStringLiteral("/votes.log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray stamp = QLocale::c().toString(Clock::Now(), QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    QByteArray block;
    for (const QByteArray &line : lines)
        block += stamp + ',' + userId.toUtf8() + ',' + line + "\r\n";
    const bool ok = log.write(block) == block.size() && log.flush();
    log.close();
    return ok && log.error() == QFileDevice::NoError;
}
