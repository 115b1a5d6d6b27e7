// A second process for the local-IPC tests.
//
//   serve <run folder> <service>        serves the name; prints "ready" (or exits 3)
//   send <run folder> <service> <key> <value> <timeout ms> <server uid> [<key 2> <value 2>]
//                                       one synchronised send; prints "reply <response>" or "noreply"
//   idle                                runs until a signal ends it, saying nothing to anyone (a copy
//                                       of an application that is stopped or never reached its main)
//   speak [<run folder> [<interval ms>]]
//                                       the same, but tells the student daemon that it runs as the
//                                       student application does (the defaults: its folder and interval)
//   (no arguments)                      "speak" with the defaults: the package checks install this
//                                       program as the student application, which its unit starts
//                                       without any
//   launch <user> [<run folder> [<interval ms>]]
//                                       becomes that user and runs "speak" with the rest (a launcher
//                                       that needs root)
//   masked <program> <path> <mode> ...  in a mount namespace of its own, binds <program> over <path>
//                                       and runs <path> with the mode and its arguments: another
//                                       executable under that path name (needs root; prints
//                                       "unmasked" and exits 5 when that cannot be arranged)
//   slow <run folder> <service> <count> <interval ms>
//                                       keeps <count> connections that each announce a frame of 65536
//                                       bytes and send one byte of it per interval, connecting again
//                                       whenever one is closed; prints "ready" once all are made
//   hold <run folder> <service> <count>
//                                       keeps <count> connections that say nothing, connecting
//                                       again whenever one is closed; prints "ready" once all are made
//   flood <run folder> <service>        connects and closes again without pause, for ever; prints
//                                       "flooding" once the first connection was made
//   swap <folder> <name> <link target>  swaps <folder>/<name> for a link to <link target> and back
//                                       without pause, for ever; prints "swapping" once it did so
//   setdisplay <session id> <display>   names the display of that logind session late, as a display
//                                       manager does once its server runs: takes control of the
//                                       session on the system bus, sets its display and lets go
//                                       (needs root or the session's user; prints "display set" or
//                                       the error and exits 6)
//   execafter <run folder> <service> <key> <value> <program>
//                                       connects, then runs <program> "idle" in its place with the
//                                       connection still open, while a child process sends one
//                                       message on it once the program runs; the child prints
//                                       "reply <response>" or "noreply"
//
// The server answers "whoami" with the peer's uid, "silent" not at all,
// "late" only when the next message arrives (just before that one's answer),
// "quit" and then ends; everything else with its own entries plus
// "response" = "echo".
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ipc/OrluneDaemonHeartbeat.h"
#include "ipc/OrluneIPCFrame.h"
#include "ipc/OrluneIPCSettings.h"
#include "ipc/XPCManager.h"

