#pragma once
// The Rakuten betting service as NV-Link's stand-in answers it: accounts with id, password
// and PIN, one login per component, votes judged line by line against the account's purchase
// limit and count, no sales of a race after its post time, and deposits through the
// service's own small window. Codes and file formats: LinkFiles.h. Where accounts, balances
// and accepted bets live is a TRakutenStore (files below <root>/rakuten, or memory in tests);
// the post times come from the component's race records (TPostTimes).
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/datalink/PostTimes.h"

struct TRakutenBalance {
    qint64 limit = 0;      // yen still purchasable
    qint64 count = 1000;   // bet lines still purchasable
    qint64 deposit = 10000; // yen that the deposit window offers
};

class TRakutenStore {
public:
    virtual ~TRakutenStore() = default;
    // True when the account exists and both secrets match (plain or "sha256:<hex>").
    virtual bool CheckPassword(const QString &userId, const QString &password) = 0;
    virtual bool CheckPin(const QString &userId, const QString &pin) = 0;
    virtual TRakutenBalance Balance(const QString &userId) = 0;
    virtual bool SaveBalance(const QString &userId, const TRakutenBalance &balance) = 0;
    // Appends the accepted lines (each 90 characters) of one vote; false when not written.
    virtual bool AppendVotes(const QString &userId, const QList<QByteArray> &lines) = 0;
};

// "sha256:<hex>" or a plain text compared with a secret.
bool RakutenSecretMatches(const QString &stored, const QString &given);

class TRakutenSim {
public:
    explicit TRakutenSim(std::unique_ptr<TRakutenStore> store, TPostTimes postTimes = TPostTimes());
    ~TRakutenSim();

    int Login(const QString &userId, const QString &password);
    int Logout();
    int Vote(const QString &pin, const QString &betText, int flag, int &amount, int &count, int &limit,
             QString &marks);
    // Shows the deposit window (DataLink::ShowDepositDialog) and tells the user the outcome
    // through the message-box seam: the caller ignores the result.
    int Deposit();

    // The user id of the open login, empty when none.
    const QString &LoggedIn() const { return user_; }

private:
    // True when a bet line names a race whose sales have closed.
    bool SalesClosed(const QByteArray &line) const;

    std::unique_ptr<TRakutenStore> store_;
    TPostTimes postTimes_;
    QString user_;
};

// The files of <root>/rakuten.
class TRakutenFileStore : public TRakutenStore {
public:
    explicit TRakutenFileStore(const QString &folder);
    bool CheckPassword(const QString &userId, const QString &password) override;
    bool CheckPin(const QString &userId, const QString &pin) override;
    TRakutenBalance Balance(const QString &userId) override;
    bool SaveBalance(const QString &userId, const TRakutenBalance &balance) override;
    bool AppendVotes(const QString &userId, const QList<QByteArray> &lines) override;

private:
    bool Check(const QString &userId, const QString &key, const QString &given);
    QString folder_;
};
