#include "OrluneFeatureLiveView.h"

#include "OrluneCommandCommonLimits.h"
#include "OrluneGuard.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageLiveViewStart.h"

namespace {

// JPEG quality of the live-view frames.
constexpr std::uint32_t kLiveViewCompression = 80;

}  // namespace

COrluneFeatureLiveView::COrluneFeatureLiveView(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                               const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom) {}

orlune::FeatureType COrluneFeatureLiveView::GetType() const {
    return orlune::eFeatureLiveView;
}

bool COrluneFeatureLiveView::Run() {
    return RunContinuing("COrluneFeatureLiveView", weak_from_this());
}

bool COrluneFeatureLiveView::Stop() {
    return StopContinuing("COrluneFeatureLiveView", weak_from_this());
}

bool COrluneFeatureLiveView::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        auto spStart = std::dynamic_pointer_cast<COrluneMessageLiveViewStart>(
            COrluneMessageFactory::CreateMessage(orlune::eLiveViewStart));
        if (!spStart) {
            return false;
        }
        spStart->m_nCompression = kLiveViewCompression;
        spStart->m_nMaxFPS = orlune::limits::kLiveViewFramesPerSecond;
        spMessage = spStart;
        return true;
    });
}

bool COrluneFeatureLiveView::OnAddedUsers(const UserList& /*vecUsers*/) {
    return true;
}
