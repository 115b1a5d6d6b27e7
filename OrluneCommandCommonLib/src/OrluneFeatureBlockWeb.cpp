#include "OrluneFeatureBlockWeb.h"

#include "OrluneGuard.h"
#include "OrluneMessageFactory.h"

COrluneFeatureBlockWeb::COrluneFeatureBlockWeb(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                               const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom) {}

orlune::FeatureType COrluneFeatureBlockWeb::GetType() const {
    return orlune::eFeatureBlockWeb;
}

bool COrluneFeatureBlockWeb::Run() {
    return RunContinuing("COrluneFeatureBlockWeb", weak_from_this());
}

bool COrluneFeatureBlockWeb::Stop() {
    return StopContinuing("COrluneFeatureBlockWeb", weak_from_this());
}

bool COrluneFeatureBlockWeb::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        spMessage = COrluneMessageFactory::CreateMessage(orlune::eWebFilterStart);
        return static_cast<bool>(spMessage);
    });
}

bool COrluneFeatureBlockWeb::OnAddedUsers(const UserList& vecUsers) {
    return LateStart(weak_from_this(), vecUsers);
}
