#pragma once
// One running copy of the program per data folder: a lock file in the data folder held for
// the process's life, and a local server in the user's runtime folder (named after the
// data folder) that receives "raise" from a second start, which then ends. Two starts on one
// data folder never both run, whatever their runtime folders; a second start that cannot
// reach the first one's server (another runtime folder) ends all the same.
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

    // name: the program's instance name ("Hanarei"); dataFolder: the folder the instance
    // owns (the lock "<name>.lock" lives there); runtimeFolder: where the server lives
    // (empty: the user's runtime folder).
    TSingleInstance(const QString &name, const QString &dataFolder, const QString &runtimeFolder = QString(),
                    QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock without waiting. A lock left by a process that ended is taken over.
    Result Acquire();

    // The lock file and the primary's local server path.
    QString LockFileName() const;
    QString ServerName() const;

signals:
    // A second start asked this instance to come to the front.
    void raiseRequested();

private:
    bool NotifyRunning() const;
    void Listen();

    QString name_;
    QString dataFolder_;
    QString runtimeFolder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};
