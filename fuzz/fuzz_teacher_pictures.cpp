// Received picture bytes as the teacher's event bridge turns them into the
// thumbnail and live-view notifications: whatever a student sends, the check
// and decode stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "OrluneMemoryBuffer.h"
#include "hub/TeacherClassroomEventsImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    auto spBuffer = std::make_shared<COrluneMemoryBuffer>();
    if (nSize > 0) {
        spBuffer->WriteBytes(pData, static_cast<std::uint32_t>(nSize));
    }
    using orlune::CTeacherClassroomEventsImpl;
    CTeacherClassroomEventsImpl::PictureInfo(spBuffer, 7, CTeacherClassroomEventsImpl::kMaxThumbnailSide,
                                             CTeacherClassroomEventsImpl::kMaxThumbnailSide);
    return 0;
}
