// The main of every test program: an offscreen QApplication, and dialog handlers that
// never block (a test that expects a message installs its own handler).
#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include "platform/ui/Dialogs.h"
#include "tests/support/DialogRecorder.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TestSupport::InstallDefaultDialogHandlers();
    return RUN_ALL_TESTS();
}
