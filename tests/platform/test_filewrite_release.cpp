// The test seam of the file writes (kill points, step count) is in test builds only: a
// program built with FileWrite as a release build compiles it makes every kind of step with
// the seam's variables set and is neither killed nor counted, where the same program on this
// build's platform_core is; and a release configuration compiles nothing with the seam.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiMap>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct TProbeRun {
    bool killed = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray kept;  // kept.log: "line 2\n" after a whole run
    QByteArray steps; // the count file
};

// Runs a probe in a fresh folder with env added; "%COUNT%" in a value is the count file.
TProbeRun RunProbe(const QString &program, const QStringList &env) {
    QTemporaryDir data;
    QTemporaryDir outside;
    const QString counted = outside.path() + "/steps.txt";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (QString pair : env) {
        pair.replace("%COUNT%", counted);
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    }
    process.setProcessEnvironment(environment);
    process.start(program, {data.path()});
    TProbeRun run;
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "the probe did not end: " << program.toStdString();
        return run;
    }
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput() + process.readAllStandardError();
    run.kept = ReadAll(data.path() + "/kept.log");
    run.steps = ReadAll(counted);
    EXPECT_FALSE(QFile::exists(data.path() + "/gone.log") && !run.killed);
    return run;
}

TEST(FileWriteSeam, AReleaseBuildIsNeitherKilledNorCountedByTheSeamsVariables) {
    struct TCase {
        QStringList env;
        bool seamKills;
    };
    const QList<TCase> cases = {
        {{"HANAREI_KILL_AT_STEP=1"}, true},
        {{"HANAREI_KILL_AT_STEP=7"}, true},
        {{"HANAREI_KILL_AFTER_STEP=3"}, true},
        {{"HANAREI_COUNT_STEPS=%COUNT%"}, false},
        {{"HANAREI_KILL_AFTER_STEP=7", "HANAREI_COUNT_STEPS=%COUNT%"}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.env.join(' ').toStdString());
        // This build: the seam is there (so each case does reach it).
        const TProbeRun seam = RunProbe(QStringLiteral(PROBE_SEAM), c.env);
        EXPECT_EQ(seam.killed, c.seamKills) << seam.output.toStdString();
        if (c.env.join(' ').contains("HANAREI_COUNT_STEPS")) {
            QStringList what;
            for (const QByteArray &line : seam.steps.split('\n'))
                if (!line.isEmpty())
                    what << QString::fromUtf8(line).section(' ', 1, 1);
            EXPECT_EQ(what.join(' ').toStdString(), "create write cutback write rename create remove");
            // A file opened from its descriptor is named by the count too.
            EXPECT_TRUE(seam.steps.contains(" write ") && seam.steps.contains("/probe.log\n")) << seam.steps.toStdString();
        }

        // The release build: every step made, nothing counted, nobody killed.
        const TProbeRun release = RunProbe(QStringLiteral(PROBE_RELEASE), c.env);
        EXPECT_FALSE(release.killed);
        EXPECT_EQ(release.exitCode, 0) << release.output.toStdString();
        EXPECT_EQ(release.output, "done\n");
        EXPECT_EQ(release.kept, "line 2\n");
        EXPECT_EQ(release.steps, "<missing>");
    }
}

// The compile commands of a tree: file (relative to the sources) -> its commands.
QMultiMap<QString, QString> CompileCommands(const QString &buildDir) {
    QMultiMap<QString, QString> commands;
    const QJsonArray entries = QJsonDocument::fromJson(ReadAll(buildDir + "/compile_commands.json")).array();
    for (const QJsonValue &entry : entries) {
        const QJsonObject o = entry.toObject();
        commands.insert(QDir(QStringLiteral(SOURCE_DIR)).relativeFilePath(o.value("file").toString()),
                        o.value("command").toString());
    }
    return commands;
}

// A plain configure (as a packager's, no option of ours given) and the tree `make run` and
// `make install-tolva` configure: no file of the program, libtolva.so or any other target is
// compiled with the seam, and no test is built, where this tree compiles FileWrite with it.
TEST(FileWriteSeam, OnlyATestConfigurationCompilesTheSeam) {
    const QString seam = QStringLiteral("-DHANAREI_TEST_SEAMS");
    const QStringList mine = CompileCommands(QStringLiteral(BINARY_DIR)).values("platform/FileWrite.cpp");
    const auto layer = std::find_if(mine.cbegin(), mine.cend(), [](const QString &c) { return c.contains("platform_core.dir"); });
    ASSERT_NE(layer, mine.cend());
    EXPECT_TRUE(layer->contains(seam));

    const QStringList plain;
    const QStringList run = {"-DCMAKE_BUILD_TYPE=Release", "-DHANAREI_TESTS=OFF", "-DHANAREI_TEST_SEAMS=OFF",
                             "-DHANAREI_SANITIZE=OFF"};
    for (const QStringList &options : {plain, run}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        QTemporaryDir release;
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(CMAKE_COMMAND),
                    QStringList{"-S", QStringLiteral(SOURCE_DIR), "-B", release.path(), "-G", QStringLiteral(CMAKE_GENERATOR),
                                "-DCMAKE_MAKE_PROGRAM=" CMAKE_MAKE_PROGRAM, "-DCMAKE_C_COMPILER=" CMAKE_C_COMPILER,
                                "-DCMAKE_CXX_COMPILER=" CMAKE_CXX_COMPILER, "-DCMAKE_PREFIX_PATH=" CMAKE_PREFIX_PATH}
                        + options);
        ASSERT_TRUE(cmake.waitForFinished(240000));
        ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();

        const QMultiMap<QString, QString> commands = CompileCommands(release.path());
        for (const char *file : {"platform/FileWrite.cpp", "platform/DurableAppend.cpp", "bridge/ExportExecBet.cpp",
                                 "bridge/UnitIpatInFlightLog.cpp", "bridge/ClassIpatInFlight.cpp", "desk/app/main.cpp"})
            EXPECT_TRUE(commands.contains(file)) << file;
        for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
            EXPECT_FALSE(it.value().contains(seam)) << it.key().toStdString();
            EXPECT_FALSE(it.key().startsWith("tests/")) << it.key().toStdString();
        }
    }
}

// The tests drive the seams: a tree with the tests and without the seams is refused at
// configure time, saying which option it needs.
TEST(FileWriteSeam, TheTestsWithoutTheSeamsAreRefusedAtConfigure) {
    QTemporaryDir tree;
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(CMAKE_COMMAND),
                {"-S", QStringLiteral(SOURCE_DIR), "-B", tree.path(), "-G", QStringLiteral(CMAKE_GENERATOR),
                 "-DCMAKE_MAKE_PROGRAM=" CMAKE_MAKE_PROGRAM, "-DCMAKE_C_COMPILER=" CMAKE_C_COMPILER,
                 "-DCMAKE_CXX_COMPILER=" CMAKE_CXX_COMPILER, "-DCMAKE_PREFIX_PATH=" CMAKE_PREFIX_PATH,
                 "-DHANAREI_TESTS=ON"});
    ASSERT_TRUE(cmake.waitForFinished(240000));
    const QString output = QString::fromUtf8(cmake.readAll());
    EXPECT_NE(cmake.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("-DHANAREI_TEST_SEAMS=ON"))) << output.toStdString();
}

} // namespace
