#pragma once

// Test helper: a systemd service manager of the test's own ("systemd
// --user", run as root), in a private mount namespace of this test process
// with a tmpfs on /run/systemd, so shipped units can be started, activated
// through their sockets and stopped without touching the machine's manager.
// Units are installed from the package's files with their paths replaced.
//
//     COrluneSystemdUserManager manager;
//     if (!manager.Start(folder)) GTEST_SKIP() << manager.Why();
//     manager.InstallUnit(source, {{"/run/orlune", folder}});
//     manager.Systemctl({"start", "x.socket"});

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OrluneChildProcess.h"

namespace orlune::test {

class COrluneSystemdUserManager {
public:
    ~COrluneSystemdUserManager() {
        if (m_manager.GetPid() > 0) {
            ::kill(m_manager.GetPid(), SIGTERM);
            if (!m_manager.Wait(std::chrono::seconds(20))) {
                m_manager.Kill();
            }
        }
    }

    bool Start(const std::filesystem::path& folder) {
        if (::getuid() != 0 || ::access("/lib/systemd/systemd", X_OK) != 0) {
            m_strWhy = "needs root and systemd";
            return false;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_strWhy = "cannot make a private mount namespace";
            return false;
        }
        std::error_code ec;
        std::filesystem::create_directories("/run/systemd", ec);
        if (::mount("tmpfs", "/run/systemd", "tmpfs", 0, "mode=0755") != 0) {
            m_strWhy = "cannot mount a tmpfs on /run/systemd";
            return false;
        }
        std::filesystem::create_directories("/run/systemd/system", ec);
        m_runtime = folder / "xdg-runtime";
        m_units = folder / "xdg-config" / "systemd" / "user";
        std::filesystem::create_directories(m_runtime, ec);
        std::filesystem::create_directories(m_units, ec);
        ::chmod(m_runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "xdg-config").c_str(), 1);
        if (!m_manager.Start({"/lib/systemd/systemd", "--user"})) {
            m_strWhy = "systemd --user did not start";
            return false;
        }
        // The manager's socket appears once it serves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(m_runtime / "systemd" / "private")) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_strWhy = "systemd --user did not come up";
                return false;
            }
            ::usleep(20000);
        }
        return true;
    }

    const std::string& Why() const { return m_strWhy; }

    // Copies a unit file, replacing each key of the map by its value.
    bool InstallUnit(const std::filesystem::path& source, const std::map<std::string, std::string>& replace) {
        std::ifstream in(source);
        std::stringstream text;
        text << in.rdbuf();
        std::string strText = text.str();
        for (const auto& [strFrom, strTo] : replace) {
            for (auto nAt = strText.find(strFrom); nAt != std::string::npos; nAt = strText.find(strFrom, nAt)) {
                strText.replace(nAt, strFrom.size(), strTo);
                nAt += strTo.size();
            }
        }
        std::ofstream(m_units / source.filename()) << strText;
        return Systemctl({"daemon-reload"}) == 0;
    }

    // systemctl --user with these arguments; its exit status (-1 on no end in time).
    int Systemctl(const std::vector<std::string>& args, std::string* pOutput = nullptr) {
        std::vector<std::string> command{"/usr/bin/systemctl", "--user"};
        command.insert(command.end(), args.begin(), args.end());
        CChildProcess systemctl;
        if (!systemctl.Start(command)) {
            return -1;
        }
        std::string strOutput;
        while (auto line = systemctl.ReadLine(std::chrono::seconds(30))) {
            strOutput += *line + "\n";
        }
        if (pOutput != nullptr) {
            *pOutput = strOutput;
        }
        return systemctl.Wait().value_or(-1);
    }

    std::string Property(const std::string& strUnit, const std::string& strProperty) {
        std::string strOutput;
        Systemctl({"show", "-P", strProperty, strUnit}, &strOutput);
        while (!strOutput.empty() && strOutput.back() == '\n') {
            strOutput.pop_back();
        }
        return strOutput;
    }

private:
    CChildProcess m_manager;
    std::filesystem::path m_runtime;
    std::filesystem::path m_units;
    std::string m_strWhy;
};

}  // namespace orlune::test
