#pragma once
// The vote tests' ground: a temporary program folder with settings, error log and fixed
// clock, an active IPAT and Rakuten account, bet lines of both services, a scriptable IPAT
// bridge and a Rakuten path over the in-memory NV-Link fake.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/ClassConfig.h"
#include "data/ClassRakuten.h"
#include "desk/vote/ClassTohyoPorts.h"
#include "platform/datalink/NVLink.h"
#include "tests/platform/support/FakeLink.h"
#include "tests/support/TempHome.h"

class TNVLink;

namespace TestSupport {

extern const QDateTime kVoteNow; // 2024-06-02 14:30:05
extern const QString kRakutenUser;
extern const QString kRakutenPassword;
extern const QString kRakutenPin;
extern const TIpatCodes kIpatCodes;

// A local bet line (racecourse 44, race 11 on 2 June, quinella place) on horses a and b.
QString NarLine(int units, int a = 3, int b = 12);
// A JRA bet line (racecourse 05, race 11 on 2 June, win) on horse a.
QString JraLine(int units, int a = 7);
// n lines of units each, padded with empty entries to size.
QStringList Lines(const std::function<QString(int)> &line, int n, int units, int size);

// The IPAT bridge as a script: each call takes the next answer, or (none left) places every
// bet ("0" marks, the sum of the stakes).
class TFakeIpatPort : public TIpatBetPort {
public:
    TIpatBetResult IpatBet(const TIpatCodes &codes, const QString &bets, int mode) override;
    QList<TIpatBetResult> Answers;
    QStringList Sent;          // the bets text of each call
    QList<TIpatCodes> CodesSent;
    std::function<void()> Before; // runs at the start of each call (may throw)
    // When set, the call tells its answer as a result page read (ResultRead), then runs this
    // while the page would still be shown (it may throw, or end the process).
    std::function<void()> WhileResultShown;
};

// The pages the library's other hosts left open, as a list the test fills; each settled
// page is recorded (path, bought) and leaves the list.
// A confirmed page is logged by Finish, as bought, without a question.
class TFakeOpenPages : public TOpenPagesPort {
public:
    QList<TOpenPage> pages;
    QList<QPair<QString, bool>> settled;
    std::unique_ptr<TFolderLock> LockRecords(const QString &appDir, int waitMs) override;
    QList<TOpenPage> Finish(const QString &, const TFolderLock &, const TFolderLock &) override;
    QList<TOpenPage> List(const QString &, const TFolderLock &, const TFolderLock &) override { return pages; }
    bool Settle(const TOpenPage &page, bool bought, const TFolderLock &, const TFolderLock &, QString *) override {
        settled.append({page.Path, bought});
        pages.removeAll(page);
        return true;
    }
};

// A Rakuten path that can fail after the service placed the batch.
class TRaisingRakutenPort : public TRakutenTohyoPort {
public:
    explicit TRaisingRakutenPort(TRakutenTohyoPort &inner) : inner_(inner) {}
    int RakutenLogin() override { return inner_.RakutenLogin(); }
    int RakutenLogout() override { return inner_.RakutenLogout(); }
    TRakutenVoteResult RakutenTohyo(const QString &text) override;
    int RaiseAt = 1; // the call (1-based) that raises after voting
private:
    TRakutenTohyoPort &inner_;
    int calls_ = 0;
};

class TVoteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program's vote-log folder and what lies there.
    QString TohyoDir() const;
    QStringList Files(const QString &pattern) const;
    // The lines of a CP932 CR LF file; fails the test when a line is not ended by CR LF.
    static QStringList FileLines(const QString &path);
    QString LogText() const;
    // The body of a child that is another writer of the vote logs: holds their folder (made
    // when missing), says "held", and lets it go once the test creates <data folder>/release.
    void HoldTheVoteLogsUntilReleased() const;
    // Runs the start child testName of this program in a process of its own with variable
    // set to value (a kill point, or the count of steps); whether a kill point ended it.
    bool StartKilled(const QString &testName, const QString &variable, const QString &value) const;
    // The file-changing steps of the start child testName, run once whole with its steps
    // counted into file (a line "<n> <what> <path>" each); empty when the file cannot be read.
    QList<QByteArray> StartSteps(const QString &testName, const QString &file) const;

    TTempHome home_;
    TFakeLink fake_;
    std::unique_ptr<TNVLink> link_;
    std::unique_ptr<TRakutenGateway> gateway_;
    std::unique_ptr<TRakutenGatewayPort> rakuten_;
    TFakeIpatPort ipat_;
};

} // namespace TestSupport
