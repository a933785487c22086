#pragma once
// Records what the program asked of the dialog seam, and answers it. A message box that the
// running test did not announce with ExpectMessages() fails that test (it is still
// recorded and answered, so the test goes on).
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "platform/ui/Dialogs.h"

namespace TestSupport {

struct DialogLog {
    QList<Dialogs::MessageRequest> messages;
    QList<QUrl> urls;
    QStringList modals; // object names of the dialogs shown modally
    // The answer to the next message boxes; NoButton answers each box's default (or Ok).
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    bool checkBoxAnswer = false; // whether a box's check box is ticked when it is answered
    int modalResult = 0; // QDialog::Rejected
    // Message boxes are part of what the running test checks.
    bool messagesExpected = false;
};

// The shared log of the current test program; cleared by ResetDialogs() and at the start of
// every test.
DialogLog &Dialogs();
// Clears what was recorded and the answers; an announcement of the running test stays.
void ResetDialogs();
// The running test expects message boxes: they are recorded and answered, not failed.
void ExpectMessages();

// While it lives, modal dialogs run their own loop through the program's one registry of open
// dialogs (for windows a test drives itself, such as the betting bridge's); the recording
// handlers come back when it ends.
class TRealModals {
public:
    TRealModals();
    ~TRealModals();
    TRealModals(const TRealModals &) = delete;
    TRealModals &operator=(const TRealModals &) = delete;
};

// Installs the handlers that record into Dialogs(), and a listener that starts every test
// with an empty log; called by the test main.
void InstallDefaultDialogHandlers();

} // namespace TestSupport
