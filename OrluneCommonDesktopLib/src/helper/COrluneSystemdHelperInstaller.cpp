#include "helper/COrluneSystemdHelperInstaller.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace {

struct CBusUnref {
    void operator()(sd_bus* pBus) const { sd_bus_flush_close_unref(pBus); }
};
struct CMessageUnref {
    void operator()(sd_bus_message* pMessage) const { sd_bus_message_unref(pMessage); }
};

}  // namespace

IOrluneHelperInstaller::EResult COrluneSystemdHelperInstaller::Install(const std::string& strHelperIdentifier) {
    return ORLUNE_GUARDED(EResult::Failed, [&] {
        const std::string strContext = "COrluneSystemdHelperInstaller - " + strHelperIdentifier + ": ";
        sd_bus* pRawBus = nullptr;
        if (const int nOpened = sd_bus_open_system(&pRawBus); nOpened < 0) {
            orlune::LogError(strContext + "no system bus: " + std::strerror(-nOpened));
            return EResult::Failed;
        }
        std::unique_ptr<sd_bus, CBusUnref> pBus(pRawBus);
        sd_bus_message* pRawCall = nullptr;
        if (sd_bus_message_new_method_call(pBus.get(), &pRawCall, "org.freedesktop.systemd1",
                                           "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                                           "StartUnit") < 0) {
            return EResult::Failed;
        }
        std::unique_ptr<sd_bus_message, CMessageUnref> pCall(pRawCall);
        if (sd_bus_message_append(pCall.get(), "ss", m_strSocketUnit.c_str(), "replace") < 0 ||
            sd_bus_message_set_allow_interactive_authorization(pCall.get(), 1) < 0) {
            return EResult::Failed;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* pRawReply = nullptr;
        const int nCalled = sd_bus_call(pBus.get(), pCall.get(), static_cast<std::uint64_t>(m_timeout.count()) * 1000,
                                        &error, &pRawReply);
        std::unique_ptr<sd_bus_message, CMessageUnref> pReply(pRawReply);
        if (nCalled >= 0) {
            return EResult::Installed;
        }
        const bool bRefused = sd_bus_error_has_name(&error, SD_BUS_ERROR_ACCESS_DENIED) ||
                              sd_bus_error_has_name(&error, SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED);
        orlune::LogWarning(strContext + "starting " + m_strSocketUnit +
                           " failed: " + (error.message != nullptr ? error.message : std::strerror(-nCalled)));
        sd_bus_error_free(&error);
        return bRefused ? EResult::Cancelled : EResult::Failed;
    });
}
