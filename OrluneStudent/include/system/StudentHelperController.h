#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "OrluneStudentLimits.h"
#include "queue/OrluneMainQueue.h"
#include "settings/OrlunePlistDictionary.h"
#include "ipc/XPCManager.h"

namespace orlune {

// The preferences window's client of the privileged student helper, which
// alone may write the machine preference file. A change of the startup type
// makes sure the helper is present and current (OrluneHelperManager, which
// may ask for an administrator), sends it "changeStartupPreferences" with
// the type in decimal and, once it answered "succeded", keeps the new type
// and asks the student daemon to "reloadPreferences".
//
// Nothing here blocks: the request is asynchronous and its completion runs
// on the main thread exactly once. It reports failure when the helper could
// not be installed, answered anything but "succeded" or without "response",
// or did not answer in time. Each step has its own time-out, longer than the
// wait of the layer below it: installation covers the installer's own
// time-out (an administrator typing a password), the answer covers the IPC
// layer's reply time-out, which in turn must leave the helper room for its
// authorisation prompt. An answer that comes after its request was given up
// is ignored. One request at a time; a second while one is pending fails at
// once.
//
// The controller installs the helper on the first change that needs it and
// removes it with cleanHelper(). Main thread only; owned through shared_ptr
// so that late callbacks find it gone rather than dangling.
class CStudentHelperController : public std::enable_shared_from_this<CStudentHelperController> {
public:
    using Completion = std::function<void(bool bSuccess)>;
    using ReplyHandler = std::function<void(const COrluneIPCMessage& reply)>;
    using SentHandler = std::function<void(bool bSent)>;

    static constexpr const char* kChangeStartupPreferences = "changeStartupPreferences";
    static constexpr const char* kReloadPreferences = "reloadPreferences";
    static constexpr const char* kSucceeded = "succeded";
    static constexpr const char* kStartupType = "StartupType";

    // The controller's waits: tests shorten the installation's, or lengthen
    // the time a helper started on demand has to answer before it counts as
    // missing (in seconds; 0: the manager's own).
    struct Limits {
        std::chrono::milliseconds installWait = orlune::limits::kHelperInstallWait;
        double dWaitToSpawnTime = 0;
    };

    // Reads the machine preference file (missing: empty settings).
    static std::shared_ptr<CStudentHelperController> Create();
    static std::shared_ptr<CStudentHelperController> Create(Limits limits);

    // Asks the helper to set the startup type (0-2); the completion gets the
    // outcome on the main thread.
    void setStartupPreference(std::uint8_t nType, Completion completion);
    // The settings' "StartupType"; 0 when missing or not a number.
    std::int64_t startupPreferenceType() const;
    const COrlunePlistDictionary& settings() const { return m_settings; }
    bool isInstalled() const { return m_bInstalled; }
    bool hasPendingRequest() const { return static_cast<bool>(m_pPending); }

    // Sends one key and value to the helper, installing it first when this
    // controller has not yet done so. The sent handler reports whether the
    // message went out; the reply handler runs on the main thread when an
    // answer comes.
    void sendMessageToHelper(const std::string& strKey, const std::string& strValue, bool bStartIfNotRunning,
                             ReplyHandler replyHandler, SentHandler sentHandler);

    // Removes the helper (when this controller installed it) and forgets the
    // connection; a pending request is given up without its completion.
    void cleanHelper();
    void uninstallHelper();

private:
    struct CPending;

    explicit CStudentHelperController(Limits limits);
    void finish(const std::shared_ptr<CPending>& pRequest, bool bSuccess);
    void send(const std::shared_ptr<CPending>& pRequest, const std::string& strKey, const std::string& strValue,
              ReplyHandler replyHandler, SentHandler sentHandler);
    void arm(const std::shared_ptr<CPending>& pRequest, std::chrono::milliseconds timeout, const char* pStep);

    COrlunePlistDictionary m_settings;
    bool m_bInstalled = false;
    std::shared_ptr<CPending> m_pPending;
    const Limits m_limits;
};

}  // namespace orlune
