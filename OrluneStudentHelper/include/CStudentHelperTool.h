#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrluneStudentHelperLimits.h"
#include "ipc/IOrlunePeerAuthority.h"
#include "ipc/XPCManager.h"

// The student helper's own messages: it writes the machine-wide preference
// file for the student application, which ordinary users may not change.
//
//   "changeStartupPreferences" "0", "1" or "2"  -> "StartupType" (integer)
//   "changeNetworkPreferences" text              -> "NetworkSettings" (string)
//
// The first present key decides; without either nothing happens and no reply
// is sent. A change needs the peer to hold the polkit action kAction (an
// administrator, asked interactively when needed); the reply waits for that
// answer while other messages are served, and a change asked for while the
// same user's previous one still waits for its answer fails at once. Each change takes the
// file's lock, reads the file afresh, sets the one key and replaces the file,
// so every other key, whoever wrote it, survives; a file it cannot read, or
// a value of that key it cannot read, is first kept beside the file
// (COrluneUnreadableMachineFile). A machine file that is a symbolic link
// (or anything but a regular file) is not replaced: the change fails, and
// the log and the system log say why (COrluneMachineFile::MayReplace). The
// reply is "response" = "succeded" once the new file is in place, else
// "failed" (a value out of range, too long a text, no authorisation, a file
// kept elsewhere, a write that failed); a refused change leaves the file as
// it was.
// Main thread (the helper's dispatcher).
class CStudentHelperTool {
public:
    static constexpr const char* kAction = "com.zelto.orlune.studenthelper.change-preferences";
    static constexpr const char* kSucceeded = "succeded";
    static constexpr const char* kFailed = "failed";

    CStudentHelperTool(std::shared_ptr<IOrlunePeerAuthority> pAuthority, std::string strMachineFilePath);

    void Handle(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                const COrluneIPCPeer& peer);

    // Exactly "0", "1" or "2".
    static std::optional<int> ParseStartupType(const std::string& strValue);

private:
    bool UpdateStartupType(int nType);
    bool UpdateNetworkSettings(const std::string& strSettings);
    template <class Setter>
    bool Update(const char* szKey, Setter&& setter);

    const std::shared_ptr<IOrlunePeerAuthority> m_pAuthority;
    const std::string m_strMachineFilePath;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
