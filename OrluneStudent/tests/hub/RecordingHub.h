#pragma once

// Test helper: a student hub that records each call it gets, in order, with
// whether it ran on the main thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IBlankScreenData.h"
#include "hub/IStudentClassroomHub.h"
#include "OrluneDemoData.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneTestRecorder.h"

struct CHubCall {
    std::string strName;
    bool bOnMainThread = false;
};

class CRecordingHub : public orlune::IStudentClassroomHub {
public:
    std::vector<CHubCall> Calls() const { return m_recorder.Get(m_vecCalls); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& call : Calls()) {
            names.push_back(call.strName);
        }
        return names;
    }
    std::size_t Count() const {
        return m_recorder.Locked([&] { return m_vecCalls.size(); });
    }
    bool WaitForCount(std::size_t nCount) {
        return m_recorder.WaitFor([&] { return m_vecCalls.size() >= nCount; }, std::chrono::seconds(10));
    }

    void connectionStateChanged(orlune::ConnectionState eState) override {
        Add("connectionStateChanged:" + std::to_string(eState));
    }
    void connectionStateOvertaken(orlune::ConnectionState eState) override {
        Add("connectionStateOvertaken:" + std::to_string(eState));
    }
    void addClassroom(const std::shared_ptr<IOrluneEntityClassroom>&) override { Add("addClassroom"); }
    void removeClassroom(const std::shared_ptr<IOrluneEntityClassroom>&) override { Add("removeClassroom"); }
    void studentDismissedForReason(orlune::DismissReason eReason) override {
        Add("studentDismissedForReason:" + std::to_string(eReason));
    }
    void blankScreenStarted(const std::shared_ptr<IBlankScreenData>&) override { Add("blankScreenStarted"); }
    void blankScreenStoped() override { Add("blankScreenStoped"); }
    void startBlockBrowser() override { Add("startBlockBrowser"); }
    void stopBlockBrowser() override { Add("stopBlockBrowser"); }
    void demoStarted(const std::shared_ptr<IDemoData>& spData) override {
        Add("demoStarted:" + std::to_string(spData->GetDisplayOption()));
    }
    void demoChanged(const std::shared_ptr<IDemoData>& spData) override {
        Add("demoChanged:" + std::to_string(spData->GetDisplayOption()));
    }
    void demoStopped() override { Add("demoStopped"); }
    bool updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) override {
        Add(spImage ? "updateDemoFrame" : "updateDemoFrame:null");
        return true;
    }
    void setDemoCursor(std::int16_t x, std::int16_t y) override {
        Add("setDemoCursor:" + std::to_string(x) + "," + std::to_string(y));
    }
    void keyEvent(const std::shared_ptr<IRemoteControlKbdData>&) override { Add("keyEvent"); }
    void mouseEvent(const std::shared_ptr<IRemoteControlMiceData>&) override { Add("mouseEvent"); }
    void startSendScreenRemoteControl() override { Add("startSendScreenRemoteControl"); }
    void stopSendScreenRemoteControl() override { Add("stopSendScreenRemoteControl"); }
    void startSendScreenShowcase() override { Add("startSendScreenShowcase"); }
    void stopSendScreenShowcase() override { Add("stopSendScreenShowcase"); }
    void startLiveView() override { Add("startLiveView"); }
    void stopLiveView() override { Add("stopLiveView"); }

private:
    void Add(std::string strName) {
        const bool bMain = orlune::COrluneMainQueue::IsMainThread();
        m_recorder.Record([&] { m_vecCalls.push_back({std::move(strName), bMain}); });
    }

    mutable COrluneTestRecorder m_recorder;
    std::vector<CHubCall> m_vecCalls;
};

class CFakeDemoData : public IDemoData {
public:
    explicit CFakeDemoData(eDisplayOption eOption) : m_eOption(eOption) {}
    eDisplayOption GetDisplayOption() const override { return m_eOption; }

private:
    eDisplayOption m_eOption;
};
