#pragma once
// Records what the program asked of the dialog seam, and answers it.
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <QList>

#include "platform/ui/Dialogs.h"

namespace TestSupport {

struct DialogLog {
    QList<Dialogs::MessageRequest> messages;
    QList<QUrl> urls;
    QStringList modals; // object names of the dialogs shown modally
    // The answer to the next message boxes; NoButton answers each box's default (or Ok).
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    int modalResult = 0; // QDialog::Rejected
};

// The shared log of the current test program; cleared by ResetDialogs().
DialogLog &Dialogs();
void ResetDialogs();

// Installs the handlers that record into Dialogs(); called by the test main.
void InstallDefaultDialogHandlers();

} // namespace TestSupport
