#pragma once

// Test helper: a private D-Bus daemon standing in for the system bus, with
// one python-dbusmock template (polkitd, logind) on it. The test process
// points DBUS_SYSTEM_BUS_ADDRESS at it, so this process and every child it
// starts afterwards talk to the mock, never to the machine's services.
//
//     COrluneDBusMock bus;
//     if (!bus.Start("polkitd", "org.freedesktop.PolicyKit1")) GTEST_SKIP() << bus.Why();
//
// More templates join the same bus with AddTemplate; a template is a name
// of python-dbusmock's or the path of a template file (ORLUNE_POLKIT_STANDIN).

#include <stdlib.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrluneChildProcess.h"

namespace orlune::test {

class COrluneDBusMock {
public:
    ~COrluneDBusMock() {
        for (auto& pMock : m_more) {
            pMock->Kill();
        }
        m_mock.Kill();
        m_daemon.Kill();
        if (m_bSetEnv) {
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

    bool Start(const std::string& strTemplate, const std::string& strBusName) {
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0) {
            m_strWhy = "dbus-daemon or /usr/bin/python3 missing";
            return false;
        }
        if (!m_daemon.Start({"/usr/bin/dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                             "--print-address=1"})) {
            m_strWhy = "dbus-daemon did not start";
            return false;
        }
        const auto address = m_daemon.ReadLine();
        if (!address || address->empty()) {
            m_strWhy = "dbus-daemon printed no address";
            return false;
        }
        m_strAddress = *address;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_strAddress.c_str(), 1);
        m_bSetEnv = true;
        if (!m_mock.Start({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", strTemplate})) {
            m_strWhy = "python3 -m dbusmock did not start";
            return false;
        }
        if (!WaitForName(strBusName)) {
            m_strWhy = "the mock did not take " + strBusName + " (python3-dbusmock missing?)";
            return false;
        }
        return true;
    }

    // One more mock on the running bus.
    bool AddTemplate(const std::string& strTemplate, const std::string& strBusName) {
        m_more.push_back(std::make_unique<CChildProcess>());
        if (!m_more.back()->Start({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", strTemplate})) {
            m_strWhy = "python3 -m dbusmock did not start";
            return false;
        }
        if (!WaitForName(strBusName)) {
            m_strWhy = "the mock did not take " + strBusName;
            return false;
        }
        return true;
    }

    const std::string& Why() const { return m_strWhy; }
    const std::string& Address() const { return m_strAddress; }

    // Calls a method on the mock bus; false on any error. Arguments as sd_bus_call_method takes them.
    template <class... Args>
    bool Call(const char* pszService, const char* pszPath, const char* pszInterface, const char* pszMethod,
              const char* pszSignature, Args... args) {
        sd_bus* pBus = nullptr;
        if (sd_bus_open_system(&pBus) < 0) {
            return false;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int nResult = sd_bus_call_method(pBus, pszService, pszPath, pszInterface, pszMethod, &error, nullptr,
                                               pszSignature, args...);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(pBus);
        return nResult >= 0;
    }

    // One method call a mock object recorded: its name and, when its first
    // argument is a boolean, that value (Reboot(false)).
    struct CRecordedCall {
        std::string strMethod;
        std::optional<bool> firstFlag;
    };

    // The calls the mock object at pszPath was sent, oldest first; empty when
    // the mock cannot be asked.
    std::vector<CRecordedCall> Calls(const char* pszService, const char* pszPath) {
        std::vector<CRecordedCall> calls;
        sd_bus* pBus = nullptr;
        if (sd_bus_open_system(&pBus) < 0) {
            return calls;
        }
        sd_bus_message* pReply = nullptr;
        if (sd_bus_call_method(pBus, pszService, pszPath, "org.freedesktop.DBus.Mock", "GetCalls", nullptr, &pReply,
                               "") >= 0 &&
            sd_bus_message_enter_container(pReply, 'a', "(tsav)") > 0) {
            while (sd_bus_message_enter_container(pReply, 'r', "tsav") > 0) {
                std::uint64_t nTime = 0;
                const char* pszMethod = nullptr;
                sd_bus_message_read(pReply, "ts", &nTime, &pszMethod);
                CRecordedCall call{pszMethod != nullptr ? pszMethod : "", std::nullopt};
                if (sd_bus_message_enter_container(pReply, 'a', "v") > 0) {
                    int bValue = 0;
                    if (sd_bus_message_enter_container(pReply, 'v', "b") > 0) {
                        sd_bus_message_read(pReply, "b", &bValue);
                        call.firstFlag = bValue != 0;
                        sd_bus_message_exit_container(pReply);
                    }
                    while (sd_bus_message_skip(pReply, "v") > 0) {
                    }
                    sd_bus_message_exit_container(pReply);
                }
                sd_bus_message_exit_container(pReply);
                calls.push_back(std::move(call));
            }
        }
        sd_bus_message_unref(pReply);
        sd_bus_flush_close_unref(pBus);
        return calls;
    }

    // The questions the polkit stand-in was asked, oldest first.
    struct CPolkitCheck {
        std::string strAction;
        std::uint32_t nPid = 0;
        std::int32_t nUid = -1;
        std::uint32_t nFlags = 0;
    };
    std::vector<CPolkitCheck> PolkitChecks() {
        std::vector<CPolkitCheck> checks;
        sd_bus* pBus = nullptr;
        if (sd_bus_open_system(&pBus) < 0) {
            return checks;
        }
        sd_bus_message* pReply = nullptr;
        if (sd_bus_call_method(pBus, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                               "org.freedesktop.DBus.Mock", "GetChecks", nullptr, &pReply, "") >= 0 &&
            sd_bus_message_enter_container(pReply, 'a', "(suiu)") > 0) {
            const char* pszAction = nullptr;
            CPolkitCheck check;
            while (sd_bus_message_read(pReply, "(suiu)", &pszAction, &check.nPid, &check.nUid, &check.nFlags) > 0) {
                check.strAction = pszAction != nullptr ? pszAction : "";
                checks.push_back(check);
            }
        }
        sd_bus_message_unref(pReply);
        sd_bus_flush_close_unref(pBus);
        return checks;
    }

private:
    bool WaitForName(const std::string& strName) {
        sd_bus* pBus = nullptr;
        if (sd_bus_open_system(&pBus) < 0) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool bFound = false;
        while (!bFound && std::chrono::steady_clock::now() < deadline) {
            sd_bus_message* pReply = nullptr;
            int bHas = 0;
            if (sd_bus_call_method(pBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", nullptr, &pReply, "s", strName.c_str()) >= 0 &&
                sd_bus_message_read(pReply, "b", &bHas) >= 0 && bHas) {
                bFound = true;
            }
            sd_bus_message_unref(pReply);
            if (!bFound) {
                // The mock's start-up has no event to wait for but its name.
                sd_bus_wait(pBus, 20000);
            }
        }
        sd_bus_flush_close_unref(pBus);
        return bFound;
    }

    CChildProcess m_daemon;
    CChildProcess m_mock;
    std::vector<std::unique_ptr<CChildProcess>> m_more;
    std::string m_strAddress;
    std::string m_strWhy;
    bool m_bSetEnv = false;
};

}  // namespace orlune::test
