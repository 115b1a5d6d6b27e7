// A second process for the local-IPC tests.
//
//   serve <run folder> <service>        serves the name; prints "ready" (or exits 3)
//   send <run folder> <service> <key> <value> <timeout ms> <server uid> [<key 2> <value 2>]
//                                       one synchronised send; prints "reply <response>" or "noreply"
//   idle                                runs until a signal ends it (a running copy of an application)
//   launch <user>                       becomes that user and runs "idle" (a launcher that needs root)
//   masked <program> <path> <mode> ...  in a mount namespace of its own, binds <program> over <path>
//                                       and runs <path> with the mode and its arguments: another
//                                       executable under that path name (needs root; prints
//                                       "unmasked" and exits 5 when that cannot be arranged)
//
// The server answers "whoami" with the peer's uid, "silent" not at all,
// "late" only when the next message arrives (just before that one's answer),
// "quit" and then ends; everything else with its own entries plus
// "response" = "echo".
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "OrluneIPCSettings.h"
#include "XPCManager.h"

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
        [] { PrintLine("peer-error"); });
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

int Launch(const char* pszUser) {
    const passwd* pUser = ::getpwnam(pszUser);
    if (pUser == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(pUser->pw_gid) != 0 ||
        ::setuid(pUser->pw_uid) != 0) {
        return 4;
    }
    char szSelf[4096] = {};
    if (::readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1) <= 0) {
        return 4;
    }
    char szIdle[] = "idle";
    char* argv[] = {szSelf, szIdle, nullptr};
    ::execv(szSelf, argv);
    return 4;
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

}  // namespace

int main(int argc, char** argv) {
    const std::string strFirst = argc > 1 ? argv[1] : "";
    if (strFirst == "idle") {
        for (;;) {
            ::pause();
        }
    }
    if (strFirst == "launch" && argc == 3) {
        return Launch(argv[2]);
    }
    if (strFirst == "masked" && argc >= 5) {
        return RunMasked(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const std::string strMode = argc > 1 ? argv[1] : "";
    if (argc >= 4) {
        COrluneIPCSettings::SetRunDirectory(argv[2]);
    }
    if (strMode == "serve" && argc == 4) {
        return Serve(argv[3]);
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
