#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IBaseAnalytics.h"
#include "IOrluneClassroomManager.h"
#include "IOrluneDiscoveryManager.h"
#include "IOrluneFeatureManager.h"
#include "ITeacherManager.h"
#include "OrluneFeatureBase.h"
#include "OrluneMessageType.h"
#include "hub/TeacherClassroomManager.h"

// A journal shared by the fakes and the test's observers, so that the order
// of core calls and notifications can be asserted as one list.
class CJournal {
public:
    void Add(std::string strLine) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecLines.push_back(std::move(strLine));
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecLines;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecLines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_vecLines;
};

// A scripted teacher core: records every call in the journal; a started
// classroom hands its classroom and itself to the feature manager, as the
// real core does; commands succeed, except a start without a command
// message, which the real core refuses too (the message types of the starts
// are kept apart, in the order they came). With m_stopTakes set, a stop ends
// that long after it was asked, as the real core's queue ends the class, and
// the core refuses to start a class until then.
class CFakeTeacherManager : public ITeacherManager, public IBaseAnalytics {
public:
    explicit CFakeTeacherManager(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}

    bool Start() override { return Log("Start"); }
    bool Stop(bool bSilently) override { return Log(bSilently ? "Stop(true)" : "Stop(false)"); }
    bool IsClassroomStarted() const override { return m_bStarted; }
    bool IsClassroomStopped() const override { return !m_bStarted && Clock::now() >= m_stoppedAt; }
    bool StartClassroom(std::string strClassroomId) override {
        if (!m_bStarted && !IsClassroomStopped()) {
            Log("StartClassroom " + strClassroomId + " refused");
            return false;
        }
        Log("StartClassroom " + strClassroomId);
        std::shared_ptr<IOrluneEntityClassroom> spClassroom;
        auto spRepository = m_wpRepository.lock();
        auto spFeatures = m_wpFeatures.lock();
        if (spRepository && spFeatures && spRepository->GetClassroom(strClassroomId, spClassroom)) {
            spFeatures->Initialize(spClassroom, m_wpSelf.lock());
        }
        m_bStarted = true;
        return true;
    }
    bool StopClassroom() override {
        if (m_bStarted) {
            m_stoppedAt = Clock::now() + m_stopTakes;
        }
        m_bStarted = false;
        return Log("StopClassroom");
    }
    bool GetStartedClassroomId(std::string& /*strClassroomId*/) const override { return false; }
    bool Dismiss(std::string strClassroomId, std::string strUserId, orlune::DismissReason eReason) override {
        return Log("Dismiss " + strClassroomId + " " + strUserId + " " + std::to_string(eReason));
    }
    bool SendData(std::vector<std::shared_ptr<IOrluneEntityUser>>, orlune::q_uint16, const void*,
                  orlune::q_uint32) override {
        return false;
    }
    bool StartCommand(std::shared_ptr<IOrluneFeature> spFeature,
                      std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers) override {
        std::string strLine = "StartCommand " + std::to_string(spFeature->GetType());
        for (const auto& spUser : vecUsers) {
            strLine += " " + spUser->GetId();
        }
        std::shared_ptr<COrluneMessageBase> spMessage;
        const auto spBase = std::dynamic_pointer_cast<COrluneFeatureBase>(spFeature);
        if (!spBase || !spBase->GetCommandMessage(spMessage) || !spMessage) {
            Log(strLine + " refused");
            return false;
        }
        m_vecSent.push_back(spMessage->GetMsgType());
        return Log(strLine);
    }
    bool StopCommand(std::shared_ptr<IOrluneFeature> spFeature) override {
        return Log("StopCommand " + std::to_string(spFeature->GetType()));
    }
    void SetThumbnailSize(int nWidth, int nHeight) override {
        Log("SetThumbnailSize " + std::to_string(nWidth) + "x" + std::to_string(nHeight));
    }
    std::shared_ptr<IOrluneHelpers> GetOrluneHelpers() const override { return {}; }
    bool RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                        const orlune::q_string& strLabel, std::uint32_t nValue) const override {
        m_spJournal->Add("Hit " + Narrow(strCategory) + "/" + Narrow(strAction) + "/" + Narrow(strLabel) + "/" +
                         std::to_string(nValue));
        return true;
    }

    std::weak_ptr<CFakeTeacherManager> m_wpSelf;
    std::weak_ptr<IOrluneClassroomManager> m_wpRepository;
    std::weak_ptr<IOrluneFeatureManager> m_wpFeatures;
    bool m_bStarted = false;
    std::chrono::milliseconds m_stopTakes{0};
    std::vector<orlune::MessageType> m_vecSent;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_stoppedAt{};
    static std::string Narrow(const orlune::q_string& str) { return std::string(str.begin(), str.end()); }
    bool Log(std::string strLine) const {
        m_spJournal->Add(std::move(strLine));
        return true;
    }
    std::shared_ptr<CJournal> m_spJournal;
};

