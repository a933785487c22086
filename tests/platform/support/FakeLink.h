#pragma once
// TFakeLink: an in-memory, scriptable JV-Link / NV-Link for unit tests.
//
// The components it makes (CreateJVLink, CreateNVLink, or DataLink::CreateComponent after
// InstallAsFactory) run the same protocol as the file-backed stand-in (call-order codes,
// downloads, -1 per file, skips, real-time opens, the Rakuten rules; see
// platform/datalink/LinkFiles.h), over data and a script held here. Everything may be
// changed after the components were made: they read this object's state at every call.
//
// Typical use:
//
//   TestSupport::TFakeLink fake;
//   fake.AddFile("RCOV", "20240601120000", "KS", {ksRecord1, ksRecord2});   // stored data
//   fake.AddFile("RCOV", "20240601130000", "CH", {chRecord}, false);         // to download
//   fake.AddRealTime("0B15", "20240602", {raRecord, seRecord});              // real time
//   fake.Answer("JVOpen", -504, 1, "RCOV");        // the first JVOpen of RCOV: maintenance
//   fake.Answers("QueryDownloadedCount", {0, 1}); // first two polls, then the real count
//   fake.ThrowAt("JVRead", 3);                     // the third JVRead throws LinkError
//   fake.InstallAsFactory();                       // CreateComponent now makes fakes
//   ... run the code under test ...
//   EXPECT_EQ(fake.Calls(), QStringList({"JVInit(sid)", "JVOpen(RCOV,00000000000000,2)", ...}));
//
// Data:
//   * Stored files are selected by an open when their stamp is later than the from-time,
//     in stamp order; a file added with local = false counts as a download. JVRead serves
//     each file's records (a record without CR LF gets one), then -1, and 0 after the last.
//   * SetDownloadStep(n): each QueryDownloadedCount completes n more downloads; a read of a
//     file whose download is not complete answers -3. 0 (default): all done at the open.
//   * SetUnreadable(name): the file's records cannot be read any more (-503 on its read).
//
// Script (the fault script of link.ini, one rule per call):
//   * operation names are the component's: JVInit JVOpen JVRTOpen JVRead JVClose, NVInit
//     NVOpen NVRTOpen NVRead NVClose, QueryDownloadedCount, SkipFile, ShowPropertyDialog,
//     SaveFukuBitmap, Login, Logout, Vote, Deposit;
//   * nth counts the calls matching operation and filter, 1-based, over every component
//     made by this fake; 0 = every matching call; the first rule added wins;
//   * a scripted answer replaces the work (an open answered so opens nothing);
//   * filter: the data specification (open), the data specification or key (real-time
//     open, and the calls inside an open session), the user id (Login) or the logged-in
//     user id.
//
// Rakuten (NV-Link):
//   * AddAccount(id, password, pin, limit): the account and its balance. Login answers -202
//     while a login is open; Vote checks the PIN and judges each 90-character line against
//     limit and count (marks "0" placed, "1" refused); placed lines are kept (Placed()).
//   * QueueVote(answer): the next Vote answers exactly this (code, amount, count, limit,
//     marks) without judging the lines; answers queue in order.
//
// Calls(): every call in order as "<operation>(<arguments>)": JVInit(sid),
// JVOpen(spec,from,option), JVRTOpen(spec,key), JVRead(spec), SkipFile(spec),
// QueryDownloadedCount(spec), JVClose(spec) (the session's spec and key; empty when none),
// ShowPropertyDialog(), SaveFukuBitmap(path), Login(id), Logout(), Vote(<n> lines),
// Deposit(). Passwords and PINs are never recorded; LastPin() holds the PIN of the last Vote.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/datalink/RakutenSim.h"

class TJVLink;
class TNVLink;

namespace TestSupport {

struct TFakeVoteAnswer {
    int code = 0;
    int amount = 0;
    int count = 0;
    int limit = 0;
    QString marks;
};

class TFakeLink {
public:
    TFakeLink();
    // Removes the factory when this fake installed it. Components made by this fake stay
    // usable (they share its state).
    ~TFakeLink();
    TFakeLink(const TFakeLink &) = delete;
    TFakeLink &operator=(const TFakeLink &) = delete;

    // --- data ---
    // A stored file "<stamp>_<name>.txt" of a data specification.
    void AddFile(const QString &spec, const QString &stamp, const QString &name, const QList<QByteArray> &records,
                 bool local = true);
    // The records of a real-time request.
    void AddRealTime(const QString &spec, const QString &key, const QList<QByteArray> &records);
    void SetUnreadable(const QString &fileName);
    void SetDownloadStep(int step);
    void SetVersion(const QString &version);
    // Silks: a non-empty colour text gives a small picture (the stand-in's generated one).

    // --- script ---
    void Answer(const QString &operation, int code, int nth = 0, const QString &filter = QString());
    // The first calls answer codes[0], codes[1], ...; later calls do the work.
    void Answers(const QString &operation, const QList<int> &codes, const QString &filter = QString());
    void ThrowAt(const QString &operation, int nth = 0, const QString &filter = QString());

    // --- Rakuten ---
    void AddAccount(const QString &userId, const QString &password, const QString &pin, qint64 limit = 0,
                    qint64 count = 1000, qint64 deposit = 10000);
    TRakutenBalance Balance(const QString &userId) const;
    void QueueVote(const TFakeVoteAnswer &answer);
    // Lines placed by the simulation (not those of queued answers), in order.
    QList<QByteArray> Placed() const;
    QString LastPin() const;

    // --- what happened ---
    QStringList Calls() const;
    int CallCount(const QString &operation) const;
    void ClearCalls();

    // --- components ---
    std::unique_ptr<TJVLink> CreateJVLink();
    std::unique_ptr<TNVLink> CreateNVLink();
    // DataLink::CreateComponent makes this fake's components; a component set as not
    // installed fails as the real creation does.
    void InstallAsFactory();
    void SetInstalled(bool jvLink, bool nvLink);

    struct State;

private:
    std::shared_ptr<State> state_;
    bool installed_ = false;
};

// For its life the Rakuten deposit window (DataLink::ShowDepositDialog) answers OK with the
// amount it offers and this PIN.
class TDepositWindowOk {
public:
    explicit TDepositWindowOk(const QString &pin);
    ~TDepositWindowOk();
    TDepositWindowOk(const TDepositWindowOk &) = delete;
    TDepositWindowOk &operator=(const TDepositWindowOk &) = delete;
};

} // namespace TestSupport
