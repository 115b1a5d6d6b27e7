#include "CLogindPowerControl.h"

#include <systemd/sd-bus.h>

#include <cstring>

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
