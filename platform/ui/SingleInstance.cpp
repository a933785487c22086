#include "platform/ui/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
const char kRaise[] = "raise\n";
constexpr int kConnectMs = 1000;
} // namespace

TSingleInstance::TSingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent), name_(name), folder_(folder) {
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder_.isEmpty())
            folder_ = QDir::tempPath();
    }
}

TSingleInstance::~TSingleInstance() {
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
}

QString TSingleInstance::ServerName() const {
    return QDir(folder_).absoluteFilePath(name_ + QStringLiteral(".sock"));
}

TSingleInstance::Result TSingleInstance::Acquire() {
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(QDir(folder_).absoluteFilePath(name_ + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0); // a lock is stale only when its owner process is gone
    if (lock_->tryLock(0)) {
        Listen();
        return Result::Primary;
    }
    if (lock_->error() == QLockFile::LockFailedError) {
        // Another live process holds the lock: ask it to come forward. A second start
        // while the first is still starting finds no server; it ends all the same.
        NotifyRunning();
        return Result::AnotherRunning;
    }
    return Result::Unavailable;
}

bool TSingleInstance::NotifyRunning() const {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return true;
}

void TSingleInstance::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(ServerName()); // a socket left by a killed instance
    if (!server_->listen(ServerName()))
        return; // the instance still runs protected by the lock; it just cannot be raised
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("raise"))
                    emit raiseRequested();
            });
        }
    });
}
