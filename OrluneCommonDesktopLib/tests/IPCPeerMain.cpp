// A second process for the local-IPC tests.
//
//   serve <run folder> <service>        serves the name; prints "ready" (or exits 3)
//   send <run folder> <service> <key> <value> <timeout ms> <server uid>
//                                       one synchronised send; prints "reply <response>" or "noreply"
//
// The server answers "whoami" with the peer's uid, "silent" not at all,
// "late" only when the next message arrives (just before that one's answer),
// "quit" and then ends; everything else with its own entries plus
// "response" = "echo".
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>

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

int Send(const std::string& strService, const std::string& strKey, const std::string& strValue, int nTimeoutMs) {
    std::string strResponse;
    bool bReplied = false;
    XPCManager::SendMessage(
        strValue, strKey, strService, true,
        [&](const COrluneIPCMessage& reply) {
            bReplied = true;
            strResponse = reply.Get("response").value_or("");
        },
        std::chrono::milliseconds(nTimeoutMs));
    PrintLine(bReplied ? "reply " + strResponse : "noreply");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string strMode = argc > 1 ? argv[1] : "";
    if (argc >= 4) {
        COrluneIPCSettings::SetRunDirectory(argv[2]);
    }
    if (strMode == "serve" && argc == 4) {
        return Serve(argv[3]);
    }
    if (strMode == "send" && argc == 8) {
        COrluneIPCSettings::SetServerUid(static_cast<uid_t>(std::stoul(argv[7])));
        return Send(argv[3], argv[4], argv[5], std::stoi(argv[6]));
    }
    std::fprintf(stderr, "usage: serve|send ...\n");
    return 2;
}