// Passes everything to a real repository; storing can be made to fail.
class CFailingRepository : public IOrluneClassroomManager {
public:
    explicit CFailingRepository(std::shared_ptr<IOrluneClassroomManager> spInner) : m_spInner(std::move(spInner)) {}

    bool InitializeStorage(const orlune::q_string& a, const orlune::q_string& b, orlune::StorageType c) override {
        return m_spInner->InitializeStorage(a, b, c);
    }
    bool RefreshStorage() override { return m_spInner->RefreshStorage(); }
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& sp) const override {
        return m_spInner->CreateClassroom(sp);
    }
    bool CreateUser(std::shared_ptr<IOrluneEntityUser>& sp) const override { return m_spInner->CreateUser(sp); }
    bool AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& sp) override {
        return !m_bFailStore && m_spInner->AddClassroom(sp);
    }
    bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& sp) override {
        return !m_bFailStore && m_spInner->UpdateClassroom(sp);
    }
    bool RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& sp) override {
        return m_spInner->RemoveClassroom(sp);
    }
    bool RemoveClassroom(const std::string& strId) override { return m_spInner->RemoveClassroom(strId); }
    bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& sp) const override {
        return m_spInner->GetConnectedClassroom(sp);
    }
    bool GetClassroom(const std::string& strId, std::shared_ptr<IOrluneEntityClassroom>& sp) const override {
        return m_spInner->GetClassroom(strId, sp);
    }
    bool GetClassrooms(Filter eFilter, std::vector<std::shared_ptr<IOrluneEntityClassroom>>& vec) const override {
        return m_spInner->GetClassrooms(eFilter, vec);
    }

    bool m_bFailStore = false;

private:
    std::shared_ptr<IOrluneClassroomManager> m_spInner;
};

class CFakeDiscoveryManager : public IOrluneDiscoveryManager {
public:
    explicit CFakeDiscoveryManager(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}
    bool StartService(orlune::OrluneDiscoveryServices eType,
                      const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents) override {
        m_spEvents = spEvents;
        m_spJournal->Add("StartService " + std::to_string(eType) + (spEvents ? " sink" : " none"));
        return !bRefuseStart;
    }
    bool StopService(orlune::OrluneDiscoveryServices eType) override {
        m_spJournal->Add("StopService " + std::to_string(eType));
        return true;
    }
    std::string GetAnnouncedHostName() override { return strAnnouncedHostName; }
    std::shared_ptr<IOrluneDiscoveryEvents> m_spEvents;
    // As a computer without a service daemon answers.
    bool bRefuseStart = false;
    // What the service daemon calls this computer ("" as with no daemon).
    std::string strAnnouncedHostName;

private:
    std::shared_ptr<CJournal> m_spJournal;
};

// The demo display as the hub drives it, recorded.
class CFakeDemoDisplay : public orlune::ITeacherDemoDisplay {
public:
    explicit CFakeDemoDisplay(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}
    void startDemo(const std::shared_ptr<IDemoData>&, const QString& strTitle) override {
        m_bShown = true;
        m_spJournal->Add("display start '" + strTitle.toStdString() + "'");
    }
    void stopDemo() override {
        m_bShown = false;
        m_spJournal->Add("display stop");
    }
    bool updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) override;
    void setDemoCursor(std::int16_t x, std::int16_t y) override {
        m_spJournal->Add("display cursor " + std::to_string(x) + "," + std::to_string(y));
    }
    bool isDemoStopped() const override { return !m_bShown; }
    bool m_bShown = false;

private:
    std::shared_ptr<CJournal> m_spJournal;
};

class CFakeLiveViewWindows : public orlune::ITeacherLiveViewWindows {
public:
    explicit CFakeLiveViewWindows(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}
    bool canOpenWindows() const override { return m_bCanOpen; }
    void startLiveView() override { m_spJournal->Add("live view windows start"); }
    void stopLiveView() override { m_spJournal->Add("live view windows stop"); }
    // As with a student selected.
    bool m_bCanOpen = true;

private:
    std::shared_ptr<CJournal> m_spJournal;
};

// The whole scripted core with its real repository (in a folder the test
// made) and real feature manager, and a factory the hub can call.
struct CFakeCore {
    explicit CFakeCore(bool bFails = false);

    orlune::TeacherCoreFactory Factory();
    orlune::TeacherClassroomManager::CDependencies Dependencies(const std::string& strPreferencesPath);

    std::shared_ptr<CJournal> spJournal = std::make_shared<CJournal>();
    std::shared_ptr<CFakeTeacherManager> spManager;
    std::shared_ptr<CFailingRepository> spRepository;
    std::shared_ptr<IOrluneFeatureManager> spFeatures;
    std::shared_ptr<CFakeDiscoveryManager> spDiscovery;
    std::shared_ptr<CFakeDemoDisplay> spDisplay;
    std::shared_ptr<orlune::COrluneNotificationCenter> spCenter = orlune::COrluneNotificationCenter::Create();
    std::shared_ptr<ITeacherClassroomEvents> spEvents;
    std::shared_ptr<ITeacherDataRequest> spData;
    bool bFails = false;
};
