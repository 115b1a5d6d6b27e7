#pragma once

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneLogCapture.h"
#include "OrluneQtTestLoop.h"
#include "ipc/XPCManager.h"

// A temporary run folder and machine file for one test.
class CHelperFolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = orlune::test::MakeTempFolder("orlune-helper-");
        ASSERT_FALSE(m_folder.empty());
        ::chmod(m_folder.c_str(), 0755);
        COrluneIPCSettings::SetRunDirectory(m_folder.string());
        COrluneIPCSettings::SetServerUid(::getuid());
        m_strMachineFile = (m_folder / "etc" / "com.zelto.orlune-student.plist").string();
    }
    void TearDown() override {
        COrluneIPCSettings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::string ReadMachineFile() const {
        std::ifstream in(m_strMachineFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteMachineFile(const std::string& strText) const {
        std::filesystem::create_directories(std::filesystem::path(m_strMachineFile).parent_path());
        std::ofstream(m_strMachineFile, std::ios::binary) << strText;
    }

    std::filesystem::path m_folder;
    std::string m_strMachineFile;
};

// A mock logind on a private bus with a graphical session of the user nUid
// active at the console: the real helper serves that user only.
inline bool StartConsoleOf(orlune::test::COrluneDBusMock& bus, uid_t nUid) {
    if (!bus.Start("logind", "org.freedesktop.login1")) {
        return false;
    }
    const passwd* pUser = ::getpwuid(nUid);
    const std::string strName = pUser != nullptr ? pUser->pw_name : "user";
    return bus.Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "AddSession",
                    "ssusb", "c0", "seat0", static_cast<std::uint32_t>(nUid), strName.c_str(), 1) &&
           bus.Call("org.freedesktop.login1", "/org/freedesktop/login1/session/c0", "org.freedesktop.DBus.Mock",
                    "UpdateProperties", "sa{sv}", "org.freedesktop.login1.Session", 2, "Type", "s", "x11", "Class", "s",
                    "user");
}

inline std::string PlistWith(const std::string& strEntries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + strEntries +
           "</dict>\n</plist>\n";
}
