#pragma once
// The program's road from start to end: one running copy per data folder, the main window
// (whose creation is the start-up), the message loop, and the main window's destruction
// (the shut-down), also when a termination signal ends the program.
#include <QApplication>
#include <QString>

class QWidget;
class TSingleInstance;

// The application object: an exception that no routine caught, in any event handler,
// goes to the main window's exception handler (a beep and a log line) and the message
// loop goes on.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Restores a minimised window, raises and activates it.
void BringToFront(QWidget *window);

// A second start's request brings the main window forward once it is shown; during the
// start-up there is nothing to bring forward.
void ConnectRaise(TSingleInstance &instance);

// Runs the program in app; returns the exit code: 0, also when another copy is running on
// the same data folder (which is then brought forward); 1 when the single-instance lock
// cannot be had at all. dataFolder: the folder whose lock is taken (empty: the
// application folder).
int RunProgram(QApplication &app, const QString &dataFolder = QString());
