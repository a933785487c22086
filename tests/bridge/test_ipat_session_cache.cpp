// The session cache tolvasetting.ini.
#include <QFile>
#include <gtest/gtest.h>

#include "bridge/ClassIpatSessionCache.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/UserProtect.h"
#include "tests/bridge/support/MemoryLog.h"
#include "tests/support/TempHome.h"

namespace {

const QString kInet = QStringLiteral("AB12CD34");
const QString kSub = QStringLiteral("12345678");

class SessionCacheTest : public ::testing::Test {
protected:
    void Fill(TIpatSessionCache &c) {
        c.tohyo = {QStringLiteral("pw_050_i.cgi"), QStringLiteral("uhX"), QStringLiteral("uX"), QStringLiteral("gX"), {}, {}};
        c.main = {QStringLiteral("pw_040_i.cgi"), QStringLiteral("pw_890_i.cgi"), QStringLiteral("uh"), QStringLiteral("u"),
                  QStringLiteral("g"), QStringLiteral("nm"), QStringLiteral("zj"), QString(), QString(), QString(), QString(),
                  QString(), QString()};
    }
    TestSupport::TTempHome home_;
    TestSupport::TMemoryLog log_;
};

TEST_F(SessionCacheTest, ExpiresAtTheNextSevenPm) {
    struct Case {
        QTime at;
        QDateTime expiry;
    } cases[] = {
        {QTime(18, 59), QDateTime(QDate(2026, 12, 19), QTime(19, 0))},
        {QTime(19, 0), QDateTime(QDate(2026, 12, 20), QTime(19, 0))},
        {QTime(0, 0), QDateTime(QDate(2026, 12, 19), QTime(19, 0))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TIpatSessionCache::NextExpiry(QDateTime(QDate(2026, 12, 19), c.at)), c.expiry);
}

TEST_F(SessionCacheTest, GroupsBelongToOneAccountUntilExpiry) {
    const QDateTime now(QDate(2026, 12, 19), QTime(18, 59));
    {
        TIpatSessionCache c(log_);
        Fill(c);
        ASSERT_TRUE(c.Save(TIpatSessionCache::Tohyo, kInet, kSub, now));
        ASSERT_TRUE(c.Save(TIpatSessionCache::Main, kInet, kSub, now));
    }
    TIpatSessionCache c(log_);
    c.Load();
    EXPECT_EQ(c.tohyo.uh, QStringLiteral("uhX"));
    EXPECT_EQ(c.main.actionShokai, QStringLiteral("pw_890_i.cgi"));
    EXPECT_TRUE(c.Valid(TIpatSessionCache::Tohyo, kInet, kSub, now));
    EXPECT_FALSE(c.Valid(TIpatSessionCache::Tohyo, kInet, kSub, now.addSecs(60)));
    EXPECT_FALSE(c.Valid(TIpatSessionCache::Tohyo, QStringLiteral("AB12CD35"), kSub, now));
    EXPECT_FALSE(c.Valid(TIpatSessionCache::Tohyo, kInet, QStringLiteral("12345679"), now));
    EXPECT_FALSE(c.Valid(TIpatSessionCache::Shokai, kInet, kSub, now));

    // Stored protected, expiry in one fixed format; an old sum-of-bytes fingerprint never matches.
    TIniFile ini(TIpatSessionCache::DefaultFileName());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString(QStringLiteral("LOG"), QStringLiteral("TohyoYukoKigen")), QStringLiteral("2026/12/19 19:00:00"));
    EXPECT_TRUE(UserProtect::IsProtected(ini.ReadString(QStringLiteral("LOG"), QStringLiteral("ZenkaiTohyo_u"))));
    EXPECT_FALSE(ini.Text().contains(kSub));

    // Plain values (an older file) are still read.
    for (const QString &key : ini.Keys(QStringLiteral("LOG"))) {
        QString plain;
        ASSERT_TRUE(UserProtect::Unprotect(ini.ReadString(QStringLiteral("LOG"), key), &plain));
        ini.WriteString(QStringLiteral("LOG"), key, plain);
    }
    ASSERT_TRUE(ini.Save());
    TIpatSessionCache plain(log_);
    plain.Load();
    EXPECT_TRUE(plain.Valid(TIpatSessionCache::Tohyo, kInet, kSub, now));

    ini.WriteString(QStringLiteral("LOG"), QStringLiteral("ZenkaiTohyoCode"), QStringLiteral("5845252"));
    ASSERT_TRUE(ini.Save());
    TIpatSessionCache old(log_);
    old.Load();
    EXPECT_FALSE(old.Valid(TIpatSessionCache::Tohyo, kInet, kSub, now));

    old.Clear(TIpatSessionCache::Main);
    TIpatSessionCache cleared(log_);
    cleared.Load();
    EXPECT_FALSE(cleared.Valid(TIpatSessionCache::Main, kInet, kSub, now));
}

TEST_F(SessionCacheTest, GroupsWithAnEmptyValueAreNotWritten) {
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 0));
    QFile(AppPaths::Path(QStringLiteral("loginlog.dat"))).open(QIODevice::WriteOnly);
    TIpatSessionCache c(log_);
    Fill(c);
    c.tohyo.uh = QStringLiteral("  ");
    struct Case {
        TIpatSessionCache::Kind kind;
        const char *line;
    } cases[] = {
        {TIpatSessionCache::Tohyo, "INIファイル保存前チェックエラー。処理区分：1"},
        {TIpatSessionCache::Shokai, "INIファイル保存前チェックエラー。処理区分：2"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        EXPECT_FALSE(c.Save(k.kind, kInet, kSub, now));
        EXPECT_TRUE(log_.Contains(QString::fromUtf8(k.line)));
        EXPECT_FALSE(c.Valid(k.kind, kInet, kSub, now));
    }
    EXPECT_FALSE(QFile::exists(TIpatSessionCache::DefaultFileName()));
    EXPECT_TRUE(QFile::exists(AppPaths::Path(QStringLiteral("loginlog.dat"))));
    // A group that is written removes the old login files.
    EXPECT_TRUE(c.Save(TIpatSessionCache::Main, kInet, kSub, now));
    EXPECT_FALSE(QFile::exists(AppPaths::Path(QStringLiteral("loginlog.dat"))));
}

