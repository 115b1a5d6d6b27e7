#include <QGuiApplication>

#include "OrluneQtTestMain.h"

int main(int argc, char** argv) {
    return RunQtTests<QGuiApplication>(argc, argv);
}
