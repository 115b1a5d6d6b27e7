#pragma once

// Test helper: a systemd service manager of the test's own ("systemd
// --user", run as root), in a private mount namespace of this test process
// with a tmpfs on /run/systemd, so shipped units can be started, activated
// through their sockets and stopped without touching the machine's manager.
// Units are installed from the package's files with their paths replaced.
// Each manager starts in a control group of its own below the test's: a
// manager roots its units' groups at the group it starts in, so managers of
// tests running side by side would otherwise share app.slice/<unit>, and one
// stopping its service would kill the other's processes of that unit too.
//
//     COrluneSystemdUserManager manager;
//     if (!manager.Start(folder)) GTEST_SKIP() << manager.Why();
//     manager.InstallUnit(source, {{"/run/orlune", folder}});
//     manager.Systemctl({"start", "x.socket"});

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
        for (const auto& group : m_groups) {
            RemoveGroup(group);
        }
    }

    bool Start(const std::filesystem::path& folder) {
        if (::getuid() != 0 || ::access("/lib/systemd/systemd", X_OK) != 0) {
            m_strWhy = "needs root and systemd";
            return false;
        }
        // Once per process: the test's own processes play the users'
        // programs, and the programs under test take the namespace their
        // service manager runs in for the system's. A second manager shares
        // the first one's.
        static bool s_bPrivate = false;
        std::error_code ec;
        if (!s_bPrivate) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                m_strWhy = "cannot make a private mount namespace";
                return false;
            }
            std::filesystem::create_directories("/run/systemd", ec);
            if (::mount("tmpfs", "/run/systemd", "tmpfs", 0, "mode=0755") != 0) {
                m_strWhy = "cannot mount a tmpfs on /run/systemd";
                return false;
            }
            std::filesystem::create_directories("/run/systemd/system", ec);
            s_bPrivate = true;
        }
        m_runtime = folder / "xdg-runtime";
        m_units = folder / "xdg-config" / "systemd" / "user";
        std::filesystem::create_directories(m_runtime, ec);
        std::filesystem::create_directories(m_units, ec);
        ::chmod(m_runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "xdg-config").c_str(), 1);
        if (!MakeOwnGroups()) {
            m_strWhy = "cannot make a control group for systemd --user";
            return false;
        }
        // The shell moves itself into the groups, then becomes the manager.
        std::vector<std::string> command{
            "/bin/sh", "-c",
            "for g in \"$@\"; do echo 0 > \"$g/cgroup.procs\" || exit 126; done; exec /lib/systemd/systemd --user",
            "sh"};
        for (const auto& group : m_groups) {
            command.push_back(group.string());
        }
        if (!m_manager.Start(command)) {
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

    // The confinement settings of a shipped unit that a test cannot keep,
    // each replaced by nothing: the mock buses of the tests listen on abstract
    // sockets, which a network namespace of the unit's own does not reach (the
    // real system bus is a socket file); the tests' folders are below /tmp;
    // and the manager fails to set up the masks of home folders, kernel
    // tunables and kernel logs here (exit 226/NAMESPACE). Every other setting,
    // the system call filter and the capability bounding set among them,
    // applies to the programs under test.
    static std::map<std::string, std::string> WithoutUnreachableConfinement(
        std::map<std::string, std::string> replace) {
        for (const char* pszLine : {"PrivateNetwork=yes\n", "PrivateTmp=yes\n", "ProtectHome=yes\n",
                                    "ProtectKernelTunables=yes\n", "ProtectKernelLogs=yes\n"}) {
            replace.emplace(pszLine, "");
        }
        return replace;
    }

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
        // The runtime folder names the manager: another one may have been started since.
        std::vector<std::string> command{"/usr/bin/env", "XDG_RUNTIME_DIR=" + m_runtime.string(), "/usr/bin/systemctl",
                                         "--user"};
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
    // A new group below this process's own in each hierarchy the manager
    // tracks its units in: the named systemd one (legacy and hybrid layouts)
    // and the unified one.
    bool MakeOwnGroups() {
        static std::atomic<int> s_nCount{0};
        const std::string strName =
            "orlune-test-manager-" + std::to_string(::getpid()) + "-" + std::to_string(++s_nCount);
        std::map<std::string, std::filesystem::path> mounts;  // "name=systemd" or "" (unified) to mount point
        std::ifstream mountInfo("/proc/self/mountinfo");
        for (std::string strLine; std::getline(mountInfo, strLine);) {
            std::istringstream fields(strLine);
            std::string strField;
            std::vector<std::string> before;
            while (fields >> strField && strField != "-") {
                before.push_back(strField);
            }
            std::string strType, strSource, strOptions;
            fields >> strType >> strSource >> strOptions;
            if (before.size() < 5) {
                continue;
            }
            if (strType == "cgroup2") {
                mounts.emplace("", before[4]);
            } else if (strType == "cgroup" && ("," + strOptions + ",").find(",name=systemd,") != std::string::npos) {
                mounts.emplace("name=systemd", before[4]);
            }
        }
        std::ifstream own("/proc/self/cgroup");
        for (std::string strLine; std::getline(own, strLine);) {
            const auto nFirst = strLine.find(':');
            const auto nSecond = strLine.find(':', nFirst + 1);
            if (nFirst == std::string::npos || nSecond == std::string::npos) {
                continue;
            }
            const auto mount = mounts.find(strLine.substr(nFirst + 1, nSecond - nFirst - 1));
            if (mount == mounts.end()) {
                continue;
            }
            const std::filesystem::path group =
                mount->second / std::filesystem::path(strLine.substr(nSecond + 1)).relative_path() / strName;
            if (::mkdir(group.c_str(), 0755) != 0) {
                return false;
            }
            m_groups.push_back(group);
        }
        return !m_groups.empty();
    }

    // Ends what is left in a group and its children, then removes them.
    static void RemoveGroup(const std::filesystem::path& group) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(group, ec)) {
            if (entry.is_directory(ec)) {
                RemoveGroup(entry.path());
            }
        }
        std::ifstream procs(group / "cgroup.procs");
        for (pid_t nPid = 0; procs >> nPid;) {
            ::kill(nPid, SIGKILL);
        }
        ::rmdir(group.c_str());
    }

    CChildProcess m_manager;
    std::filesystem::path m_runtime;
    std::filesystem::path m_units;
    std::vector<std::filesystem::path> m_groups;
    std::string m_strWhy;
};

}  // namespace orlune::test
