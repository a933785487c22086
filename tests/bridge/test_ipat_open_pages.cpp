// The pages a host of the library left open, as the program's start lists and settles them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

#include "bridge/ClassIpatInFlight.h"
#include "bridge/UnitIpatOpenPages.h"
#include "platform/AppPaths.h"
#include "bridge/UnitIpatInFlightLog.h"
#include "platform/AtomicSave.h"
#include "platform/Clock.h"
#include "platform/FileWrite.h"
#include "platform/FolderLock.h"
#include "platform/NotedAppend.h"
#include "platform/VoteLogNames.h"
#include "tests/support/TempHome.h"

namespace {

const QStringList kRecords{QStringLiteral("VEDEVADE001,20261219,????,??:??,00,20261219,05,01,0,1,x,0,1,AB1*****"),
                           QStringLiteral("VEDEVADE001,20261219,????,??:??,01,20261219,05,02,0,1,y,0,2,AB1*****")};
const QByteArray kBytes = kRecords.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";

class OpenPagesTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::SetNow(QDateTime(QDate(2026, 12, 19), QTime(10, 0))); }
    void TearDown() override {
        Clock::SetNow(QDateTime());
        qunsetenv("HANAREI_LOCK_WAIT_MS");
    }

    // A page as a logging window leaves it when the line dropped after its send; hold
    // (optional) keeps its writer's hold (a host still sending it).
    QString OpenPage(IpatInFlight::THold *hold = nullptr) {
        IpatInFlight::TPage page;
        page.kind = QStringLiteral("IPAT");
        page.sendPath = QStringLiteral("pw_070_i.cgi");
        page.amount = 300;
        page.codes = {QStringLiteral("code1"), QStringLiteral("code2")};
        page.account = QStringLiteral("AB1*****");
        page.records = kRecords;
        return IpatInFlight::Write(IpatInFlight::Folder(), page, Clock::Now(), hold);
    }
    QString VoteLogs() const { return VoteLogNames::Folder(home_.AppDir()); }
    // Every vote-log byte of the folder.
    QByteArray Logged() const {
        QByteArray all;
        for (const QString &name : QDir(VoteLogs()).entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile f(VoteLogs() + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }
    static QByteArray Bytes(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The page as the start would have it, for a record the list does not give.
    static IpatOpenPages::TOpenPage PageOf(const QString &record) {
        IpatOpenPages::TOpenPage page;
        page.path = record;
        page.kind = QStringLiteral("IPAT");
        page.records = kRecords;
        page.voteLog = QStringLiteral("ipat261219100000.log");
        return page;
    }
    QStringList Settled() const {
        return QDir(IpatInFlight::Folder() + QStringLiteral("/settled")).entryList(QDir::Files);
    }

    TestSupport::TTempHome home_;
};

// An open page lists what the user needs to check it on the site; bought, its records go
// to the vote log once; not bought, nothing is logged; either way it is closed and never
// listed again, and settling it a second time changes nothing.
TEST_F(OpenPagesTest, AnOpenPageIsListedAndSettledOnceAsAnswered) {
    for (const auto answer : {IpatOpenPages::Answer::Bought, IpatOpenPages::Answer::NotBought}) {
        const bool bought = answer == IpatOpenPages::Answer::Bought;
        SCOPED_TRACE(bought ? "bought" : "not bought");
        TestSupport::TTempHome home;
        const QString record = OpenPage();
        const QList<IpatOpenPages::TOpenPage> pages = IpatOpenPages::List(home.AppDir());
        ASSERT_EQ(pages.size(), 1);
        const IpatOpenPages::TOpenPage &page = pages.at(0);
        EXPECT_EQ(page.path, record);
        EXPECT_TRUE(page.readable);
        EXPECT_FALSE(page.logUnknowable);
        EXPECT_EQ(page.kind, QStringLiteral("IPAT"));
        EXPECT_EQ(page.sent, QDateTime(QDate(2026, 12, 19), QTime(10, 0)));
        EXPECT_EQ(page.yen, 300);
        EXPECT_EQ(page.account, QStringLiteral("AB1*****"));
        EXPECT_EQ(page.records, kRecords);
        EXPECT_TRUE(VoteLogNames::IsLogName(page.voteLog)) << page.voteLog.toStdString();

        QString error;
        EXPECT_EQ(IpatOpenPages::Settle(page, answer, &error), IpatOpenPages::Settled::Done) << error.toStdString();
        const QString voteLogs = VoteLogNames::Folder(home.AppDir());
        QFile log(voteLogs + QLatin1Char('/') + page.voteLog);
        EXPECT_EQ(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray(), bought ? kBytes : QByteArray());
        log.close();
        EXPECT_FALSE(QFile::exists(record));
        EXPECT_EQ(QDir(IpatInFlight::Folder() + QStringLiteral("/settled")).entryList(QDir::Files),
                  QStringList{QFileInfo(record).fileName()});
        EXPECT_TRUE(IpatOpenPages::List(home.AppDir()).isEmpty());
        EXPECT_EQ(IpatOpenPages::Settle(page, answer), IpatOpenPages::Settled::Done);
        EXPECT_EQ(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray(), bought ? kBytes : QByteArray());
        // The history's fold leaves no settled record's log alone: it names none.
        EXPECT_TRUE(NotedAppend::NamedLogs(VoteLogNames::NoteFiles(home.AppDir())).isEmpty());
    }
}

// The vote logs' lock held by another writer past the wait: nothing changes, the page is
// asked about again, and once the lock is free its records are logged once.
TEST_F(OpenPagesTest, ALockHeldPastItsWaitKeepsThePageOpen) {
    qputenv("HANAREI_LOCK_WAIT_MS", "300");
    const QString record = OpenPage();
    const QByteArray before = [&] {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const IpatOpenPages::TOpenPage page = IpatOpenPages::List(home_.AppDir()).value(0);
    ASSERT_EQ(page.path, record);
    {
        ASSERT_TRUE(QDir().mkpath(VoteLogs()));
        const TFolderLock held(VoteLogs(), 1000);
        ASSERT_TRUE(held.Locked());
        QString error;
        EXPECT_EQ(IpatOpenPages::Settle(page, IpatOpenPages::Answer::Bought, &error), IpatOpenPages::Settled::KeptOpen);
        EXPECT_FALSE(error.isEmpty());
    }
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(Logged().isEmpty());
    ASSERT_EQ(IpatOpenPages::List(home_.AppDir()).size(), 1);
    EXPECT_EQ(IpatOpenPages::Settle(page, IpatOpenPages::Answer::Bought), IpatOpenPages::Settled::Done);
    EXPECT_EQ(Logged(), kBytes);
}

// What the program can only close: a record of the older version (no records to log), one
// whose vote log can no longer tell whether its noted append happened (listed marked, never
// logged again), and files that cannot be read (moved aside once and named). A record whose
// lines the library logs by itself (a note of its own) is not listed.
TEST_F(OpenPagesTest, WhatCannotBeLoggedIsListedToBeClosedOnly) {
    const QString folder = IpatInFlight::Folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString older = folder + QStringLiteral("/sending-20261219090000000-1.jnl");
    ASSERT_TRUE(AtomicSave::Write(older, "TOLVASENDING001,WIN5,20261219090000,pw_350_i.cgi,500,1\r\ncode\r\n"));
    // Noted at offset 0 of a log that is gone since (from a vote-log folder that is there).
    ASSERT_TRUE(QDir().mkpath(VoteLogs()));
    const QString gone = OpenPage();
    NotedAppend::TNote note;
    note.file = QStringLiteral("ipat261219095959.log");
    note.offset = 0;
    note.bytes = kBytes;
    ASSERT_TRUE(IpatInFlight::Note(gone, note, false));
    // Nothing appended yet: the next logging call writes it.
    const QString waiting = OpenPage();
    note.offset = -1;
    ASSERT_TRUE(IpatInFlight::Note(waiting, note, false));
    const QString garbage = folder + QStringLiteral("/sending-20261219080000000-1-1.jnl");
    ASSERT_TRUE(AtomicSave::Write(garbage, "not a record\r\n"));
    const QString link = folder + QStringLiteral("/sending-20261219080000000-1-2.jnl");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));

    const QList<IpatOpenPages::TOpenPage> pages = IpatOpenPages::List(home_.AppDir());
    QStringList unreadable;
    const IpatOpenPages::TOpenPage *olderPage = nullptr, *gonePage = nullptr;
    for (const IpatOpenPages::TOpenPage &page : pages) {
        if (!page.readable)
            unreadable.append(QFileInfo(page.path).fileName());
        else if (page.path == older)
            olderPage = &page;
        else if (page.path == gone)
            gonePage = &page;
        else
            ADD_FAILURE() << "listed: " << page.path.toStdString();
    }
    unreadable.sort();
    EXPECT_EQ(unreadable, (QStringList{QFileInfo(garbage).fileName(), QFileInfo(link).fileName()}));
    EXPECT_FALSE(QFile::exists(garbage));
    ASSERT_TRUE(olderPage && gonePage);
    EXPECT_EQ(olderPage->kind, QStringLiteral("WIN5"));
    EXPECT_EQ(olderPage->yen, 500);
    EXPECT_TRUE(olderPage->records.isEmpty());
    EXPECT_TRUE(olderPage->account.isEmpty());
    EXPECT_TRUE(gonePage->logUnknowable);
    EXPECT_EQ(gonePage->records, kRecords);

    for (const IpatOpenPages::TOpenPage &page : pages)
        EXPECT_EQ(IpatOpenPages::Settle(page, IpatOpenPages::Answer::Bought), IpatOpenPages::Settled::Done)
            << page.path.toStdString();
    EXPECT_TRUE(Logged().isEmpty());
    EXPECT_TRUE(IpatOpenPages::List(home_.AppDir()).isEmpty());
    EXPECT_TRUE(QFile::exists(waiting));
    EXPECT_EQ(Settled().size(), 2);
}

// A page another program is still sending (its writer holds its record, waiting for the
// site's answer) is not open: the start lists nothing of it, and settling it, whatever the
// answer, changes nothing. Once the writer ends without settling it (its hold let go, as
// the system lets it go when the process is killed) it is listed and settled once.
TEST_F(OpenPagesTest, APageItsWriterHoldsIsNeitherListedNorSettled) {
    auto hold = std::make_unique<IpatInFlight::THold>();
    const QString record = OpenPage(hold.get());
    const QByteArray before = Bytes(record);
    EXPECT_TRUE(IpatOpenPages::List(home_.AppDir()).isEmpty());
    for (const auto answer : {IpatOpenPages::Answer::Bought, IpatOpenPages::Answer::NotBought}) {
        QString error;
        EXPECT_EQ(IpatOpenPages::Settle(PageOf(record), answer, &error), IpatOpenPages::Settled::KeptOpen);
        EXPECT_TRUE(error.contains(QStringLiteral("another program"))) << error.toStdString();
    }
    EXPECT_EQ(Bytes(record), before);
    EXPECT_TRUE(Logged().isEmpty());
    EXPECT_TRUE(Settled().isEmpty());

    hold.reset();
    const QList<IpatOpenPages::TOpenPage> pages = IpatOpenPages::List(home_.AppDir());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages.at(0).confirmed);
    EXPECT_EQ(IpatOpenPages::Settle(pages.at(0), IpatOpenPages::Answer::Bought), IpatOpenPages::Settled::Done);
    EXPECT_EQ(Logged(), kBytes);
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_FALSE(QFile::exists(record + QStringLiteral(".lock")));
}

