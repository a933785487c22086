/*
 * Starts the running test program again for a single case and passes words between the two
 * processes. The child prints a word with Say, and the parent gathers output in Said until that
 * line appears, the child ends or a minute passes. Signals to the child are files, which it polls
 * for.
 */
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>

namespace TestSupport {

TChildProcess::TChildProcess(const QString &testName, const QStringList &env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Only the first = splits the pair: A=b=c sets A to b=c.
    for (const QString &pair : env)
        e.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process_.setProcessEnvironment(e);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=") + testName, QStringLiteral("--gtest_also_run_disabled_tests")});
}

TChildProcess::~TChildProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

bool TChildProcess::Said(const QByteArray &word) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        output_ += process_.readAllStandardOutput();
        // All output so far is searched, so a line split over two reads is still found. The
        // newline keeps "conv" from matching "converted".
        if (output_.contains("child: " + word + "\n"))
            return true;
        if (process_.state() == QProcess::NotRunning && !process_.bytesAvailable())
            return false;
        process_.waitForReadyRead(100);
    }
    return false;
}

// waitForFinished gives false for a process that has already ended, so the state is asked first.
bool TChildProcess::Finish(int ms) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }

void TChildProcess::Say(const char *word) {
    std::printf("child: %s\n", word);
    // Output to a pipe is buffered, so without the flush the word could wait until the child
    // exits.
    std::fflush(stdout);
}

void TChildProcess::WaitForFile(const QString &path) {
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(10);
}

void TChildProcess::CreateFile(const QString &path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

} // namespace TestSupport
