#pragma once
// Termination signals (SIGTERM, SIGINT, SIGHUP) turned into a Qt signal on the UI thread, so
// that a session logout or a kill closes the main window as the exit command does and the
// shut-down runs. The handler only sets the process-wide request (platform/Termination),
// which long work polls, and writes a byte to a pipe; a socket notifier reads it.
#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;

    // True once a termination signal arrived.
    bool Requested() const { return requested_; }

signals:
    void terminationRequested();

private:
    void Read();

    QSocketNotifier *notifier_ = nullptr;
    bool requested_ = false;
};
