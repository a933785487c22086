// HanareiService: started by a scheduler, no command line, no window, no file; on
// Saturdays and Sundays JV-Link downloads the week-end's stored data ahead of the main
// program. Exit code 33 when JV-Link could be created, 999 otherwise.
#include <QCoreApplication>

#include "prefetch/FormMain.h"

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    Prefetch::TfrmMain form;
    return form.FormCreate();
}