// A page whose hold cannot be had here for another reason than a writer (its lock file a
// folder, as nothing this system makes): kept open, and the reason given is that one, not a
// writer that does not exist. Once the lock file is a file again the page is settled once.
TEST_F(OpenPagesTest, APageWhoseHoldCannotBeHadSaysWhyAndIsKeptOpen) {
    const QString record = OpenPage();
    const QString lockFile = record + QStringLiteral(".lock");
    QFile::remove(lockFile);
    ASSERT_TRUE(QDir().mkdir(lockFile));
    QString error;
    EXPECT_EQ(IpatOpenPages::Settle(PageOf(record), IpatOpenPages::Answer::Bought, &error),
              IpatOpenPages::Settled::KeptOpen);
    EXPECT_TRUE(error.startsWith(lockFile + QStringLiteral(": "))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("another program"))) << error.toStdString();
    EXPECT_TRUE(Logged().isEmpty());
    EXPECT_TRUE(QFile::exists(record));

    ASSERT_TRUE(QDir().rmdir(lockFile));
    EXPECT_EQ(IpatOpenPages::Settle(PageOf(record), IpatOpenPages::Answer::Bought), IpatOpenPages::Settled::Done);
    EXPECT_EQ(Logged(), kBytes);
}

// The host's note races a start's settling: the settling comes just between the note's
// read of the record and its write (the rename of the new record over it). The record is
// the host's, so the settling neither moves nor logs it; the note lands on the record, and
// the host logs its page once. Nothing is made again and nothing is logged twice.
TEST_F(OpenPagesTest, ANoteRacingASettleNeverRecreatesTheRecordNorLogsTwice) {
    IpatInFlight::THold hold;
    const QString record = OpenPage(&hold);
    int raced = 0;
    IpatOpenPages::Settled answered = IpatOpenPages::Settled::Done;
    bool listed = true;
    FileWrite::SetStepHookForTests([&](int, const char *what, const QString &path) {
        if (raced || QByteArray(what) != "rename" || !path.contains(QStringLiteral("/.sending-")))
            return;
        ++raced;
        listed = !IpatOpenPages::List(home_.AppDir()).isEmpty();
        answered = IpatOpenPages::Settle(PageOf(record), IpatOpenPages::Answer::Bought);
    });
    QString error;
    const IpatInFlight::LogResult logged =
        IpatInFlight::LogPage(record, QStringLiteral("ipat261219100000.log"), kBytes, false, &error);
    FileWrite::SetStepHookForTests({});
    EXPECT_EQ(raced, 1);
    EXPECT_FALSE(listed);
    EXPECT_EQ(answered, IpatOpenPages::Settled::KeptOpen);
    EXPECT_EQ(logged, IpatInFlight::LogResult::Logged) << error.toStdString();
    EXPECT_EQ(Logged(), kBytes);
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_TRUE(Settled().isEmpty());
    EXPECT_TRUE(IpatOpenPages::List(home_.AppDir()).isEmpty());
}