namespace {

void PrintLine(const std::string& strLine) {
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}

int Serve(const std::string& strService) {
    std::shared_ptr<COrluneIPCReply> pLate;
    const bool bListening = XPCManager::ListenForService(
        strService,
        [&](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& pReply,
            const COrluneIPCPeer& peer) {
            if (pLate) {
                COrluneIPCMessage late;
                late.Set("response", "late");
                pLate->Send(late);
                pLate.reset();
            }
            COrluneIPCMessage reply;
            if (request.Has("silent")) {
                return;
            }
            if (request.Has("late")) {
                pLate = pReply;
                return;
            }
            if (request.Has("whoami")) {
                reply.Set("response", std::to_string(peer.GetUid()));
            } else if (request.Has("quit")) {
                reply.Set("response", "bye");
                QCoreApplication::exit(0);
            } else {
                reply = request;
                reply.Set("response", "echo");
            }
            pReply->Send(reply);
        },
        [](const COrluneIPCPeer&) { PrintLine("peer-error"); });
    if (!bListening) {
        PrintLine("taken");
        return 3;
    }
    PrintLine("ready");
    const int nResult = QCoreApplication::exec();
    XPCManager::CancelService(strService);
    return nResult;
}

int Send(const std::string& strService, std::vector<std::string> keys, std::vector<std::string> values,
         int nTimeoutMs) {
    std::string strResponse;
    bool bReplied = false;
    XPCManager::SendMessage(
        values, keys, strService, true,
        [&](const COrluneIPCMessage& reply) {
            bReplied = true;
            strResponse = reply.Get("response").value_or("");
        },
        std::chrono::milliseconds(nTimeoutMs));
    PrintLine(bReplied ? "reply " + strResponse : "noreply");
    return 0;
}

int Launch(int argc, char** argv) {
    const passwd* pUser = ::getpwnam(argv[2]);
    if (pUser == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(pUser->pw_gid) != 0 ||
        ::setuid(pUser->pw_uid) != 0) {
        return 4;
    }
    char szSelf[4096] = {};
    if (::readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1) <= 0) {
        return 4;
    }
    char szSpeak[] = "speak";
    std::vector<char*> args{szSelf, szSpeak};
    for (int i = 3; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    ::execv(szSelf, args.data());
    return 4;
}

int Speak(int argc, char** argv) {
    if (argc > 2) {
        COrluneIPCSettings::SetRunDirectory(argv[2]);
    }
    COrluneDaemonHeartbeat heartbeat(argc > 3 ? std::chrono::milliseconds(std::stoi(argv[3]))
                                              : orlune::limits::kDaemonHeartbeatInterval);
    heartbeat.Start();
    return QCoreApplication::exec();
}

int RunMasked(int argc, char** argv) {
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(argv[2], argv[3], nullptr, MS_BIND, nullptr) == 0) {
        std::vector<char*> args{argv[3]};
        for (int i = 4; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        ::execv(argv[3], args.data());
    }
    PrintLine("unmasked");
    return 5;
}

int ConnectRaw(const std::string& strPath, bool bCloseOnExec) {
    const int nFd = ::socket(AF_UNIX, SOCK_STREAM | (bCloseOnExec ? SOCK_CLOEXEC : 0), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", strPath.c_str());
    if (nFd < 0 || ::connect(nFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (nFd >= 0) {
            ::close(nFd);
        }
        return -1;
    }
    return nFd;
}

// A connection that has announced a frame of 65536 bytes and sent its first byte.
int ConnectSlow(const std::string& strPath) {
    const int nFd = ConnectRaw(strPath, true);
    const char header[5] = {0, 1, 0, 0, 0};
    if (nFd >= 0 && ::send(nFd, header, sizeof(header), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(header))) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

int Slow(const std::string& strPath, int nCount, int nIntervalMs) {
    std::vector<int> fds(static_cast<std::size_t>(nCount), -1);
    for (int& nFd : fds) {
        nFd = ConnectSlow(strPath);
    }
    PrintLine("ready");
    for (;;) {
        ::poll(nullptr, 0, nIntervalMs);
        for (int& nFd : fds) {
            char byte = 0;
            pollfd waiting{nFd, POLLIN, 0};
            const bool bClosed = nFd < 0 || (::poll(&waiting, 1, 0) == 1 && ::recv(nFd, &byte, 1, MSG_DONTWAIT) <= 0) ||
                                 ::send(nFd, &byte, 1, MSG_NOSIGNAL) != 1;
            if (bClosed) {
                if (nFd >= 0) {
                    ::close(nFd);
                }
                nFd = ConnectSlow(strPath);
            }
        }
    }
}

// Holds nCount silent connections, making each again when it is closed;
// with nReportEvery, prints "made <n>" each time it has made that many more.
int Hold(const std::string& strPath, int nCount, long nReportEvery = 0) {
    std::vector<int> fds(static_cast<std::size_t>(nCount), -1);
    long nMade = 0;
    const auto connect = [&] {
        const int nFd = ConnectRaw(strPath, true);
        if (nFd >= 0 && nReportEvery > 0 && ++nMade % nReportEvery == 0) {
            PrintLine("made " + std::to_string(nMade));
        }
        return nFd;
    };
    for (int& nFd : fds) {
        nFd = connect();
    }
    PrintLine("ready");
    for (;;) {
        ::poll(nullptr, 0, 20);
        for (int& nFd : fds) {
            char byte = 0;
            pollfd waiting{nFd, POLLIN, 0};
            if (nFd < 0 || (::poll(&waiting, 1, 0) == 1 && ::recv(nFd, &byte, 1, MSG_DONTWAIT) <= 0)) {
                if (nFd >= 0) {
                    ::close(nFd);
                }
                nFd = connect();
            }
        }
    }
}

int Flood(const std::string& strPath) {
    bool bFirst = true;
    for (;;) {
        const int nFd = ConnectRaw(strPath, true);
        if (nFd >= 0) {
            ::close(nFd);
            if (bFirst) {
                bFirst = false;
                PrintLine("flooding");
            }
        }
    }
}

int Swap(const std::string& strFolder, const std::string& strName, const std::string& strTarget) {
    const std::string strPath = strFolder + "/" + strName;
    const std::string strAway = strPath + ".away";
    bool bFirst = true;
    for (;;) {
        if (::rename(strPath.c_str(), strAway.c_str()) == 0) {
            ::symlink(strTarget.c_str(), strPath.c_str());
            if (bFirst) {
                bFirst = false;
                PrintLine("swapping");
            }
            ::unlink(strPath.c_str());
            ::rename(strAway.c_str(), strPath.c_str());
        }
    }
}

int ExecAfterConnect(const std::string& strPath, const std::string& strKey, const std::string& strValue,
                     const std::string& strProgram) {
    const int nFd = ConnectRaw(strPath, false);
    if (nFd < 0) {
        PrintLine("noconnect");
        return 5;
    }
    const pid_t nParent = ::getpid();
    if (::fork() == 0) {
        // Waits for the parent to run the program, as the server will see it.
        const std::string strExe = "/proc/" + std::to_string(nParent) + "/exe";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code ec;
        while (std::filesystem::read_symlink(strExe, ec) != std::filesystem::path(strProgram) &&
               std::chrono::steady_clock::now() < deadline) {
            ::poll(nullptr, 0, 5);
        }
        COrluneIPCMessage request;
        request.Set(strKey, strValue);
        const std::string strFrame = orlune::ipc::EncodeFrame(1, request);
        ::send(nFd, strFrame.data(), strFrame.size(), MSG_NOSIGNAL);
        orlune::ipc::CFrameReader reader;
        orlune::ipc::CFrame frame;
        std::string strError;
        pollfd waiting{nFd, POLLIN, 0};
        while (::poll(&waiting, 1, 5000) == 1) {
            char buffer[4096];
            const ssize_t nGot = ::recv(nFd, buffer, sizeof(buffer), 0);
            if (nGot <= 0) {
                break;
            }
            reader.Append(buffer, static_cast<std::size_t>(nGot));
            if (reader.Next(frame, strError) == orlune::ipc::CFrameReader::EResult::Frame) {
                PrintLine("reply " + frame.message.Get("response").value_or(""));
                ::_exit(0);
            }
        }
        PrintLine("noreply");
        ::_exit(0);
    }
    char szIdle[] = "idle";
    std::vector<char> program(strProgram.begin(), strProgram.end());
    program.push_back('\0');
    char* argv[] = {program.data(), szIdle, nullptr};
    ::execv(program.data(), argv);
    return 4;
}

int SetSessionDisplay(const std::string& strSession, const std::string& strDisplay) {
    sd_bus* pBus = nullptr;
    if (const int nError = sd_bus_open_system(&pBus); nError < 0) {
        PrintLine(std::string("no system bus: ") + std::strerror(-nError));
        return 6;
    }
    const std::string strPath = "/org/freedesktop/login1/session/" + strSession;
    const char* const pszLogin1 = "org.freedesktop.login1";
    const char* const pszSession = "org.freedesktop.login1.Session";
    // Control belongs to this connection: the display is set on it.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const char* pszStep = "TakeControl";
    int nResult = sd_bus_call_method(pBus, pszLogin1, strPath.c_str(), pszSession, pszStep, &error, nullptr, "b", 0);
    if (nResult >= 0) {
        pszStep = "SetDisplay";
        nResult = sd_bus_call_method(pBus, pszLogin1, strPath.c_str(), pszSession, pszStep, &error, nullptr, "s",
                                     strDisplay.c_str());
    }
    if (nResult >= 0) {
        pszStep = "ReleaseControl";
        nResult = sd_bus_call_method(pBus, pszLogin1, strPath.c_str(), pszSession, pszStep, &error, nullptr, "");
    }
    const std::string strFailed =
        nResult >= 0
            ? std::string()
            : std::string(pszStep) + ": " + (error.message != nullptr ? error.message : std::strerror(-nResult));
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(pBus);
    PrintLine(strFailed.empty() ? "display set" : strFailed);
    return strFailed.empty() ? 0 : 6;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string strFirst = argc > 1 ? argv[1] : "";
    if (strFirst == "idle") {
        for (;;) {
            ::pause();
        }
    }
    if (strFirst == "launch" && argc >= 3 && argc <= 5) {
        return Launch(argc, argv);
    }
    if (strFirst == "masked" && argc >= 5) {
        return RunMasked(argc, argv);
    }
    if (strFirst == "swap" && argc == 5) {
        return Swap(argv[2], argv[3], argv[4]);
    }
    if (strFirst == "hold" && (argc == 5 || argc == 6)) {
        return Hold(std::string(argv[2]) + "/" + argv[3], std::stoi(argv[4]), argc == 6 ? std::stol(argv[5]) : 0);
    }
    if (strFirst == "setdisplay" && argc == 4) {
        return SetSessionDisplay(argv[2], argv[3]);
    }
    if (strFirst == "flood" && argc == 4) {
        return Flood(std::string(argv[2]) + "/" + argv[3]);
    }
    QCoreApplication app(argc, argv);
    const std::string strMode = argc > 1 ? argv[1] : "";
    if (argc == 1 || (strMode == "speak" && argc <= 4)) {
        return Speak(argc, argv);
    }
    if (argc >= 4) {
        COrluneIPCSettings::SetRunDirectory(argv[2]);
    }
    if (strMode == "serve" && argc == 4) {
        return Serve(argv[3]);
    }
    if (strMode == "slow" && argc == 6) {
        return Slow(std::string(argv[2]) + "/" + argv[3], std::stoi(argv[4]), std::stoi(argv[5]));
    }
    if (strMode == "execafter" && argc == 7) {
        return ExecAfterConnect(std::string(argv[2]) + "/" + argv[3], argv[4], argv[5], argv[6]);
    }
    if (strMode == "send" && (argc == 8 || argc == 10)) {
        COrluneIPCSettings::SetServerUid(static_cast<uid_t>(std::stoul(argv[7])));
        std::vector<std::string> keys{argv[4]};
        std::vector<std::string> values{argv[5]};
        if (argc == 10) {
            keys.push_back(argv[8]);
            values.push_back(argv[9]);
        }
        return Send(argv[3], keys, values, std::stoi(argv[6]));
    }
    std::fprintf(stderr, "usage: serve|send ...\n");
    return 2;
}
