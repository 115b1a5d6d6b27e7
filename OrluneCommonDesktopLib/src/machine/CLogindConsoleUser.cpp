#include "machine/CLogindConsoleUser.h"

#include <systemd/sd-bus.h>

#include <QSocketNotifier>

#include <cstring>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "logging/OrluneSystemLog.h"

namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kSeatPath = "/org/freedesktop/login1/seat/seat0";
constexpr const char* kMatch =
    "type='signal',sender='org.freedesktop.login1',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',path_namespace='/org/freedesktop/login1'";

void DeleteNotifier(QSocketNotifier* pNotifier) {
    if (pNotifier != nullptr) {
        pNotifier->setEnabled(false);
        QObject::disconnect(pNotifier, nullptr, nullptr, nullptr);
        pNotifier->deleteLater();
    }
}

std::optional<std::string> ReadString(sd_bus* pBus, const char* pszPath, const char* pszInterface,
                                      const char* pszProperty) {
    char* pszValue = nullptr;
    if (sd_bus_get_property_string(pBus, kLogin1, pszPath, pszInterface, pszProperty, nullptr, &pszValue) < 0) {
        return std::nullopt;
    }
    std::string strValue(pszValue);
    std::free(pszValue);
    return strValue;
}

}  // namespace

std::unique_ptr<CLogindConsoleUser> CLogindConsoleUser::Create() {
    std::unique_ptr<CLogindConsoleUser> pSource(new CLogindConsoleUser());
    if (const int nOpened = sd_bus_open_system(&pSource->m_pBus); nOpened < 0) {
        orlune::LogError(std::string("CLogindConsoleUser - no system bus: ") + std::strerror(-nOpened));
        return nullptr;
    }
    CLogindConsoleUser* pSelf = pSource.get();
    if (sd_bus_add_match(
            pSource->m_pBus, &pSource->m_pMatch, kMatch,
            [](sd_bus_message*, void* pUserData, sd_bus_error*) {
                static_cast<CLogindConsoleUser*>(pUserData)->m_bDirty = true;
                return 0;
            },
            pSelf) < 0) {
        orlune::LogError("CLogindConsoleUser - cannot follow logind's changes.");
        return nullptr;
    }
    pSource->m_pNotifier = std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)>(
        new QSocketNotifier(sd_bus_get_fd(pSource->m_pBus), QSocketNotifier::Read), &DeleteNotifier);
    QObject::connect(pSource->m_pNotifier.get(), &QSocketNotifier::activated, [pSelf] { pSelf->OnReadable(); });
    pSource->m_current = pSource->Read();
    // Signals that came while reading are in the bus's queue already.
    pSelf->OnReadable();
    return pSource;
}

CLogindConsoleUser::~CLogindConsoleUser() {
    m_pNotifier.reset();
    sd_bus_slot_unref(m_pMatch);
    sd_bus_flush_close_unref(m_pBus);
}

std::optional<CConsoleUser> CLogindConsoleUser::Read() {
    auto user = ReadSession();
    if (user) {
        m_strNotServed.clear();
    }
    return user;
}

std::optional<CConsoleUser> CLogindConsoleUser::ReadSession() {
    return ORLUNE_GUARDED(std::optional<CConsoleUser>(), [&]() -> std::optional<CConsoleUser> {
        sd_bus_message* pReply = nullptr;
        if (sd_bus_get_property(m_pBus, kLogin1, kSeatPath, "org.freedesktop.login1.Seat", "ActiveSession", nullptr,
                                &pReply, "(so)") < 0) {
            return std::nullopt;
        }
        const char* pszId = nullptr;
        const char* pszPath = nullptr;
        const int nRead = sd_bus_message_read(pReply, "(so)", &pszId, &pszPath);
        const std::string strId = nRead > 0 && pszId != nullptr ? pszId : "";
        const std::string strPath = nRead > 0 && pszPath != nullptr ? pszPath : "/";
        sd_bus_message_unref(pReply);
        if (strId.empty() || strPath == "/") {
            return std::nullopt;
        }
        const char* pszSession = "org.freedesktop.login1.Session";
        const auto name = ReadString(m_pBus, strPath.c_str(), pszSession, "Name");
        const auto sessionClass = ReadString(m_pBus, strPath.c_str(), pszSession, "Class");
        const auto type = ReadString(m_pBus, strPath.c_str(), pszSession, "Type");
        if (name && !name->empty() && sessionClass == "user" && type && type != "x11") {
            SayNotServed(strId, *name, *type);
            return std::nullopt;
        }
        if (!name || name->empty() || sessionClass != "user" || type != "x11") {
            return std::nullopt;
        }
        pReply = nullptr;
        if (sd_bus_get_property(m_pBus, kLogin1, strPath.c_str(), pszSession, "User", nullptr, &pReply, "(uo)") < 0) {
            return std::nullopt;
        }
        std::uint32_t nUid = 0;
        const char* pszUserPath = nullptr;
        const int nUserRead = sd_bus_message_read(pReply, "(uo)", &nUid, &pszUserPath);
        sd_bus_message_unref(pReply);
        if (nUserRead <= 0) {
            return std::nullopt;
        }
        const auto display = ReadString(m_pBus, strPath.c_str(), pszSession, "Display");
        return CConsoleUser{*name, static_cast<uid_t>(nUid), strId, display.value_or(std::string())};
    });
}

void CLogindConsoleUser::SayNotServed(const std::string& strId, const std::string& strName,
                                      const std::string& strType) {
    if (strId == m_strNotServed) {
        return;
    }
    m_strNotServed = strId;
    orlune::WriteSystemLog("The session " + strId + " of " + strName + " at the console of seat0 is of type " +
                           strType +
                           ": only X11 sessions are served, so the student application is not started in it. " +
                           "Students log in to an X11 session (for example \"GNOME on Xorg\").");
}

void CLogindConsoleUser::OnReadable() {
    // Reading the state takes calls on the bus, which may queue further
    // signals without the socket becoming readable again: drain until quiet.
    for (;;) {
        while (sd_bus_process(m_pBus, nullptr) > 0) {
        }
        if (!m_bDirty) {
            return;
        }
        m_bDirty = false;
        Refresh();
    }
}

void CLogindConsoleUser::Refresh() {
    auto user = Read();
    if (user == m_current) {
        return;
    }
    m_current = user;
    if (m_handler) {
        ORLUNE_GUARDED_VOID([&] { m_handler(m_current); });
    }
}
