#pragma once
// One running copy of the program per user: a lock file held for the process's life and a
// local server that receives "raise" from a second start, which then ends.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Primary,        // this process is the single instance
        AnotherRunning, // another instance runs; it was asked to come forward
        Unavailable,    // the lock could not be had nor an owner found: do not run unprotected
    };

    // name: the program's instance name ("Hanarei"); the lock and the server live in the
    // user's runtime folder (or the folder given, for tests).
    explicit TSingleInstance(const QString &name, const QString &folder = QString(),
                             QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock without waiting. A lock left by a process that ended is taken over.
    Result Acquire();

    // The primary's local server path (for tests).
    QString ServerName() const;

signals:
    // A second start asked this instance to come to the front.
    void raiseRequested();

private:
    bool NotifyRunning() const;
    void Listen();

    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};
