#include "platform/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
const char kRaise[] = "raise\n";
constexpr int kConnectMs = 1000;
} // namespace

TSingleInstance::TSingleInstance(const QString &name, const QString &dataFolder, const QString &runtimeFolder,
                                 QObject *parent)
    : QObject(parent), name_(name), dataFolder_(dataFolder), runtimeFolder_(runtimeFolder) {
    if (runtimeFolder_.isEmpty()) {
        runtimeFolder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtimeFolder_.isEmpty())
            runtimeFolder_ = QDir::tempPath();
    }
}

TSingleInstance::~TSingleInstance() {
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
}

QString TSingleInstance::LockFileName() const {
    return QDir(dataFolder_).absoluteFilePath(name_ + QStringLiteral(".lock"));
}

QString TSingleInstance::ServerName() const {
    // One server per data folder, however the folder is spelt; short enough for a socket path.
    QFileInfo folder(dataFolder_);
    const QString canonical = folder.canonicalFilePath();
    const QByteArray id = QCryptographicHash::hash((canonical.isEmpty() ? folder.absoluteFilePath() : canonical).toUtf8(),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
    return QDir(runtimeFolder_).absoluteFilePath(name_ + QLatin1Char('-') + QString::fromLatin1(id) +
                                                 QStringLiteral(".sock"));
}

TSingleInstance::Result TSingleInstance::Acquire() {
    if (!QDir().mkpath(dataFolder_))
        return Result::Unavailable;
    lock_ = std::make_unique<QLockFile>(LockFileName());
    lock_->setStaleLockTime(0); // a lock is stale only when its owner process is gone
    if (lock_->tryLock(0)) {
        QDir().mkpath(runtimeFolder_);
        Listen();
        return Result::Primary;
    }
    if (lock_->error() == QLockFile::LockFailedError) {
        // Another live process holds the lock: ask it to come forward. A second start
        // while the first is still starting, or one with another runtime folder, finds no
        // server; it ends all the same.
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
