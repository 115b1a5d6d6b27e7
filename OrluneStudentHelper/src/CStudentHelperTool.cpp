#include "CStudentHelperTool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "OrluneGuard.h"
#include "ipc/OrluneIPCSocket.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"
#include "settings/OrluneUnreadableMachineFile.h"

CStudentHelperTool::CStudentHelperTool(std::shared_ptr<IOrlunePeerAuthority> pAuthority, std::string strMachineFilePath)
    : m_pAuthority(std::move(pAuthority)), m_strMachineFilePath(std::move(strMachineFilePath)) {}

std::optional<int> CStudentHelperTool::ParseStartupType(const std::string& strValue) {
    if (strValue.size() == 1 && strValue[0] >= '0' && strValue[0] <= '2') {
        return strValue[0] - '0';
    }
    return std::nullopt;
}

void CStudentHelperTool::Handle(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                                const COrluneIPCPeer& peer) {
    const auto startup = request.Get("changeStartupPreferences");
    const auto network = startup ? std::nullopt : request.Get("changeNetworkPreferences");
    if (!startup && !network) {
        return;
    }
    auto answer = [reply](bool bDone) {
        COrluneIPCMessage message;
        message.Set(XPCManager::kResponseKey, bDone ? kSucceeded : kFailed);
        reply->Send(message);
    };
    std::optional<int> nType;
    if (startup) {
        nType = ParseStartupType(*startup);
        if (!nType) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "CStudentHelperTool - startup type refused: not 0, 1 or 2.");
            answer(false);
            return;
        }
    } else if (network->size() > orlune::limits::kNetworkSettingsBytes) {
        ORLUNE_LOG_LIMITED(orlune::eWarning, "CStudentHelperTool - network settings refused: " +
                                                 std::to_string(network->size()) + " bytes.");
        answer(false);
        return;
    }
    const auto subject = IOrlunePeerAuthority::CSubject::Of(peer);
    const std::string strRefused = "CStudentHelperTool - change refused: pid " + std::to_string(peer.GetPid());
    if (!m_pAuthority || !subject) {
        ORLUNE_LOG_LIMITED(orlune::eWarning, strRefused + " cannot be asked about.");
        answer(false);
        return;
    }
    // The change is made once the authority has answered; the helper serves
    // others meanwhile.
    auto onAnswer = [this, alive = std::weak_ptr<bool>(m_pAlive), answer, strRefused, nType,
                     strNetwork = network.value_or("")](bool bAuthorized) {
        if (!alive.lock()) {
            return;
        }
        if (!bAuthorized) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, strRefused + " is not authorised.");
            answer(false);
            return;
        }
        answer(ORLUNE_GUARDED(false,
                              [&] { return nType ? UpdateStartupType(*nType) : UpdateNetworkSettings(strNetwork); }));
    };
    if (!m_pAuthority->CheckAuthorization(*subject, kAction, true, onAnswer)) {
        ORLUNE_LOG_LIMITED(orlune::eWarning, strRefused + ": a change of this user waits for its answer already.");
        answer(false);
    }
}

bool CStudentHelperTool::UpdateStartupType(int nType) {
    return Update(COrluneMachineFile::kStartupType, [nType](COrlunePlistDictionary& dict) {
        dict.SetUnsigned(COrluneMachineFile::kStartupType, static_cast<unsigned>(nType));
    });
}

bool CStudentHelperTool::UpdateNetworkSettings(const std::string& strSettings) {
    return Update(COrluneMachineFile::kNetworkSettings, [&strSettings](COrlunePlistDictionary& dict) {
        dict.SetString(COrluneMachineFile::kNetworkSettings, strSettings);
    });
}

template <class Setter>
bool CStudentHelperTool::Update(const char* szKey, Setter&& setter) {
    const std::filesystem::path file(m_strMachineFilePath);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Changes of this tool are serialised by a lock file beside the machine
    // file (the file itself is replaced by rename, so it cannot carry a lock),
    // and each reads the file afresh: what other writers put there stays.
    orlune::ipc::CUniqueFd lock(
        ::open((m_strMachineFilePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.Valid() || ::flock(lock.Get(), LOCK_EX) != 0) {
        orlune::LogError("CStudentHelperTool - cannot lock " + m_strMachineFilePath + ": " + std::strerror(errno));
        return false;
    }
    // A link (or anything but a file) stays as it is; what this change
    // cannot carry over is kept beside the file first.
    std::string strSaid;
    if (!COrluneMachineFile::MayReplace(m_strMachineFilePath, strSaid) ||
        !COrluneUnreadableMachineFile::KeepBeforeReplacing(m_strMachineFilePath, {szKey}, strSaid)) {
        return false;
    }
    COrlunePlistDictionary dict = COrluneMachineFile::Load(m_strMachineFilePath);
    setter(dict);
    return COrluneMachineFile::Save(m_strMachineFilePath, dict);
}
