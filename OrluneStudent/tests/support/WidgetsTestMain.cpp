#include <QApplication>

#include "OrluneQtTestMain.h"

int main(int argc, char** argv) {
    return RunQtTests<QApplication>(argc, argv);
}
