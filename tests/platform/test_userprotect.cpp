/*
 * Runs Protect and Unprotect against real files in a temporary configuration folder, to check that
 * they undo each other and that the key they share stays private. The first Protect of a test
 * creates the key file there and later calls read it. The failure tests therefore protect a text
 * first, then damage the text, the key or the key file's mode, owner or type.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/UserProtect.h"

namespace {

class UserProtectTest : public ::testing::Test {
protected:
    // A new folder for each test means that no key exists yet. The variable has to be set before
    // the first UserProtect call, since the key's path lies under it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        old_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", old_); }
    QTemporaryDir dir_;
    QByteArray old_;
};

TEST_F(UserProtectTest, RoundTripAndForm) {
    const QString secret = QString::fromUtf8("1234,pass word,\"q\",秘密");
    QString a, b, plain;
    ASSERT_TRUE(UserProtect::Protect(secret, &a));
    ASSERT_TRUE(UserProtect::Protect(secret, &b));
    EXPECT_TRUE(a.startsWith("enc1:"));
    EXPECT_NE(a, b); // a fresh nonce each time
    EXPECT_FALSE(a.contains("1234"));
    ASSERT_TRUE(UserProtect::Unprotect(a, &plain));
    EXPECT_EQ(plain, secret);
    ASSERT_TRUE(UserProtect::Protect("", &a));
    ASSERT_TRUE(UserProtect::Unprotect(a, &plain));
    EXPECT_EQ(plain, "");
}

TEST_F(UserProtectTest, KeyFileIsPrivate) {
    QString out;
    ASSERT_TRUE(UserProtect::Protect("x", &out));
    const QString key = UserProtect::KeyFile();
    EXPECT_EQ(key, dir_.path() + "/Hanarei/user.key");
    EXPECT_EQ(QFileInfo(key).size(), 32);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir_.path() + "/Hanarei").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UserProtectTest, PlainTextReadsAsItIs) {
    QString plain;
    ASSERT_TRUE(UserProtect::Unprotect("1,label,ABCD1234", &plain));
    EXPECT_EQ(plain, "1,label,ABCD1234");
    EXPECT_FALSE(QFile::exists(UserProtect::KeyFile())); // reading plain text makes no key
}

TEST_F(UserProtectTest, WhatCannotBeOpenedFailsWithoutTheSecret) {
    QString stored, plain = "untouched", error;
    ASSERT_TRUE(UserProtect::Protect("PIN9876", &stored));

    struct Case { const char *name; QString text; };
    // AAAA is valid base64 but holds only three bytes. The last row overwrites the final four
    // characters, with BBBB if they are AAAA already, so the text always differs from the stored
    // one.
    const Case damaged[] = {
        {"not base64", "enc1:***"},
        {"too short", "enc1:AAAA"},
        {"flipped byte", stored.left(stored.size() - 4) + (stored.endsWith("AAAA") ? "BBBB" : "AAAA")},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(UserProtect::Unprotect(c.text, &plain, &error));
        EXPECT_EQ(plain, "untouched");
    }

    // Another user's key.
    QFile key(UserProtect::KeyFile());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    // Exactly 32 bytes, the length of a real key, so the failure comes from the key's content and
    // not from its size.
    key.write(QByteArray(32, 'k'));
    key.close();
    EXPECT_FALSE(UserProtect::Unprotect(stored, &plain, &error));
    EXPECT_FALSE(error.contains("9876"));

    // A damaged key file is not replaced behind the user's back.
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("short");
    key.close();
    EXPECT_FALSE(UserProtect::Protect("x", &stored, &error));
    // The five bytes are those of "short": Protect failed without writing a new key over them.
    EXPECT_EQ(QFileInfo(UserProtect::KeyFile()).size(), 5);
}

// A key others could read is made private before it is used; a key of another user, or
// something other than a file, is refused with an error that says why.
TEST_F(UserProtectTest, AKeyFileOthersCanReachIsMadePrivateOrRefused) {
    QString stored, plain, error;
    ASSERT_TRUE(UserProtect::Protect("PIN9876", &stored));
    const QByteArray key = QFile::encodeName(UserProtect::KeyFile());
    struct stat st {};

    // The trace shows the mode in decimal, 0644 as 420. 02600 has private permission bits with
    // set-group-ID on top, which is why the check below masks with 07777 and not 0777.
    for (const mode_t mode : {0644, 0604, 0660, 0666, 02600}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(key.constData(), mode), 0);
        ASSERT_TRUE(UserProtect::Unprotect(stored, &plain, &error)) << qPrintable(error);
        EXPECT_EQ(plain, "PIN9876");
        ASSERT_EQ(::stat(key.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    if (::geteuid() == 0) { // only root can give the file away
        // A group of -1 leaves the group alone. Root can read the file whoever owns it, so the
        // refusal must come from a look at the owner, not from a failed open.
        ASSERT_EQ(::chown(key.constData(), 4242, static_cast<gid_t>(-1)), 0);
        plain = "untouched";
        EXPECT_FALSE(UserProtect::Unprotect(stored, &plain, &error));
        EXPECT_TRUE(error.contains("another user")) << qPrintable(error);
        EXPECT_EQ(plain, "untouched");
        EXPECT_FALSE(UserProtect::Protect("x", &stored, &error));
        ASSERT_EQ(::chown(key.constData(), 0, static_cast<gid_t>(-1)), 0);
    }

    // The file has to go first, as mkpath cannot make a folder where a file of that name stands.
    ASSERT_TRUE(QFile::remove(UserProtect::KeyFile()));
    ASSERT_TRUE(QDir().mkpath(UserProtect::KeyFile()));
    EXPECT_FALSE(UserProtect::Unprotect(stored, &plain, &error));
    EXPECT_TRUE(error.contains("not a plain file")) << qPrintable(error);
}

} // namespace
