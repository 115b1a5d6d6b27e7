#pragma once

#include <QString>

#include <cstdint>

namespace orlune {

// What the windows, the script commands and the keypad do to the running
// classroom through the hub. Main thread only.
class TeacherClassroomActionsDelegate {
public:
    virtual ~TeacherClassroomActionsDelegate() = default;

    // False when the core refused the start (a class is running, or the
    // classroom cannot be started).
    virtual bool startClassroom(const QString& strClassroomId) = 0;
    virtual void stopClassroom() = 0;
    // nDisplayOption: 0 full screen, 1 window; the index names the display to show.
    virtual void setDemoActive(bool bActive, int nDisplayOption, std::int64_t nCaptureSourceIndex) = 0;
    virtual void setLiveViewActive(bool bActive) = 0;
    virtual void setShowcaseActive(bool bActive) = 0;
    // Does nothing: this teacher issues no remote control.
    virtual void setRemoteControlActive(bool bActive) = 0;
    virtual void setBlankScreenActive(bool bActive) = 0;
    // Stops every feature.
    virtual void stop() = 0;
    virtual void setBlockWebActive(bool bActive) = 0;
    virtual void setStudentIsSelected(bool bSelected, const QString& strStudentId, const QString& strClassroomId) = 0;
    virtual void computerShutdown() = 0;
    virtual void computerRestart() = 0;
    virtual void computerLogOff() = 0;
    virtual void wakeOnLAN() = 0;
    virtual void setThumbnailSize(int nWidth, int nHeight) = 0;
    virtual int getThumbnailZoomLevel() = 0;
    virtual void setThumbnailZoomLevel(int nLevel) = 0;
    virtual void startNetworkDiscovery() = 0;
    virtual void stopNetworkDiscovery() = 0;
    // Null without a data provider.
    virtual QString getTeacherMachineName() = 0;
    virtual bool IsDemoActive() = 0;
    virtual bool IsFullScreenDemoActive() = 0;
    virtual bool IsWindowedDemoActive() = 0;
    virtual bool IsShowcaseActive() = 0;
    virtual bool IsLiveViewActive() = 0;
    virtual bool IsAttentionActive() = 0;
    virtual bool IsLockWebActive() = 0;
    virtual void recordHitEvent(const QString& strCategory, const QString& strAction, const QString& strLabel,
                                int nValue) = 0;
};

}  // namespace orlune
