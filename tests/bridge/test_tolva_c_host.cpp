// A C program without Qt and without a display places bets through libtolva.so in
// automatic mode against the stand-in site and gets one mark per bet, twice (the library
// makes its application object for each call).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/bridge/support/BridgeSite.h"

namespace {

using TestSupport::BetRecords;

TEST(TolvaCHost, PlacesBetsInAutomaticModeAndGetsItsMarks) {
    TestSupport::TBridgeSite env;
    ASSERT_TRUE(env.IsValid());
    const TIpatAccount a = env.Site().Account();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        e.remove(name);
    e.insert("HANAREI_HOME", env.AppDir());
    e.insert("HANAREI_NOW", "2026-12-19 10:00:00");
    e.insert("HOST_INETID", a.inetId);
    e.insert("HOST_SUBSCRIBER", a.subscriberNo);
    e.insert("HOST_PIN", a.pin);
    e.insert("HOST_PARS", a.pars);

    QProcess host;
    host.setProcessEnvironment(e);
    host.start(QStringLiteral(TOLVA_C_HOST), {BetRecords(3).join(QString())});
    ASSERT_TRUE(host.waitForFinished(240000));
    const QString out = QString::fromLatin1(host.readAllStandardOutput());
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("code=0 total=600 remainCount=599 result3=0 remainAmount=99400 marks=000\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("second code=0 total=100 marks=0\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("caption0=empty")) << out.toStdString();
    EXPECT_EQ(env.Site().RequestsTo("/pw_070_i.cgi").size(), 2);
    // The PIN reaches neither the output nor a file of the data folder.
    EXPECT_FALSE(out.contains(a.pin));
    EXPECT_FALSE(env.AllFiles().contains(a.pin.toLatin1()));
}

} // namespace
