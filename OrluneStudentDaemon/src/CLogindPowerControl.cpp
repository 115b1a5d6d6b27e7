#include "CLogindPowerControl.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace {

template <class... Args>
bool CallManager(const char* pszMethod, const char* pszSignature, Args... args) {
    return ORLUNE_GUARDED(false, [&] {
        sd_bus* pBus = nullptr;
        if (const int nOpened = sd_bus_open_system(&pBus); nOpened < 0) {
            orlune::LogError(std::string("CLogindPowerControl - no system bus: ") + std::strerror(-nOpened));
            return false;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int nCalled =
            sd_bus_call_method(pBus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", pszMethod, &error, nullptr, pszSignature, args...);
        if (nCalled < 0) {
            orlune::LogError(std::string("CLogindPowerControl - ") + pszMethod +
                             " failed: " + (error.message != nullptr ? error.message : std::strerror(-nCalled)));
        }
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(pBus);
        return nCalled >= 0;
    });
}

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

struct CBusUnref {
    void operator()(sd_bus* pBus) const { sd_bus_flush_close_unref(pBus); }
};
struct CMessageUnref {
    void operator()(sd_bus_message* pMessage) const { sd_bus_message_unref(pMessage); }
};
using CBusPtr = std::unique_ptr<sd_bus, CBusUnref>;
using CMessagePtr = std::unique_ptr<sd_bus_message, CMessageUnref>;

CMessagePtr CallForReply(sd_bus* pBus, const char* pszMethod) {
    sd_bus_message* pReply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_call_method(pBus, kLogin1, kManagerPath, kManager, pszMethod, &error, &pReply, "") < 0) {
        orlune::LogError(std::string("CLogindPowerControl - ") + pszMethod +
                         " failed: " + (error.message != nullptr ? error.message : "unknown error"));
    }
    sd_bus_error_free(&error);
    return CMessagePtr(pReply);
}

std::optional<std::vector<CLogindPowerControl::CSession>> ReadSessions(sd_bus* pBus) {
    const CMessagePtr pReply = CallForReply(pBus, "ListSessions");
    if (!pReply || sd_bus_message_enter_container(pReply.get(), 'a', "(susso)") < 0) {
        return std::nullopt;
    }
    std::vector<CLogindPowerControl::CSession> sessions;
    const char* pszId = nullptr;
    std::uint32_t nUid = 0;
    const char* pszUser = nullptr;
    const char* pszSeat = nullptr;
    const char* pszPath = nullptr;
    int nRead = 0;
    while ((nRead = sd_bus_message_read(pReply.get(), "(susso)", &pszId, &nUid, &pszUser, &pszSeat, &pszPath)) > 0) {
        char* pszClass = nullptr;
        if (sd_bus_get_property_string(pBus, kLogin1, pszPath, "org.freedesktop.login1.Session", "Class", nullptr,
                                       &pszClass) < 0) {
            // A session that ended meanwhile has no class to read: it no longer counts.
            continue;
        }
        sessions.push_back({static_cast<uid_t>(nUid), pszClass});
        std::free(pszClass);
    }
    if (nRead < 0) {
        return std::nullopt;
    }
    return sessions;
}

std::optional<std::vector<CLogindPowerControl::CInhibitor>> ReadInhibitors(sd_bus* pBus) {
    const CMessagePtr pReply = CallForReply(pBus, "ListInhibitors");
    if (!pReply || sd_bus_message_enter_container(pReply.get(), 'a', "(ssssuu)") < 0) {
        return std::nullopt;
    }
    std::vector<CLogindPowerControl::CInhibitor> inhibitors;
    const char* pszWhat = nullptr;
    const char* pszWho = nullptr;
    const char* pszWhy = nullptr;
    const char* pszMode = nullptr;
    std::uint32_t nUid = 0;
    std::uint32_t nPid = 0;
    int nRead = 0;
    while ((nRead = sd_bus_message_read(pReply.get(), "(ssssuu)", &pszWhat, &pszWho, &pszWhy, &pszMode, &nUid, &nPid)) >
           0) {
        inhibitors.push_back({pszWhat, pszMode, static_cast<uid_t>(nUid)});
    }
    if (nRead < 0) {
        return std::nullopt;
    }
    return inhibitors;
}

bool Inhibits(const std::string& strWhat, const char* pszWhat) {
    std::istringstream parts(strWhat);
    std::string strPart;
    while (std::getline(parts, strPart, ':')) {
        if (strPart == pszWhat) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool CLogindPowerControl::PowerOff() {
    return CallManager("PowerOff", "b", 0);
}

bool CLogindPowerControl::Reboot() {
    return CallManager("Reboot", "b", 0);
}

bool CLogindPowerControl::TerminateSession(const std::string& strSessionId) {
    return CallManager("TerminateSession", "s", strSessionId.c_str());
}

std::vector<std::string> CLogindPowerControl::ChooseActions(bool bReboot, uid_t nUid,
                                                            const std::vector<CSession>& sessions,
                                                            const std::vector<CInhibitor>& inhibitors) {
    const std::string strAction = std::string("org.freedesktop.login1.") + (bReboot ? "reboot" : "power-off");
    bool bOtherSessions = false;
    for (const auto& session : sessions) {
        bOtherSessions = bOtherSessions || (session.strClass == "user" && session.nUid != nUid);
    }
    bool bBlocked = false;
    for (const auto& inhibitor : inhibitors) {
        bBlocked = bBlocked ||
                   (inhibitor.strMode == "block" && inhibitor.nUid != nUid && Inhibits(inhibitor.strWhat, "shutdown"));
    }
    std::vector<std::string> actions;
    if (bOtherSessions) {
        actions.push_back(strAction + "-multiple-sessions");
    }
    if (bBlocked) {
        actions.push_back(strAction + "-ignore-inhibit");
    }
    if (actions.empty()) {
        actions.push_back(strAction);
    }
    return actions;
}

std::optional<std::vector<std::string>> CLogindPowerControl::GetRequiredActions(bool bReboot, uid_t nUid) {
    return ORLUNE_GUARDED(std::optional<std::vector<std::string>>(), [&]() -> std::optional<std::vector<std::string>> {
        sd_bus* pRawBus = nullptr;
        if (const int nOpened = sd_bus_open_system(&pRawBus); nOpened < 0) {
            orlune::LogError(std::string("CLogindPowerControl - no system bus: ") + std::strerror(-nOpened));
            return std::nullopt;
        }
        const CBusPtr pBus(pRawBus);
        const auto sessions = ReadSessions(pBus.get());
        const auto inhibitors = sessions ? ReadInhibitors(pBus.get()) : std::nullopt;
        if (!sessions || !inhibitors) {
            return std::nullopt;
        }
        return ChooseActions(bReboot, nUid, *sessions, *inhibitors);
    });
}
