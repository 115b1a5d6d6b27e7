#include "CLogindStartGate.h"

#include <systemd/sd-bus.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cstring>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace {
// Named apart: the daemon's sources are compiled together.
namespace gate {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kMatch =
    "type='signal',sender='org.freedesktop.login1',interface='org.freedesktop.login1.Manager',"
    "member='PrepareForShutdown',path='/org/freedesktop/login1'";

void DeleteNotifier(QSocketNotifier* pNotifier) {
    if (pNotifier != nullptr) {
        pNotifier->setEnabled(false);
        QObject::disconnect(pNotifier, nullptr, nullptr, nullptr);
        pNotifier->deleteLater();
    }
}

}  // namespace gate
}  // namespace

std::unique_ptr<CLogindStartGate> CLogindStartGate::Create() {
    std::unique_ptr<CLogindStartGate> pGate(new CLogindStartGate());
    if (const int nOpened = sd_bus_open_system(&pGate->m_pBus); nOpened < 0) {
        orlune::LogError(std::string("CLogindStartGate - no system bus: ") + std::strerror(-nOpened));
        return nullptr;
    }
    sd_bus_set_method_call_timeout(
        pGate->m_pBus,
        static_cast<std::uint64_t>(std::chrono::microseconds(orlune::limits::kLogindCallTimeout).count()));
    CLogindStartGate* pSelf = pGate.get();
    if (sd_bus_add_match(
            pGate->m_pBus, &pGate->m_pMatch, gate::kMatch,
            [](sd_bus_message* pMessage, void* pUserData, sd_bus_error*) {
                auto* pThis = static_cast<CLogindStartGate*>(pUserData);
                int bStart = 0;
                if (sd_bus_message_read(pMessage, "b", &bStart) > 0) {
                    pThis->m_bShutdownSignalled = bStart != 0;
                    pThis->m_bCalledOff = pThis->m_bCalledOff || bStart == 0;
                }
                return 0;
            },
            pSelf) < 0) {
        orlune::LogError("CLogindStartGate - cannot follow logind's shutdown signal.");
        return nullptr;
    }
    pGate->m_pNotifier = std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)>(
        new QSocketNotifier(sd_bus_get_fd(pGate->m_pBus), QSocketNotifier::Read), &gate::DeleteNotifier);
    QObject::connect(pGate->m_pNotifier.get(), &QSocketNotifier::activated, [pSelf] { pSelf->OnReadable(); });
    pSelf->OnReadable();
    return pGate;
}

CLogindStartGate::~CLogindStartGate() {
    m_pNotifier.reset();
    sd_bus_slot_unref(m_pMatch);
    sd_bus_flush_close_unref(m_pBus);
}

void CLogindStartGate::OnReadable() {
    while (sd_bus_process(m_pBus, nullptr) > 0) {
    }
    if (m_bCalledOff) {
        m_bCalledOff = false;
        // Outside the bus's processing: the handler asks the gate again.
        if (m_reopened) {
            ORLUNE_GUARDED_VOID([&] { m_reopened(); });
        }
    }
}

std::optional<std::string> CLogindStartGate::WhyNotNow(const CConsoleUser& user) {
    // Waiting for the answers may take signals off the socket into the bus's
    // queue, where its readiness no longer shows them.
    QTimer::singleShot(0, &m_context, [this] { OnReadable(); });
    return ORLUNE_GUARDED(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        if (ShuttingDown()) {
            return std::string("the system is shutting down");
        }
        if (SessionState(user.strSessionId) == "closing") {
            return "session " + user.strSessionId + " is closing";
        }
        return std::nullopt;
    });
}

bool CLogindStartGate::ShuttingDown() {
    int bPreparing = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int nRead = sd_bus_get_property_trivial(m_pBus, gate::kLogin1, gate::kManagerPath, gate::kManager,
                                                  "PreparingForShutdown", &error, 'b', &bPreparing);
    sd_bus_error_free(&error);
    // Unread, the signal tells.
    return nRead < 0 ? m_bShutdownSignalled : bPreparing != 0;
}

std::optional<std::string> CLogindStartGate::SessionState(const std::string& strSessionId) {
    if (strSessionId.empty()) {
        return std::nullopt;
    }
    sd_bus_message* pReply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::optional<std::string> state;
    const char* pszPath = nullptr;
    if (sd_bus_call_method(m_pBus, gate::kLogin1, gate::kManagerPath, gate::kManager, "GetSession", &error, &pReply,
                           "s", strSessionId.c_str()) >= 0 &&
        sd_bus_message_read(pReply, "o", &pszPath) > 0) {
        char* pszState = nullptr;
        if (sd_bus_get_property_string(m_pBus, gate::kLogin1, pszPath, gate::kSession, "State", nullptr, &pszState) >=
            0) {
            state = pszState;
            std::free(pszState);
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(pReply);
    return state;
}
