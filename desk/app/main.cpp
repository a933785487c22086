// Hanarei: the main program.
#include "desk/app/UnitMainProgram.h"

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    return RunProgram(app);
}
