// The programs without windows stay without them: the sample-day generator and the
// pre-download program link no widget or GUI library (their code reaches the data layer,
// which is QtCore only).
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

namespace {

QString BuildPath(const QString &relative) {
    return QDir(QStringLiteral(HANAREI_BINARY_DIR)).absoluteFilePath(relative);
}

TEST(ProgramLinks, ProgramsWithoutWindowsLinkNoWidgetLibrary) {
    for (const char *program : {"tools/hanarei-sample/hanarei-sample", "prefetch/HanareiService"}) {
        SCOPED_TRACE(program);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {BuildPath(QLatin1String(program))});
        ASSERT_TRUE(ldd.waitForFinished(30000));
        ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Gui"))) << libraries.toStdString();
    }
}

} // namespace
