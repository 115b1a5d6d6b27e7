#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "OrluneCommonDesktopLimits.h"
#include "ipc/IOrlunePeerAuthority.h"

// polkit on the system bus: CheckAuthorization for a unix-process subject
// (pid, start time, uid). The bus is the one DBUS_SYSTEM_BUS_ADDRESS names,
// else the system's. Each question has a bus connection of its own, watched
// by the main loop, so a question polkit leaves open holds up nothing else;
// a question still open at the time-out is a no.
// Main thread.
class COrlunePolkitAuthority : public IOrlunePeerAuthority {
public:
    // The default leaves room for an administrator to answer the prompt.
    explicit COrlunePolkitAuthority(std::chrono::milliseconds timeout = orlune::limits::kPolkitCheckTimeout);
    ~COrlunePolkitAuthority() override;
    COrlunePolkitAuthority(const COrlunePolkitAuthority&) = delete;
    COrlunePolkitAuthority& operator=(const COrlunePolkitAuthority&) = delete;

    bool CheckAuthorization(const CSubject& subject, const std::string& strAction, bool bInteractive,
                            Done done) override;
    std::size_t GetOpenCount() const { return m_open.size(); }

private:
    class CQuestion;
    void OnQuestionEnded(uid_t nUid);

    const std::chrono::milliseconds m_timeout;
    std::map<uid_t, std::unique_ptr<CQuestion>> m_open;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
