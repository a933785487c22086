#pragma once
// Another process of the running test program, for tests of what two processes do to one
// folder: it runs one DISABLED_ case of the program (the child's body, which does nothing in
// a normal run) with extra environment variables, and talks back through lines "child:
// <word>" on its output. The child lets go of a wait when the test creates a file.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

class TChildProcess {
public:
    // testName: "Suite.DISABLED_Case"; env: "NAME=value" pairs added to this environment.
    TChildProcess(const QString &testName, const QStringList &env = {});
    ~TChildProcess(); // kills the child when it still runs
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    // Waits (up to a minute) for the child to say word; false when it ended without.
    bool Said(const QByteArray &word);
    // Waits (up to a minute, or ms) for the child to end; true when it ended.
    bool Finish(int ms = 60000);
    // Whether the child ended by a signal (a kill point it was given, or a crash).
    bool Killed() const { return process_.exitStatus() == QProcess::CrashExit; }
    QProcess &Process() { return process_; }

    // In the child: says word to the test.
    static void Say(const char *word);
    // In the child: waits (up to a minute) until the test creates the file path.
    static void WaitForFile(const QString &path);
    // In the test: creates the file path (empty).
    static void CreateFile(const QString &path);

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace TestSupport
