#include "hub/TeacherClassroomEventsImpl.h"

#include <turbojpeg.h>

#include <algorithm>

#include "IOrluneImage.h"
#include "IScreenLiveViewFrame.h"
#include "IScreenThumbnailResponseData.h"
#include "OrluneGuard.h"
#include "OrluneJpegHandle.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneMemoryBuffer.h"
#include "hub/TeacherClassroomManager.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace tn = teacher_notifications;

namespace {

enum class eDecode { eImage, eNotAPicture, eTooLarge };

eDecode DecodeJpeg(const std::uint8_t* pData, std::uint32_t nSize, int nMaxWidth, int nMaxHeight, QImage& image) {
    const JpegHandle jpeg = MakeJpegDecompressor();
    if (!jpeg) {
        return eDecode::eNotAPicture;
    }
    int nWidth = 0;
    int nHeight = 0;
    int nSubsampling = 0;
    int nColourspace = 0;
    if (tjDecompressHeader3(jpeg.get(), pData, nSize, &nWidth, &nHeight, &nSubsampling, &nColourspace) != 0 ||
        nWidth <= 0 || nHeight <= 0) {
        return eDecode::eNotAPicture;
    }
    if (nWidth > nMaxWidth || nHeight > nMaxHeight) {
        return eDecode::eTooLarge;
    }
    QImage decoded(nWidth, nHeight, QImage::Format_RGB32);
    if (decoded.isNull() ||
        tjDecompress2(jpeg.get(), pData, nSize, decoded.bits(), nWidth, static_cast<int>(decoded.bytesPerLine()),
                      nHeight, TJPF_BGRX, TJFLAG_ACCURATEDCT) != 0) {
        return eDecode::eNotAPicture;
    }
    image = std::move(decoded);
    return eDecode::eImage;
}

}  // namespace

CTeacherClassroomEventsImpl::CTeacherClassroomEventsImpl(std::weak_ptr<TeacherClassroomManager> wpHub,
                                                         std::shared_ptr<COrluneNotificationCenter> spCenter)
    : m_wpHub(std::move(wpHub)), m_spCenter(std::move(spCenter)) {}

void CTeacherClassroomEventsImpl::Close() {
    std::deque<CDemoEvent> queueDropped;
    std::map<std::pair<QString, std::uint16_t>, QVariantMap> mapDropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    queueDropped.swap(m_queueDemo);
    mapDropped.swap(m_mapPictures);
}

bool CTeacherClassroomEventsImpl::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bClosed;
}

void CTeacherClassroomEventsImpl::PostToHub(std::function<void(TeacherClassroomManager&)> call) {
    if (IsClosed()) {
        return;
    }
    std::weak_ptr<CTeacherClassroomEventsImpl> wpSelf = weak_from_this();
    COrluneMainQueue::Post([wpSelf, call = std::move(call)] {
        auto spSelf = wpSelf.lock();
        if (!spSelf || spSelf->IsClosed()) {
            return;
        }
        if (auto spHub = spSelf->m_wpHub.lock()) {
            call(*spHub);
        }
    });
}

void CTeacherClassroomEventsImpl::OnStateChanged(orlune::ClassroomState eState) {
    ORLUNE_GUARDED_VOID([&] { PostToHub([eState](TeacherClassroomManager& hub) { hub.onStatusChanged(eState); }); });
}

void CTeacherClassroomEventsImpl::OnStudentJoin(std::shared_ptr<IOrluneEntityUser> spUser) {
    ORLUNE_GUARDED_VOID(
        [&] { PostToHub([spUser = std::move(spUser)](TeacherClassroomManager& hub) { hub.onStudentJoin(spUser); }); });
}

void CTeacherClassroomEventsImpl::OnStudentLeave(std::shared_ptr<IOrluneEntityUser> spUser) {
    ORLUNE_GUARDED_VOID(
        [&] { PostToHub([spUser = std::move(spUser)](TeacherClassroomManager& hub) { hub.onStudentLeave(spUser); }); });
}

