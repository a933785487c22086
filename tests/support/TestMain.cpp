// The main of every test program: an offscreen QApplication, and dialog handlers that
// never block (a message box the test did not announce with ExpectMessages fails it).
#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"

int main(int argc, char **argv) {
    // Offscreen always; a test may name the offscreen platform's options (a screen size).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Dialogs::InstallScreenHandlers(); // the busy cursor and the beep as the program has them
    TestSupport::InstallDefaultDialogHandlers(); // boxes and dialogs answered, never shown
    return RUN_ALL_TESTS();
}
