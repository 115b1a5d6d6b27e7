#pragma once

#include <memory>
#include <optional>
#include <string>

#include "machine/IConsoleUserSource.h"

class QSocketNotifier;
struct sd_bus;
struct sd_bus_slot;

// The console user from logind on the system bus: seat0's ActiveSession, and
// that session's Name, User and Display, counted only when its Class is
// "user" and its Type "x11". A user's session of another type (Wayland, a
// text console) is said once in the system log: only X11 sessions are served.
// Follows PropertiesChanged of logind's objects on the main thread's event
// loop, so a display named after the login is a change.
class CLogindConsoleUser : public IConsoleUserSource {
public:
    static std::unique_ptr<CLogindConsoleUser> Create();
    ~CLogindConsoleUser() override;

    std::optional<CConsoleUser> GetCurrentUser() override { return m_current; }
    void SetChangeHandler(ChangeHandler handler) override { m_handler = std::move(handler); }

    // Reads the state again now.
    std::optional<CConsoleUser> Read();

private:
    CLogindConsoleUser() = default;
    std::optional<CConsoleUser> ReadSession();
    void SayNotServed(const std::string& strId, const std::string& strName, const std::string& strType);
    void OnReadable();
    void Refresh();

    sd_bus* m_pBus = nullptr;
    sd_bus_slot* m_pMatch = nullptr;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pNotifier{nullptr, nullptr};
    std::optional<CConsoleUser> m_current;
    ChangeHandler m_handler;
    bool m_bDirty = false;
    // The session last said not to be served, until another is served.
    std::string m_strNotServed;
};
