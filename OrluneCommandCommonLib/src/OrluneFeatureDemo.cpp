#include "OrluneFeatureDemo.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <random>
#include <string>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFactory.h"

namespace {

// A fresh id for each demo, never 0 (the showcase's), from a generator of
// our own seeded by the system's random device: ids differ between runs
// whatever else the process seeds or leaves unseeded.
std::uint32_t DrawDemoId() {
    static std::mutex s_lock;
    static std::mt19937 s_engine = [] {
        try {
            std::random_device device;
            return std::mt19937(device());
        } catch (const std::exception& error) {
            orlune::LogError(std::string("COrluneFeatureDemo - no random device (") + error.what() +
                             "); demo ids are seeded from the clock.");
            return std::mt19937(
                static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        }
    }();
    std::lock_guard<std::mutex> lock(s_lock);
    return std::uniform_int_distribution<std::uint32_t>(1, 0x7FFFFFFF)(s_engine);
}

}  // namespace

COrluneFeatureDemo::COrluneFeatureDemo(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                       const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom), m_nDemoId(DrawDemoId()) {}

orlune::FeatureType COrluneFeatureDemo::GetType() const {
    return orlune::eFeatureDemo;
}

bool COrluneFeatureDemo::Initialize(IDemoData::eDisplayOption eOption, std::uint8_t nDisplayIndex) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        m_eMode = m_eMode == eModeNone ? eModeStart : eModePreferences;
        m_eDisplayOption = eOption;
        m_nDisplayIndex.store(nDisplayIndex);
        return true;
    });
}

bool COrluneFeatureDemo::GetDisplayOption(IDemoData::eDisplayOption& eOption) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        eOption = m_eDisplayOption;
        return true;
    });
}

std::uint8_t COrluneFeatureDemo::GetDisplayIndex() const {
    return m_nDisplayIndex.load();
}

bool COrluneFeatureDemo::Run() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(GetRunLock());
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (!GetTeacherManager(spTeacherManager)) {
            orlune::LogError("COrluneFeatureDemo::Run - teacher manager object is invalid.");
            return false;
        }
        if (IsStopped()) {
            return StartFromStopped([&] { return RunStopped(*spTeacherManager); });
        }
        if (!RunStarted(*spTeacherManager)) {
            // The students still show the option of the last command that
            // reached them; the change that failed is forgotten.
            std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
            m_eDisplayOption = m_eShownOption;
            if (m_eMode == eModePreferences) {
                m_eMode = eModeStart;
            }
            return false;
        }
        return true;
    });
}

bool COrluneFeatureDemo::RunStopped(ITeacherManager& teacherManager) {
    {
        // Nobody shows a demo that is not running: whatever Initialize was
        // called before, what goes out is a demo start.
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        if (m_eMode == eModePreferences) {
            m_eMode = eModeStart;
        }
    }
    UserList vecUsers;
    if (!SetupUsers(vecUsers) || !SetStartedIfHeld()) {
        orlune::LogError("COrluneFeatureDemo::Run - setup users failed.");
        return false;
    }
    return SendToAll(teacherManager, vecUsers);
}

bool COrluneFeatureDemo::RunStarted(ITeacherManager& teacherManager) {
    UserList vecUsers;
    if (!GetUsers(vecUsers)) {
        orlune::LogError("COrluneFeatureDemo::Run - get users failed.");
        return false;
    }
    return SendToAll(teacherManager, vecUsers);
}

bool COrluneFeatureDemo::SendToAll(ITeacherManager& teacherManager, const UserList& vecUsers) {
    IDemoData::eDisplayOption eSent = IDemoData::eFullScreen;
    GetDisplayOption(eSent);
    if (!teacherManager.StartCommand(Self(weak_from_this()), vecUsers)) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
    m_eShownOption = eSent;
    return true;
}

bool COrluneFeatureDemo::Stop() {
    return StopContinuing("COrluneFeatureDemo", weak_from_this());
}

bool COrluneFeatureDemo::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        if (m_eMode == eModeNone) {
            return false;
        }
        if (m_eMode == eModeStart || m_bLateStart) {
            auto spStart = MakeStartMessage();
            if (!spStart) {
                orlune::LogError("COrluneFeatureDemo::GetCommandMessage - can't create command demo start message.");
                return false;
            }
            spMessage = std::move(spStart);
            return true;
        }
        auto spPreferences = MakePreferencesMessage();
        if (!spPreferences) {
            return false;
        }
        m_eMode = eModeStart;
        spMessage = std::move(spPreferences);
        return true;
    });
}

bool COrluneFeatureDemo::OnAddedUsers(const UserList& vecUsers) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(GetRunLock());
        auto setLateStart = [this](bool bValue) {
            std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
            m_bLateStart = bValue;
        };
        setLateStart(true);
        // The flag is cleared whatever happens inside.
        const bool bResult = ORLUNE_GUARDED(false, [&] { return StartCommand(Self(weak_from_this()), vecUsers); });
        setLateStart(false);
        return bResult;
    });
}

std::shared_ptr<COrluneMessageBase> COrluneFeatureDemo::MakeStartMessage() const {
    auto spStart =
        std::dynamic_pointer_cast<COrluneMessageDemoStart>(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
    if (spStart) {
        // The wire field holds 16 bits of the option.
        spStart->m_nDisplayOption = static_cast<std::uint16_t>(m_eDisplayOption);
        spStart->m_nDemoId = m_nDemoId;
        spStart->m_nDisplayIndex = m_nDisplayIndex.load();
    }
    return spStart;
}

std::shared_ptr<COrluneMessageBase> COrluneFeatureDemo::MakePreferencesMessage() const {
    auto spPreferences = std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(
        COrluneMessageFactory::CreateMessage(orlune::eDemoSetPreferences));
    if (spPreferences) {
        spPreferences->m_nDisplayOption = static_cast<std::uint16_t>(m_eDisplayOption);
    }
    return spPreferences;
}
