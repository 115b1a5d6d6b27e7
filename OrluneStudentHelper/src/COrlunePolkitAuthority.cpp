#include "COrlunePolkitAuthority.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>

#include "OrluneGuard.h"
#include "ipc/OrluneIPCPeer.h"
#include "OrluneLogger.h"

namespace {

struct CBusUnref {
    void operator()(sd_bus* pBus) const { sd_bus_flush_close_unref(pBus); }
};
struct CMessageUnref {
    void operator()(sd_bus_message* pMessage) const { sd_bus_message_unref(pMessage); }
};

constexpr std::uint32_t kAllowUserInteraction = 1;

}  // namespace

bool COrlunePolkitAuthority::IsAuthorized(const COrluneIPCPeer& peer, const std::string& strAction) {
    return ORLUNE_GUARDED(false, [&] {
        const std::string strContext =
            "COrlunePolkitAuthority - " + strAction + " for pid " + std::to_string(peer.GetPid()) + ": ";
        const auto startTime = peer.GetStartTime();
        if (!startTime) {
            orlune::LogWarning(strContext + "the process has gone.");
            return false;
        }
        sd_bus* pRawBus = nullptr;
        if (const int nOpened = sd_bus_open_system(&pRawBus); nOpened < 0) {
            orlune::LogError(strContext + "no system bus: " + std::strerror(-nOpened));
            return false;
        }
        std::unique_ptr<sd_bus, CBusUnref> pBus(pRawBus);
        sd_bus_message* pRawCall = nullptr;
        if (sd_bus_message_new_method_call(pBus.get(), &pRawCall, "org.freedesktop.PolicyKit1",
                                           "/org/freedesktop/PolicyKit1/Authority",
                                           "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization") < 0) {
            return false;
        }
        std::unique_ptr<sd_bus_message, CMessageUnref> pCall(pRawCall);
        // subject (sa{sv}), action, details a{ss}, flags, cancellation id
        const int nAppended = sd_bus_message_append(pCall.get(), "(sa{sv})sa{ss}us", "unix-process", 3, "pid", "u",
                                                    static_cast<std::uint32_t>(peer.GetPid()), "start-time", "t",
                                                    *startTime, "uid", "i", static_cast<std::int32_t>(peer.GetUid()),
                                                    strAction.c_str(), 0, kAllowUserInteraction, "");
        if (nAppended < 0) {
            return false;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* pRawReply = nullptr;
        const int nCalled = sd_bus_call(pBus.get(), pCall.get(), static_cast<std::uint64_t>(m_timeout.count()) * 1000,
                                        &error, &pRawReply);
        std::unique_ptr<sd_bus_message, CMessageUnref> pReply(pRawReply);
        if (nCalled < 0) {
            orlune::LogError(strContext +
                             "polkit did not answer: " + (error.message != nullptr ? error.message : "unknown error"));
            sd_bus_error_free(&error);
            return false;
        }
        int bAuthorized = 0;
        int bChallenge = 0;
        if (sd_bus_message_enter_container(pReply.get(), 'r', "bba{ss}") < 0 ||
            sd_bus_message_read(pReply.get(), "bb", &bAuthorized, &bChallenge) < 0) {
            orlune::LogError(strContext + "unreadable answer from polkit.");
            return false;
        }
        if (!bAuthorized) {
            orlune::LogWarning(strContext + "not authorised.");
        }
        return bAuthorized != 0;
    });
}