void CTeacherClassroomEventsImpl::OnDataReceived(std::shared_ptr<IDataContainer> /*spData*/) {}

void CTeacherClassroomEventsImpl::OnDemoChanged(std::shared_ptr<IDemoData> /*spData*/) {}

void CTeacherClassroomEventsImpl::OnDemoStart(std::shared_ptr<IDemoData> spData) {
    ORLUNE_GUARDED_VOID([&] {
        CDemoEvent event;
        event.eKind = CDemoEvent::eStart;
        event.spData = std::move(spData);
        EnqueueDemo(std::move(event));
    });
}

void CTeacherClassroomEventsImpl::OnDemoStop() {
    ORLUNE_GUARDED_VOID([&] {
        CDemoEvent event;
        event.eKind = CDemoEvent::eStop;
        EnqueueDemo(std::move(event));
    });
}

void CTeacherClassroomEventsImpl::OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pFrame) {
    ORLUNE_GUARDED_VOID([&] {
        if (!pFrame) {
            return;
        }
        CDemoEvent event;
        event.eKind = CDemoEvent::eFrame;
        event.spFrame = std::shared_ptr<IOrluneImage>(std::move(pFrame));
        EnqueueDemo(std::move(event));
    });
}

void CTeacherClassroomEventsImpl::OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) {
    ORLUNE_GUARDED_VOID([&] {
        CDemoEvent event;
        event.eKind = CDemoEvent::eCursor;
        event.x = x;
        event.y = y;
        EnqueueDemo(std::move(event));
    });
}

void CTeacherClassroomEventsImpl::EnqueueDemo(CDemoEvent event) {
    bool bPostDrain = false;
    // A replaced frame is released outside the lock.
    std::deque<CDemoEvent> queueReplaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed) {
            return;
        }
        if (event.eKind == CDemoEvent::eFrame || event.eKind == CDemoEvent::eCursor) {
            const auto itOld = std::find_if(m_queueDemo.begin(), m_queueDemo.end(),
                                            [&](const CDemoEvent& old) { return old.eKind == event.eKind; });
            if (itOld != m_queueDemo.end()) {
                queueReplaced.push_back(std::move(*itOld));
                m_queueDemo.erase(itOld);
            }
        }
        m_queueDemo.push_back(std::move(event));
        if (!m_bDrainPosted) {
            m_bDrainPosted = true;
            bPostDrain = true;
        }
    }
    if (!bPostDrain) {
        return;
    }
    if (!PostDrain()) {
        std::deque<CDemoEvent> queueDropped;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDrainPosted = false;
        queueDropped.swap(m_queueDemo);
    }
}

void CTeacherClassroomEventsImpl::DrainDemo() {
    // Only what is waiting now: events that come meanwhile get a later turn,
    // so a busy sender cannot hold the main loop.
    std::size_t nPending = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nPending = m_queueDemo.size();
    }
    for (std::size_t n = 0; n < nPending; ++n) {
        CDemoEvent event;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bClosed || m_queueDemo.empty()) {
                m_bDrainPosted = false;
                return;
            }
            event = std::move(m_queueDemo.front());
            m_queueDemo.pop_front();
        }
        ORLUNE_GUARDED_VOID([&] { Deliver(event); });
    }
    bool bMore = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bMore = !m_bClosed && !m_queueDemo.empty();
        m_bDrainPosted = bMore;
    }
    if (bMore) {
        PostDrain();
    }
}

bool CTeacherClassroomEventsImpl::PostDrain() {
    std::weak_ptr<CTeacherClassroomEventsImpl> wpSelf = weak_from_this();
    return COrluneMainQueue::Post([wpSelf] {
        if (auto spSelf = wpSelf.lock()) {
            spSelf->DrainDemo();
        }
    });
}

