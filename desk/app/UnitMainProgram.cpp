#include "desk/app/UnitMainProgram.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "desk/app/ClassStartup.h"
#include "desk/app/FormMain.h"
#include "desk/app/UnitMainSignals.h"
#include "desk/app/UnitProgramIcon.h"
#include "platform/AppPaths.h"
#include "platform/QtTranslations.h"
#include "platform/Termination.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LinkPropertyDialog.h"
#include "platform/ui/RakutenDepositDialog.h"
#include "platform/ui/SingleInstance.h"

namespace {
const char kTitle[] = "ハナレイ";
} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString message = TStartup::ExceptionMessage(std::current_exception());
        if (frmMain)
            frmMain->evtMainException(message);
        else
            Dialogs::Beep();
        return false;
    }
}

void BringToFront(QWidget *window) {
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void ConnectRaise(TSingleInstance &instance) {
    QObject::connect(&instance, &TSingleInstance::raiseRequested, &instance, [] {
        if (frmMain && frmMain->isVisible())
            BringToFront(frmMain);
    });
}

int RunProgram(QApplication &app, const QString &dataFolder) {
    // No display name: the window system would add it to every title, and the main
    // window's title holds the name already.
    QApplication::setWindowIcon(ProgramIcon());
    QtTranslations::InstallJapanese(app); // Qt's own buttons in Japanese
    Dialogs::InstallScreenHandlers(); // message boxes, busy cursor and beep of the core seam
    // From here on a termination signal is kept until the loop can act on it.
    TTerminationSignals termination;

    // Keyed by the data folder: two programs never share one, whatever else differs.
    const QString folder = dataFolder.isEmpty() ? AppPaths::AppDir() : dataFolder;
    TSingleInstance instance(QStringLiteral("Hanarei"), folder);
    switch (instance.Acquire()) {
    case TSingleInstance::Result::AnotherRunning:
        return 0;
    case TSingleInstance::Result::Unavailable:
        // Two copies would write the same record files: never run unprotected.
        Dialogs::Critical(nullptr, QString::fromUtf8(kTitle),
                          QStringLiteral("ほかにハナレイが起動していないかを確かめられないため、起動を中止します。\r\n"
                                         "データフォルダ（%1）に書き込めるかを確認してください。")
                              .arg(QDir::toNativeSeparators(folder)));
        return 1;
    case TSingleInstance::Result::Primary:
        break;
    }
    ConnectRaise(instance);

    QObject::connect(&termination, &TTerminationSignals::terminationRequested, &app, [] {
        // An open box or dialog is closed (no further one is shown); a download wait or an
        // import ends at its next poll. Before the window is shown (inside the start-up)
        // the start-up ends early and the program ends right after it.
        Dialogs::CloseOpenModals();
        if (frmMain && frmMain->isVisible())
            frmMain->close();
    });

    TLinkPropertyDialog::Install(); // the data components' settings dialogs
    TRakutenDepositDialog::Install(); // the Rakuten stand-in's deposit window
    auto *form = new TfrmMain; // the start-up
    QObject::connect(form, &TfrmMain::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!termination.Requested() && !Termination::Requested()) {
        form->show();
        app.exec();
    }
    delete form; // the shut-down
    return 0;
}
