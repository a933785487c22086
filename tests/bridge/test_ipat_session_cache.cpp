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
    c.win5 = {QStringLiteral("a"), QStringLiteral("uh"), QStringLiteral("u"), QStringLiteral("g"), QString(), QStringLiteral("zj")};
    struct Case {
        TIpatSessionCache::Kind kind;
        const char *line;
    } cases[] = {
        {TIpatSessionCache::Tohyo, "INIファイル保存前チェックエラー。処理区分：1"},
        {TIpatSessionCache::Shokai, "INIファイル保存前チェックエラー。処理区分：2"},
        {TIpatSessionCache::Win5, "INIファイル保存前チェックエラー。処理区分：4"},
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

} // namespace
