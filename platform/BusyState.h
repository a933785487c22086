#pragma once
// The program's one busy state: true while a data component works (an import, a quick-data
// or odds fetch, a settings dialog or a deposit) or the main window refreshes. Those
// routines pump window messages while they wait, so every command that could reach a data
// component again watches this state and is disabled meanwhile. UI thread only.
#include <QObject>

class TBusyState : public QObject {
    Q_OBJECT
public:
    static TBusyState &Instance();
    static bool IsBusy() { return Instance().depth_ > 0; }

signals:
    // Emitted when the first guard begins (true) and when the last one ends (false).
    void busyChanged(bool busy);

private:
    TBusyState() = default;
    friend class TBusyGuard;
    void Enter();
    void Leave();
    int depth_ = 0;
};

// Holds the busy state for its lifetime; guards nest.
class TBusyGuard {
public:
    TBusyGuard() { TBusyState::Instance().Enter(); }
    ~TBusyGuard() { TBusyState::Instance().Leave(); }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;
};
