#pragma once

// Test helpers: real Avahi daemons on the computers of a namespace lab, and a
// private system bus for the one this process talks to.
//
// A daemon runs inside its host's network namespace, with a host name of its
// own (a UTS namespace) and in a mount namespace of its own with an empty
// /run, so that its pid file and socket never meet those of another daemon
// (or of the machine's own). It reads the configuration Debian ships,
// /etc/avahi/avahi-daemon.conf, as it is on this machine, and the service
// files of a folder the test gives, mounted over /etc/avahi/services.
// Each daemon serves clients on a bus of its own: a dbus-daemon of the
// system type on a socket of this process's own. This process finds its
// daemon's bus through DBUS_SYSTEM_BUS_ADDRESS, so the machine's system bus
// is never touched.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "OrluneChildProcess.h"

namespace orlune::test {

constexpr const char* kAvahiDaemonProgram = "/usr/sbin/avahi-daemon";
constexpr const char* kStockAvahiConfig = "/etc/avahi/avahi-daemon.conf";
constexpr const char* kDBusDaemonProgram = "/usr/bin/dbus-daemon";
// Runs a program that is killed when the test process ends, however it ends:
// a daemon left behind would hold the test runner's output open.
constexpr const char* kSetprivProgram = "/usr/bin/setpriv";

// Why the daemons cannot run here, or "" when they can.
inline std::string AvahiLabMissing() {
    for (const char* program :
         {kAvahiDaemonProgram, kDBusDaemonProgram, kSetprivProgram, "/usr/bin/nsenter", "/usr/bin/unshare"}) {
        if (::access(program, X_OK) != 0) {
            return std::string(program) + " is not installed (scripts/deps.sh lists its package)";
        }
    }
    if (::access(kStockAvahiConfig, R_OK) != 0) {
        return std::string(kStockAvahiConfig) + " is missing (the avahi-daemon package ships it)";
    }
    return {};
}

class CPrivateSystemBus {
public:
    // name "": the bus this process uses; any other: a further bus for a
    // daemon of another computer, which this process never points at.
    explicit CPrivateSystemBus(std::string name = {}) : m_strName(std::move(name)) {}
    ~CPrivateSystemBus() {
        m_daemon.Kill();
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
    }

    // libdbus reads the system bus's address once per process, at its first
    // use, so a program with tests that talk to a private bus points the
    // variable at it before any test runs (a static initialiser calling
    // this), whether or not a bus listens there yet: the machine's own bus
    // is then never reached, and every bus this process starts listens at
    // that one address, which names no server id.
    static bool PointThisProcessAtIt() { return ::setenv("DBUS_SYSTEM_BUS_ADDRESS", AddressOf({}).c_str(), 1) == 0; }

    // Starts the bus at the address; true once it listens.
    bool Start() {
        std::error_code error;
        std::filesystem::remove_all(Folder(), error);
        if (!std::filesystem::create_directory(Folder(), error)) {
            return false;
        }
        const auto config = Folder() / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>system</type>\n"
                                 "  <listen>"
                              << Address()
                              << "</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow user=\"*\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "    <allow send_destination=\"*\"/>\n"
                                 "    <allow receive_sender=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        if (!m_daemon.Start({kSetprivProgram, "--pdeathsig", "KILL", "--", kDBusDaemonProgram,
                             "--config-file=" + config.string(), "--nofork", "--print-address=1"})) {
            return false;
        }
        // Printed once it listens.
        const auto printed = m_daemon.ReadLine();
        return printed && !printed->empty() && (!m_strName.empty() || PointThisProcessAtIt());
    }

    std::string Address() const { return AddressOf(m_strName); }

private:
    static std::filesystem::path FolderOf(const std::string& name) {
        return std::filesystem::temp_directory_path() /
               ("orlune-system-bus-" + std::to_string(::getpid()) + (name.empty() ? "" : "-" + name));
    }
    static std::string AddressOf(const std::string& name) {
        return "unix:path=" + (FolderOf(name) / "socket").string();
    }
    std::filesystem::path Folder() const { return FolderOf(m_strName); }

    std::string m_strName;
    CChildProcess m_daemon;
};

class CAvahiDaemon {
public:
    ~CAvahiDaemon() { m_daemon.Kill(); }

    // Starts a daemon in the network namespace held by namespaceFd (a
    // descriptor of this process) on a computer named hostName, with the
    // stock configuration, the service files of services, serving clients on
    // the bus at busAddress. Waits until it has started.
    bool Start(int namespaceFd, const std::string& hostName, const std::filesystem::path& services,
               const std::string& busAddress) {
        const std::string network = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(namespaceFd);
        const std::string command = std::string("mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon && ") +
                                    "mount --bind '" + services.string() + "' /etc/avahi/services && hostname '" +
                                    hostName + "' && DBUS_SYSTEM_BUS_ADDRESS='" + busAddress + "' exec " +
                                    kAvahiDaemonProgram + " -f " + kStockAvahiConfig +
                                    " --no-drop-root --no-chroot --no-rlimits --no-proc-title 2>&1";
        if (!m_daemon.Start({kSetprivProgram, "--pdeathsig", "KILL", "--", "/usr/bin/nsenter", "--net=" + network, "--",
                             "/usr/bin/unshare", "--mount", "--uts", "--propagation", "private", "--", "/bin/sh", "-c",
                             command})) {
            return false;
        }
        for (;;) {
            const auto line = m_daemon.ReadLine(std::chrono::seconds(30));
            if (!line) {
                return false;
            }
            m_strOutput += *line + "\n";
            if (line->find("Server startup complete") != std::string::npos) {
                return true;
            }
        }
    }

    // Ends the daemon as a shutdown would: it says goodbye for what it
    // published first. True when it ended in time.
    bool Stop() {
        if (m_daemon.GetPid() <= 0 || ::kill(m_daemon.GetPid(), SIGTERM) != 0) {
            return false;
        }
        return m_daemon.Wait(std::chrono::seconds(30)).has_value();
    }

    // What it printed up to its start, for a failure message.
    const std::string& Output() const { return m_strOutput; }

private:
    CChildProcess m_daemon;
    std::string m_strOutput;
};

}  // namespace orlune::test