void CTeacherClassroomEventsImpl::Deliver(const CDemoEvent& event) {
    auto spHub = m_wpHub.lock();
    if (!spHub) {
        return;
    }
    switch (event.eKind) {
        case CDemoEvent::eStart:
            spHub->demoStarted(event.spData);
            break;
        case CDemoEvent::eStop: {
            spHub->demoStopped();
            m_spCenter->postOnMainQueue(tn::kDemoStopped, nullptr);
            break;
        }
        case CDemoEvent::eFrame:
            spHub->updateDemoFrame(event.spFrame);
            break;
        case CDemoEvent::eCursor:
            spHub->setDemoCursorAtX(event.x, event.y);
            break;
    }
}

std::optional<QVariantMap> CTeacherClassroomEventsImpl::PictureInfo(
    const std::shared_ptr<COrluneMemoryBuffer>& spBuffer, std::uint16_t nMCSId, int nMaxWidth, int nMaxHeight) {
    if (!spBuffer || nMCSId == 0 || spBuffer->GetData() == nullptr || spBuffer->GetLength() == 0) {
        return std::nullopt;
    }
    QVariantMap mapInfo{{tn::kStudentMCSId, QVariant::fromValue<uint>(nMCSId)}};
    QImage image;
    switch (DecodeJpeg(spBuffer->GetData(), spBuffer->GetLength(), nMaxWidth, nMaxHeight, image)) {
        case eDecode::eImage:
            mapInfo.insert(tn::kStudentThumbnail, image);
            break;
        case eDecode::eNotAPicture:
            break;
        case eDecode::eTooLarge:
            LogWarning("CTeacherClassroomEventsImpl - picture of student " + std::to_string(nMCSId) +
                       " claims more than " + std::to_string(nMaxWidth) + "x" + std::to_string(nMaxHeight) +
                       " pixels; dropped");
            return std::nullopt;
    }
    return mapInfo;
}

void CTeacherClassroomEventsImpl::PostPicture(const QString& strName, std::uint16_t nMCSId,
                                              std::optional<QVariantMap> mapInfo) {
    if (!mapInfo) {
        return;
    }
    // A replaced picture is released outside the lock.
    QVariantMap mapReplaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed) {
            return;
        }
        const auto [itWaiting, bInserted] = m_mapPictures.try_emplace({strName, nMCSId});
        mapReplaced.swap(itWaiting->second);
        itWaiting->second = std::move(*mapInfo);
        if (!bInserted) {
            // The waiting picture's turn shows this one.
            return;
        }
    }
    std::weak_ptr<CTeacherClassroomEventsImpl> wpSelf = weak_from_this();
    if (!COrluneMainQueue::Post([wpSelf, strName, nMCSId] {
            if (auto spSelf = wpSelf.lock()) {
                spSelf->DeliverPicture(strName, nMCSId);
            }
        })) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapPictures.erase({strName, nMCSId});
    }
}

void CTeacherClassroomEventsImpl::DeliverPicture(const QString& strName, std::uint16_t nMCSId) {
    QVariantMap mapInfo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto itWaiting = m_mapPictures.find({strName, nMCSId});
        if (m_bClosed || itWaiting == m_mapPictures.end()) {
            return;
        }
        mapInfo = std::move(itWaiting->second);
        m_mapPictures.erase(itWaiting);
    }
    m_spCenter->post(strName, nullptr, mapInfo);
}

void CTeacherClassroomEventsImpl::OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData> spThumbnail) {
    ORLUNE_GUARDED_VOID([&] {
        if (!spThumbnail) {
            return;
        }
        PostPicture(
            tn::kThumbnailReceived, spThumbnail->GetMCSId(),
            PictureInfo(spThumbnail->GetImageBuffer(), spThumbnail->GetMCSId(), kMaxThumbnailSide, kMaxThumbnailSide));
    });
}

void CTeacherClassroomEventsImpl::OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame> spFrame) {
    ORLUNE_GUARDED_VOID([&] {
        if (!spFrame) {
            return;
        }
        PostPicture(tn::kLiveViewReceived, spFrame->GetMCSId(),
                    PictureInfo(spFrame->GetImageBuffer(), spFrame->GetMCSId(), kMaxLiveViewWidth, kMaxLiveViewHeight));
    });
}

}  // namespace orlune
