/*
 * Carries a termination signal from the handler, where few calls are allowed, to the event loop.
 * The handler raises the shared request and writes a byte to a socket pair; the notifier at its
 * other end runs Read, which emits the Qt signal. The descriptors are file-wide because the
 * handler receives no object.
 */
#include "desk/app/UnitMainSignals.h"

#include <QSocketNotifier>

#include "platform/Termination.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gFds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    // Long work polls the flag (a download wait, a read loop); the byte wakes the loop.
    Termination::Request();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gFds[0], &byte, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent) {
    if (gFds[0] >= 0)
        throw std::logic_error("termination signals installed twice");
    // Non-blocking, so that a full buffer cannot hang the handler and Read's loop ends once the
    // bytes are drained.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gFds) != 0)
        throw std::runtime_error("socketpair failed");
    notifier_ = new QSocketNotifier(gFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::Read);

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals() {
    // Default handling returns before the descriptors close, so that OnSignal does not write to a
    // closed one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    delete notifier_;
    ::close(gFds[0]);
    ::close(gFds[1]);
    gFds[0] = gFds[1] = -1;
}

void TTerminationSignals::Read() {
    char buffer[16];
    while (::read(gFds[1], buffer, sizeof buffer) > 0) {
    }
    requested_ = true;
    Termination::Request();
    emit terminationRequested();
}
