#pragma once

// Test helpers: real Avahi daemons on the computers of a namespace lab, and a
// private system bus for the one this process talks to.
//
// A daemon runs inside its host's network namespace and in a mount namespace
// of its own with an empty /run, so that its pid file and socket never meet
// those of another daemon (or of the machine's own). It reads a configuration
// written for it: IPv4 only, on the host's eth0 alone, no wide-area lookups.
// The bus is a dbus-daemon of the system type on a socket of this process's
// own; this process and the daemons it starts find it through
// DBUS_SYSTEM_BUS_ADDRESS, so the machine's system bus is never touched.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "OrluneChildProcess.h"

namespace orlune::test {

constexpr const char* kAvahiDaemonProgram = "/usr/sbin/avahi-daemon";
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
    return {};
}

class CPrivateSystemBus {
public:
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
    static bool PointThisProcessAtIt() { return ::setenv("DBUS_SYSTEM_BUS_ADDRESS", Address().c_str(), 1) == 0; }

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
        return printed && !printed->empty() && PointThisProcessAtIt();
    }

private:
    static std::filesystem::path Folder() {
        return std::filesystem::temp_directory_path() / ("orlune-system-bus-" + std::to_string(::getpid()));
    }
    static std::string Address() { return "unix:path=" + (Folder() / "socket").string(); }

    CChildProcess m_daemon;
};

class CAvahiDaemon {
public:
    ~CAvahiDaemon() { m_daemon.Kill(); }

    // Starts a daemon in the network namespace held by namespaceFd (a
    // descriptor of this process) as hostName; withBus: it serves clients on
    // the private system bus (only one daemon may). Waits until it has
    // started.
    bool Start(const std::filesystem::path& folder, int namespaceFd, const std::string& hostName, bool withBus,
               bool publishWorkstation) {
        const auto config = folder / (hostName + ".conf");
        std::ofstream(config) << "[server]\n"
                                 "host-name="
                              << hostName
                              << "\n"
                                 "use-ipv4=yes\n"
                                 "use-ipv6=no\n"
                                 "allow-interfaces=eth0\n"
                                 "enable-dbus="
                              << (withBus ? "yes" : "no")
                              << "\n"
                                 "[wide-area]\n"
                                 "enable-wide-area=no\n"
                                 "[publish]\n"
                                 "publish-workstation="
                              << (publishWorkstation ? "yes" : "no") << "\n";
        const std::string network = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(namespaceFd);
        const std::string command = std::string("mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon && exec ") +
                                    kAvahiDaemonProgram + " -f " + config.string() +
                                    " --no-drop-root --no-chroot --no-rlimits --no-proc-title 2>&1";
        if (!m_daemon.Start({kSetprivProgram, "--pdeathsig", "KILL", "--", "/usr/bin/nsenter", "--net=" + network, "--",
                             "/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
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
