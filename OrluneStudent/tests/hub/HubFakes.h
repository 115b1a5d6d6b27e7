#pragma once

// Test helpers for the student hub: one journal that the fake core, the
// recording feature controls and the notification observers all write to,
// so a test sees the order of everything the hub caused.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IBaseAnalytics.h"
#include "hub/IStudentFeatureControls.h"
#include "IStudentManager.h"
#include "conversions/OrluneQtStringConversions.h"

class CJournal {
public:
    void Add(std::string strEntry) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecEntries.push_back(std::move(strEntry));
    }
    std::vector<std::string> Peek() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_vecEntries;
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_vecEntries, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_vecEntries;
};

// The student core as the hub sees it. Start answers as told; Stop runs the
// test's stop action (which may join a thread of the test's own).
class CScriptedStudentManager : public IStudentManager, public IBaseAnalytics {
public:
    explicit CScriptedStudentManager(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}

    bool Start() override {
        m_spJournal->Add("core.Start");
        return m_bStartResult;
    }
    bool Stop() override {
        m_spJournal->Add("core.Stop");
        if (m_stopAction) {
            m_stopAction();
        }
        return true;
    }
    bool JoinClassroom(const std::string& strId) override {
        m_spJournal->Add("core.Join " + strId);
        return true;
    }
    bool LeaveClassroom() override {
        m_spJournal->Add("core.Leave");
        return true;
    }
    bool RequestConnection(const std::string&) const override { return false; }
    bool SendData(std::uint16_t, const std::uint8_t*, std::uint32_t) override { return false; }
    bool RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                        const orlune::q_string& strLabel, std::uint32_t nValue) const override {
        m_spJournal->Add("core.Hit " + orlune_utils::stringFromNSString(QString::fromStdU16String(strCategory)) + "/" +
                         orlune_utils::stringFromNSString(QString::fromStdU16String(strAction)) + "/" +
                         orlune_utils::stringFromNSString(QString::fromStdU16String(strLabel)) + "/" +
                         std::to_string(nValue));
        return true;
    }

    bool m_bStartResult = true;
    std::function<void()> m_stopAction;

private:
    std::shared_ptr<CJournal> m_spJournal;
};

// Records every call; the input lock's state is the last start or stop.
class CRecordingControls : public orlune::IStudentFeatureControls {
public:
    explicit CRecordingControls(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}

    void startAttention(const orlune::CAttentionSetup& setup) override {
        m_lastAttention = setup;
        m_spJournal->Add("attention.start");
    }
    void stopAttention() override { m_spJournal->Add("attention.stop"); }
    void startBlockBrowser() override { m_spJournal->Add("web.start"); }
    void stopBlockBrowser() override { m_spJournal->Add("web.stop"); }
    void startBlockInput() override {
        m_bInputLocked = true;
        m_spJournal->Add("input.start");
    }
    void stopBlockInput() override {
        m_bInputLocked = false;
        m_spJournal->Add("input.stop");
    }
    void remoteKey(std::uint32_t nScanCode, bool bPressed, bool bCtrl, bool bShift, bool bAlt) override {
        m_spJournal->Add("remote.key " + std::to_string(nScanCode) + (bPressed ? " down" : " up") +
                         (bCtrl ? " ctrl" : "") + (bShift ? " shift" : "") + (bAlt ? " alt" : ""));
    }
    void remoteMouse(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) override {
        m_nMouseCalls.fetch_add(1);
        if (m_bJournalMouse) {
            m_spJournal->Add("remote.mouse " + std::to_string(x) + "," + std::to_string(y) + (bLeft ? " left" : "") +
                             (bRight ? " right" : "") + (bMiddle ? " middle" : "") + (bDoubleClick ? " double" : ""));
        }
    }
    void startCaptureEngine() override { m_spJournal->Add("capture.start"); }
    void stopCaptureEngine() override { m_spJournal->Add("capture.stop"); }
    void startLiveView() override { m_spJournal->Add("liveview.start"); }
    void stopLiveView() override { m_spJournal->Add("liveview.stop"); }
    void startDemo(const std::shared_ptr<IDemoData>&) override { m_spJournal->Add("demo.start"); }
    void changeDemoData(const std::shared_ptr<IDemoData>&) override { m_spJournal->Add("demo.change"); }
    void stopDemo() override { m_spJournal->Add("demo.stop"); }
    bool updateDemoFrame(const std::shared_ptr<IOrluneImage>&) override {
        m_spJournal->Add("demo.frame");
        return true;
    }
    void setDemoCursor(std::int16_t x, std::int16_t y) override {
        m_spJournal->Add("demo.cursor " + std::to_string(x) + "," + std::to_string(y));
    }

    bool m_bInputLocked = false;
    orlune::CAttentionSetup m_lastAttention;
    std::atomic<int> m_nMouseCalls{0};
    bool m_bJournalMouse = true;

private:
    std::shared_ptr<CJournal> m_spJournal;
};
