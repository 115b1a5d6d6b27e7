#include <QApplication>

#include "OrluneQtTestMain.h"

// The window tests need QApplication; they write nothing to the user's folders.
int main(int argc, char** argv) {
    return RunQtTests<QApplication>(argc, argv);
}
