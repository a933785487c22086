// The retention purge of the shut-down and the emptying of the start-up, on a temporary
// application folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/UnitGeneral.h"
#include "desk/app/UnitMainPurge.h"

namespace {

struct Entry {
    const char *path; // below the application folder; a trailing "/" makes a folder with a file
    bool survives;
};

// Shut-down on 9 May 2024; logs kept 7 days, quick data 14 days.
const Entry kEntries[] = {
    {"Log/Log20240502.txt", true},   // exactly 7 days old
    {"Log/Log20240501.txt", false},  // 8 days old
    {"Log/Log20240509.txt", true},   // today
    {"Log/Log20240601.txt", true},   // a future date
    {"Log/Log20240230.txt", true},   // digits that are no date
    {"Log/Log20240401_old.txt", true}, // not a name the program writes
    {"Log/Log2024040.txt", true},
    {"Log/Mylog20240401.txt", true},
    {"Log/Log20240401.dat", true},
    {"IpatLog/Ipat20240502_101010.txt", true},
    {"IpatLog/Ipat20240501_235959.txt", false},
    {"IpatLog/Ipat20240401.txt", true},
    {"IpatLog/Ipat20240401_1010.txt", true},
    {"Sokuho/20240425/", true},  // exactly 14 days old
    {"Sokuho/20240424/", false}, // 15 days old
    {"Sokuho/2024042/", true},   // 7 characters
    {"Sokuho/202404240/", true}, // 9 characters
    {"Sokuho/20240231/", true},  // no date
    {"Sokuho/abcdefgh/", true},
};

void Touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(RetentionPurge, DeletesOnlyDatedNamesOlderThanTheirLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Entry &e : kEntries) {
        const QString path = dir.filePath(QLatin1String(e.path));
        Touch(path.endsWith(QLatin1Char('/')) ? path + QStringLiteral("WE.dat") : path);
    }

    DeleteExpiredFiles(dir.path(), QDate(2024, 5, 9), 7, 14);

    for (const Entry &e : kEntries) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QLatin1String(e.path))), e.survives);
    }
}

TEST(RetentionPurge, NeverFollowsOrDeletesALink) {
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    Touch(outside.filePath(QStringLiteral("precious.txt")));
    Touch(outside.filePath(QStringLiteral("20200101/precious.dat")));
    QDir().mkpath(dir.filePath(QStringLiteral("Log")));
    QDir().mkpath(dir.filePath(QStringLiteral("Sokuho")));
    // Old dated names that are links to files and folders elsewhere.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("precious.txt")), dir.filePath(QStringLiteral("Log/Log20200101.txt"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("20200101")), dir.filePath(QStringLiteral("Sokuho/20200101"))));

    DeleteExpiredFiles(dir.path(), QDate(2024, 5, 9), 7, 14);

    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Log/Log20200101.txt"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Sokuho/20200101"))).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("precious.txt"))));
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("20200101/precious.dat"))));
}

// Folders that are links to folders elsewhere: neither emptying nor the purge goes
// through them, and a link in place of a program folder gives way to a folder of its own.
TEST(RetentionPurge, FoldersThatAreLinksAreNeverEntered) {
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const QStringList precious = {"precious.txt", "Log20200101.txt", "20200101/WE.dat", "Ipat20200101_101010.txt"};
    for (const QString &name : precious)
        Touch(outside.filePath(name));
    for (const char *name : {"Log", "IpatLog", "Sokuho", "JRA"})
        ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QLatin1String(name))));

    DeleteExpiredFiles(dir.path(), QDate(2024, 5, 9), 7, 14);
    DeleteAllFiles(dir.filePath(QStringLiteral("JRA")));
    DeleteAllFiles(dir.filePath(QStringLiteral("JRA/")));
    DeleteDateFolders(dir.filePath(QStringLiteral("Sokuho")));
    for (const QString &name : precious)
        EXPECT_TRUE(QFile::exists(outside.filePath(name))) << qPrintable(name);

    EXPECT_FALSE(RefuseLinkedFolder(dir.filePath(QStringLiteral("Sokuho"))).isEmpty());
    const QString jra = dir.filePath(QStringLiteral("JRA"));
    const QString text = RefuseLinkedFolder(jra + QStringLiteral("/"));
    EXPECT_TRUE(text.contains(jra)) << qPrintable(text);
    EXPECT_TRUE(text.contains(outside.path())) << qPrintable(text);
    const QFileInfo replaced(jra);
    EXPECT_FALSE(replaced.isSymLink());
    EXPECT_TRUE(replaced.isDir());
    EXPECT_TRUE(QDir(jra).isEmpty());
    EXPECT_TRUE(RefuseLinkedFolder(jra).isEmpty()) << "a real folder is no link";
    EXPECT_TRUE(RefuseLinkedFolder(dir.filePath(QStringLiteral("missing"))).isEmpty());
    for (const QString &name : precious)
        EXPECT_TRUE(QFile::exists(outside.filePath(name))) << qPrintable(name);

    // A dangling link gives way as well.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("NAR"))));
    EXPECT_FALSE(RefuseLinkedFolder(dir.filePath(QStringLiteral("NAR"))).isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("NAR"))).isDir());
}

TEST(RetentionPurge, MissingFoldersAreNoFault) {
    QTemporaryDir dir;
    EXPECT_NO_THROW(DeleteExpiredFiles(dir.path(), QDate(2024, 5, 9), 7, 14));
}

} // namespace
