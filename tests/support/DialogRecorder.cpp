#include "tests/support/DialogRecorder.h"

#include <QDialog>

namespace TestSupport {

DialogLog &Dialogs() {
    static DialogLog log;
    return log;
}

void ResetDialogs() { Dialogs() = DialogLog(); }

void InstallDefaultDialogHandlers() {
    ::Dialogs::SetMessageHandler([](const ::Dialogs::MessageRequest &r) {
        Dialogs().messages << r;
        if (Dialogs().answer != QMessageBox::NoButton)
            return Dialogs().answer;
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    });
    ::Dialogs::SetModalHandler([](QDialog *d) {
        Dialogs().modals << d->objectName();
        return Dialogs().modalResult;
    });
    ::Dialogs::SetUrlHandler([](const QUrl &u) {
        Dialogs().urls << u;
        return true;
    });
}

} // namespace TestSupport
