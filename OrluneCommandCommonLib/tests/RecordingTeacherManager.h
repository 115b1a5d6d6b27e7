#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneFeatureManager.h"
#include "ITeacherManager.h"
#include "OrluneMessageBase.h"

// One command a feature handed to the teacher manager.
struct CCommandRecord {
    enum Kind { eStart, eStop };
    Kind eKind = eStart;
    orlune::FeatureType eType = orlune::eFeatureNone;
    std::shared_ptr<IOrluneFeature> spFeature;
    // The feature's command message (starts only); empty when the feature
    // gave none, in which case the command was refused.
    std::shared_ptr<COrluneMessageBase> spMessage;
    // Ids of the students the command is addressed to, in the given order.
    std::vector<std::string> vecUserIds;
};

// A teacher manager that records the commands instead of sending them. Like
// the teacher core it runs each command under its one (non-recursive) lock
// and calls the feature back on the calling thread: GetType and the command
// message when starting, GetType and GetUsers when stopping. A start is
// refused without a message, a stop without students; otherwise the result
// is the one the test set.
class CRecordingTeacherManager : public ITeacherManager {
public:
    bool Start() override { return false; }
    bool Stop(bool /*bSilently*/) override { return false; }
    bool IsClassroomStarted() const override { return true; }
    bool IsClassroomStopped() const override { return false; }
    bool StartClassroom(std::string /*strClassroomId*/) override { return false; }
    bool StopClassroom() override { return false; }
    bool GetStartedClassroomId(std::string& /*strClassroomId*/) const override { return false; }
    bool Dismiss(std::string /*strClassroomId*/, std::string /*strUserId*/,
                 orlune::DismissReason /*eReason*/) override {
        return false;
    }
    bool SendData(std::vector<std::shared_ptr<IOrluneEntityUser>> /*vecUsers*/, orlune::q_uint16 /*nDataType*/,
                  const void* /*pData*/, orlune::q_uint32 /*nSize*/) override {
        return false;
    }
    void SetThumbnailSize(int /*nWidth*/, int /*nHeight*/) override {}
    std::shared_ptr<IOrluneHelpers> GetOrluneHelpers() const override { return {}; }

    bool StartCommand(std::shared_ptr<IOrluneFeature> spFeature,
                      std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers) override;
    bool StopCommand(std::shared_ptr<IOrluneFeature> spFeature) override;

    // What the teacher core does when it dismisses a student: removes it from
    // the features while holding its own lock.
    bool DismissFromFeatures(IOrluneFeatureManager& featureManager, const std::string& strId);

    void SetStartResult(bool bResult);
    void SetStopResult(bool bResult);

    std::vector<CCommandRecord> Records();
    std::size_t Count();
    // Waits (at most the timeout) until at least nCount commands arrived.
    bool WaitForCount(std::size_t nCount, std::chrono::seconds timeout = std::chrono::seconds(30));

private:
    void Record(CCommandRecord record);

    std::mutex m_mutex;  // the manager's own lock
    std::mutex m_mutexRecords;
    std::condition_variable m_condition;
    std::vector<CCommandRecord> m_vecRecords;
    bool m_bStartResult = true;
    bool m_bStopResult = true;
};
