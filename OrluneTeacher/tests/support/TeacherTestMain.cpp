#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>

#include "OrluneLogCapture.h"
#include "OrluneQtTestMain.h"

int main(int argc, char** argv) {
    // Nothing a test makes may land in the user's own folders.
    const auto folder = orlune::test::MakeTempFolder("orlune-teacher-home-");
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const int nResult = RunQtTests<QGuiApplication>(argc, argv);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return nResult;
}