// The WIN5 group is written as it is: its pages post neither nm nor zj, so a session
// without them (a site whose menu gives none) is kept and read back for the next call.
TEST_F(SessionCacheTest, Win5GroupIsWrittenWithEmptyValues) {
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 0));
    {
        TIpatSessionCache c(log_);
        c.win5 = {QStringLiteral("pw_320_i.cgi"), QStringLiteral("uh"), QStringLiteral("u"), QStringLiteral("g"), QString(),
                  QStringLiteral(" ")};
        EXPECT_TRUE(c.Save(TIpatSessionCache::Win5, kInet, kSub, now));
    }
    EXPECT_FALSE(log_.Contains(QStringLiteral("INIファイル保存前チェックエラー")));
    TIpatSessionCache c(log_);
    c.Load();
    EXPECT_TRUE(c.Valid(TIpatSessionCache::Win5, kInet, kSub, now));
    EXPECT_EQ(c.win5.action, QStringLiteral("pw_320_i.cgi"));
    EXPECT_EQ(c.win5.uh, QStringLiteral("uh"));
    EXPECT_TRUE(c.win5.nm.isEmpty());
    EXPECT_EQ(c.win5.zj, QStringLiteral(" "));
}

// After a vote or WIN5 run: the session is kept when the site answered the pages within it,
// never when the run's end may mean the site ended it.
TEST_F(SessionCacheTest, RunsThatKeepTheirSession) {
    struct Case {
        int code;
        bool keeps;
    } cases[] = {
        {0, true},
        {-3100803, true},  // purchase limit on the bets' post
        {-3100804, true},  // bet count limit
        {-3100805, true},  // all closed
        {-3200805, true},  // closed when the total was sent
        {-3200899, true},  // refused by the site
        {-3300897, true},  // placed, not logged
        {-3100901, true},  // the user closed the page of bets
        {-3100900, false}, // a page not recognised (a logged-out page is one)
        {-3100003, false}, // the WIN5 page watch saw no page of the site
        {-3200898, false}, // no answer, or an unreadable one, after the send
        {-3300898, false},
        {-3900999, false}, // exception
        {-999, false},
        {-11005, false},   // a login that failed after a refused cached session
        {-12011, false},
        {-14003, false},
        {-803, false},     // a reason without a screen is no page's
        {3100803, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TIpatSessionCache::RunKeepsSession(c.code), c.keeps);
    }
}

} // namespace
