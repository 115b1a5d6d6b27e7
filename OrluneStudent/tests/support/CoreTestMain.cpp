#include <QCoreApplication>

#include "OrluneQtTestMain.h"

int main(int argc, char** argv) {
    return RunQtTests<QCoreApplication>(argc, argv);
}