// A page the site confirmed whole (its result page read, the record marked so) whose
// records could not be noted: listed as confirmed, with its records; settled, its
// records are logged once whatever the answer: a booked bet is never dropped. A page
// not confirmed answered "not bought" next to it logs nothing.
TEST_F(OpenPagesTest, AConfirmedPageIsListedAsSuchAndLoggedOnceWhateverTheAnswer) {
    for (const auto answer : {IpatOpenPages::Answer::Bought, IpatOpenPages::Answer::NotBought}) {
        SCOPED_TRACE(answer == IpatOpenPages::Answer::Bought ? "bought" : "not bought");
        TestSupport::TTempHome home;
        const QString confirmed = OpenPage();
        ASSERT_TRUE(IpatInFlight::MarkResultRead(confirmed));
        const QString unknown = OpenPage();
        const QList<IpatOpenPages::TOpenPage> pages = IpatOpenPages::List(home.AppDir());
        ASSERT_EQ(pages.size(), 2);
        for (const IpatOpenPages::TOpenPage &page : pages) {
            EXPECT_EQ(page.confirmed, page.path == confirmed) << page.path.toStdString();
            EXPECT_EQ(page.records, kRecords);
            EXPECT_EQ(IpatOpenPages::Settle(page, answer), IpatOpenPages::Settled::Done);
        }
        QByteArray all;
        for (const QString &name : QDir(VoteLogNames::Folder(home.AppDir())).entryList({QStringLiteral("*.log")}, QDir::Files))
            all += Bytes(VoteLogNames::Folder(home.AppDir()) + QLatin1Char('/') + name);
        EXPECT_EQ(all, answer == IpatOpenPages::Answer::Bought ? kBytes + kBytes : kBytes);
        EXPECT_FALSE(QFile::exists(confirmed));
        EXPECT_FALSE(QFile::exists(unknown));
        EXPECT_TRUE(IpatOpenPages::List(home.AppDir()).isEmpty());
    }
}

} // namespace
