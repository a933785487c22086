// Hanarei: the main program.
#include <QApplication>

#include "desk/UnitMainProgram.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    return RunProgram(app);
}
