#include "data/ClassRakuten.h"

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "platform/Wait.h"
#include "platform/datalink/NVLink.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int kAlreadyLoggedIn = -202;
constexpr int kRaised = -999;

TRakutenCodes ActiveCodes() { return Config ? Config->ActiveRakutenCodes : TRakutenCodes(); }

// A component's message with every account code of the active account masked, longest
// first, so that a code inside another is masked too.
QString WithoutCodes(QString text) {
    const TRakutenCodes codes = ActiveCodes();
    QStringList secrets = {codes.UserId, codes.Password, codes.AnshoNo};
    secrets.removeAll(QString());
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : secrets)
        text.replace(secret, QStringLiteral("*****"));
    return text;
}

void WriteRaised(const QString &label, const std::exception &e) {
    if (ErrorLog)
        ErrorLog->WriteError(kRaised, label, WithoutCodes(QString::fromUtf8(e.what())), QStringLiteral("Exception"));
}

} // namespace

TRakutenGateway::TRakutenGateway(TNVLink &link, std::function<qintptr()> ownerWindow)
    : link_(link), ownerWindow_(std::move(ownerWindow)) {}

QString TRakutenGateway::Label(const char *routine) {
    return QStringLiteral("FormNVLink - ") + QString::fromLatin1(routine);
}

int TRakutenGateway::Guarded(const char *routine, const std::function<int()> &call) {
    try {
        return call();
    } catch (const std::exception &e) {
        WriteRaised(Label(routine), e);
        return kRaised;
    }
}

int TRakutenGateway::Login() {
    return Guarded("RakutenLogin", [this] {
        link_.SetOwnerWindowHandle(ownerWindow_ ? ownerWindow_() : 0);
        const TRakutenCodes codes = ActiveCodes();
        int r = link_.Login(codes.UserId, codes.Password);
        if (r == kAlreadyLoggedIn) {
            Logout();
            r = link_.Login(codes.UserId, codes.Password);
        }
        return r;
    });
}

int TRakutenGateway::Logout() {
    return Guarded("RakutenLogout", [this] { return link_.Logout(); });
}

TRakutenVoteResult TRakutenGateway::Vote(const QString &betText) {
    TRakutenVoteResult v;
    // The out values are the component's own: whatever it reported before a failure stays,
    // since it may already have bought the bets.
    v.Code = Guarded("RakutenTohyo", [&] {
        return link_.Vote(ActiveCodes().AnshoNo, betText, 0, v.Amount, v.Count, v.Limit, v.Marks);
    });

    // Window messages only: no click or key may reach the program inside a vote.
    PumpMessages();

    if (v.Code != 0 && ErrorLog)
        ErrorLog->AddLine(QStringLiteral("楽天投票エラー エラーコード=") + QString::number(v.Code));
    return v;
}

int TRakutenGateway::Vote(const QString &betText, int &amount, int &count, int &limit, QString &marks) {
    const TRakutenVoteResult v = Vote(betText);
    amount = v.Amount;
    count = v.Count;
    limit = v.Limit;
    marks = v.Marks;
    return v.Code;
}

int TRakutenGateway::Deposit() {
    Login();
    const int r = Guarded("RakutenNyukin", [this] { return link_.Deposit(); });
    Logout();
    // The logout ended any login a vote kept open: the next vote must log in again.
    if (Config) {
        Config->RakutenLoginOpen = false;
        Config->RakutenLoginCodes.Clear();
    }
    return r;
}
