#include "RecordingTeacherManager.h"

#include <utility>

#include "OrluneFeatureBase.h"

namespace {

std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) {
    std::vector<std::string> vecIds;
    for (const auto& spUser : vecUsers) {
        vecIds.push_back(spUser ? spUser->GetId() : std::string("<null>"));
    }
    return vecIds;
}

}  // namespace

bool CRecordingTeacherManager::StartCommand(std::shared_ptr<IOrluneFeature> spFeature,
                                            std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CCommandRecord record;
    record.eKind = CCommandRecord::eStart;
    record.eType = spFeature->GetType();
    record.spFeature = spFeature;
    record.vecUserIds = IdsOf(vecUsers);
    auto spBase = std::dynamic_pointer_cast<COrluneFeatureBase>(spFeature);
    const bool bMessage = spBase && spBase->GetCommandMessage(record.spMessage) && record.spMessage;
    if (!bMessage) {
        record.spMessage.reset();
    }
    Record(std::move(record));
    std::lock_guard<std::mutex> recordsLock(m_mutexRecords);
    return bMessage && m_bStartResult;
}

bool CRecordingTeacherManager::StopCommand(std::shared_ptr<IOrluneFeature> spFeature) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CCommandRecord record;
    record.eKind = CCommandRecord::eStop;
    record.eType = spFeature->GetType();
    record.spFeature = spFeature;
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    const bool bUsers = spFeature->GetUsers(vecUsers);
    record.vecUserIds = IdsOf(vecUsers);
    Record(std::move(record));
    std::lock_guard<std::mutex> recordsLock(m_mutexRecords);
    return bUsers && m_bStopResult;
}

bool CRecordingTeacherManager::DismissFromFeatures(IOrluneFeatureManager& featureManager, const std::string& strId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return featureManager.RemoveUser(strId);
}

void CRecordingTeacherManager::SetStartResult(bool bResult) {
    std::lock_guard<std::mutex> lock(m_mutexRecords);
    m_bStartResult = bResult;
}

void CRecordingTeacherManager::SetStopResult(bool bResult) {
    std::lock_guard<std::mutex> lock(m_mutexRecords);
    m_bStopResult = bResult;
}

std::vector<CCommandRecord> CRecordingTeacherManager::Records() {
    std::lock_guard<std::mutex> lock(m_mutexRecords);
    return m_vecRecords;
}

std::size_t CRecordingTeacherManager::Count() {
    std::lock_guard<std::mutex> lock(m_mutexRecords);
    return m_vecRecords.size();
}

bool CRecordingTeacherManager::WaitForCount(std::size_t nCount, std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutexRecords);
    return m_condition.wait_for(lock, timeout, [&] { return m_vecRecords.size() >= nCount; });
}

void CRecordingTeacherManager::Record(CCommandRecord record) {
    std::lock_guard<std::mutex> lock(m_mutexRecords);
    m_vecRecords.push_back(std::move(record));
    m_condition.notify_all();
}
