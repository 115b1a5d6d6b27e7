#pragma once

#include <QImage>
#include <QVariantMap>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "ITeacherClassroomEvents.h"
#include "OrluneTeacherLimits.h"
#include "queue/OrluneNotificationCenter.h"

class IOrluneImage;
class COrluneMemoryBuffer;

namespace orlune {

class TeacherClassroomManager;

// The teacher application's classroom event sink: carries every core event
// to the main thread, where it ends in the hub or in a notification.
//
// State, join and leave reach the hub in the order the core reported them.
// Pictures are checked and decoded on the calling thread and posted as
// "NotificationThumbnailReceived" / "NotificationLiveViewReceived" with
// "StudentMCSId" and, when the bytes are a JPEG of sane size, "StudentThumbnail"
// (a QImage); no buffer, no bytes or MCS id 0 post nothing, a header claiming
// more pixels than such a picture can have is dropped undecoded (WARNING).
// At most one picture per student and kind waits for the main thread: a
// newer one takes the waiting one's place (and its turn), so a student
// sending faster than the main thread shows costs one decoded picture, not
// a queue of them.
//
// The demo events never make the core's thread wait for the main thread (the
// main thread may be joining that thread in a stop). They are delivered to
// the hub in the order they came, except that only the newest frame and the
// newest cursor position still waiting are kept. Every demo stop is followed
// by one "NotificationDemoStopped" on a later turn of the main loop.
// After Close (main thread) nothing more is taken.
class CTeacherClassroomEventsImpl : public ITeacherClassroomEvents,
                                    public std::enable_shared_from_this<CTeacherClassroomEventsImpl> {
public:
    static constexpr int kMaxThumbnailSide = static_cast<int>(limits::kThumbnailSide);
    static constexpr int kMaxLiveViewWidth = static_cast<int>(limits::kLiveViewWidth);
    static constexpr int kMaxLiveViewHeight = static_cast<int>(limits::kLiveViewHeight);

    CTeacherClassroomEventsImpl(std::weak_ptr<TeacherClassroomManager> wpHub,
                                std::shared_ptr<COrluneNotificationCenter> spCenter);

    void Close();

    void OnStateChanged(orlune::ClassroomState eState) override;
    void OnStudentJoin(std::shared_ptr<IOrluneEntityUser> spUser) override;
    void OnStudentLeave(std::shared_ptr<IOrluneEntityUser> spUser) override;
    void OnDataReceived(std::shared_ptr<IDataContainer> spData) override;
    void OnDemoStart(std::shared_ptr<IDemoData> spData) override;
    void OnDemoStop() override;
    void OnDemoChanged(std::shared_ptr<IDemoData> spData) override;
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pFrame) override;
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override;
    void OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData> spThumbnail) override;
    void OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame> spFrame) override;

    // The picture dictionary of received bytes; nothing when no notification
    // is due. Any thread.
    static std::optional<QVariantMap> PictureInfo(const std::shared_ptr<COrluneMemoryBuffer>& spBuffer,
                                                  std::uint16_t nMCSId, int nMaxWidth, int nMaxHeight);

private:
    struct CDemoEvent {
        enum Kind { eStart, eStop, eFrame, eCursor };
        Kind eKind = eStart;
        std::shared_ptr<IDemoData> spData;
        std::shared_ptr<IOrluneImage> spFrame;
        std::int16_t x = 0;
        std::int16_t y = 0;
    };

    bool IsClosed() const;
    void PostToHub(std::function<void(TeacherClassroomManager&)> call);
    void PostPicture(const QString& strName, std::uint16_t nMCSId, std::optional<QVariantMap> mapInfo);
    // Main thread: posts the picture waiting under that key, if any.
    void DeliverPicture(const QString& strName, std::uint16_t nMCSId);
    void EnqueueDemo(CDemoEvent event);
    void DrainDemo();
    // False when the main queue refused the turn.
    bool PostDrain();
    void Deliver(const CDemoEvent& event);

    std::weak_ptr<TeacherClassroomManager> m_wpHub;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    mutable std::mutex m_mutex;
    bool m_bClosed = false;
    std::deque<CDemoEvent> m_queueDemo;
    // The pictures waiting for the main thread, by notification name and
    // student; under m_mutex.
    std::map<std::pair<QString, std::uint16_t>, QVariantMap> m_mapPictures;
    bool m_bDrainPosted = false;
};

}  // namespace orlune
