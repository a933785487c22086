/*
 * Stands in for the user in tests: the handlers installed here write each message box, modal
 * dialog and URL into one shared log and answer from the values set in it. A listener renews that
 * log and resets Termination before every test, so records and answers do not reach the next one.
 */
#include "tests/support/DialogRecorder.h"

#include <QDialog>
#include <gtest/gtest.h>

#include "platform/Termination.h"

namespace TestSupport {

namespace {

class TFreshLogPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        Dialogs() = DialogLog();
        Termination::Reset();
    }
};

} // namespace

DialogLog &Dialogs() {
    static DialogLog log;
    return log;
}

void ResetDialogs() {
    // The whole log is replaced below, so the announcement has to be carried across by hand.
    const bool expected = Dialogs().messagesExpected;
    Dialogs() = DialogLog();
    Dialogs().messagesExpected = expected;
}

void ExpectMessages() { Dialogs().messagesExpected = true; }

TRealModals::TRealModals() { ::Dialogs::SetModalHandler(nullptr); }

TRealModals::~TRealModals() { InstallDefaultDialogHandlers(); }

void InstallDefaultDialogHandlers() {
    ::Dialogs::SetMessageHandler([](const ::Dialogs::MessageRequest &r) {
        Dialogs().messages << r;
        if (!Dialogs().messagesExpected) {
            ADD_FAILURE() << "unexpected message box \"" << r.title.toStdString() << "\": " << r.text.toStdString();
        }
        if (r.checked && !r.checkBox.isEmpty())
            *r.checked = Dialogs().checkBoxAnswer;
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
    // ~TRealModals() calls this function again; the flag keeps that from adding a second listener.
    // The test framework owns the one it is given.
    static bool listening = false;
    if (!listening) {
        listening = true;
        ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshLogPerTest);
    }
}

} // namespace TestSupport
