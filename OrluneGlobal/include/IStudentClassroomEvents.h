#pragma once

#include <cstdint>
#include <memory>

#include "OrluneConnectionState.h"
#include "OrluneControlCommand.h"
#include "OrluneDismissReason.h"

class IBlankScreenData;
class IDataContainer;
class IDemoData;
class IOrluneEntityClassroom;
class IOrluneImage;
class IRemoteControlKbdData;
class IRemoteControlMiceData;

// The student application's sink for the student core's events. The core
// calls it on its own queue threads, never on the application's main thread,
// and waits for nothing beyond each call's return. No call reports failure.
class IStudentClassroomEvents {
public:
    virtual ~IStudentClassroomEvents() = default;

    virtual void OnStateChanged(orlune::ConnectionState eState) = 0;
    virtual void OnClassroomAvailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) = 0;
    virtual void OnClassroomUnavailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) = 0;
    virtual void OnStudentDismissed(orlune::DismissReason eReason) = 0;
    virtual void OnAttentionStart(std::shared_ptr<IBlankScreenData> spData) = 0;
    virtual void OnAttentionStop() = 0;
    virtual void OnLockWebStart() = 0;
    virtual void OnLockWebStop() = 0;
    virtual void OnDemoStart(std::shared_ptr<IDemoData> spData) = 0;
    virtual void OnDemoStop() = 0;
    virtual void OnDemoChanged(std::shared_ptr<IDemoData> spData) = 0;
    // The frame passes into the sink's sole ownership.
    virtual void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pImage) = 0;
    virtual void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) = 0;
    virtual void OnKeyEvent(std::shared_ptr<IRemoteControlKbdData> spData) = 0;
    virtual void OnMouseEvent(std::shared_ptr<IRemoteControlMiceData> spData) = 0;
    virtual void OnRemoteControlStart() = 0;
    virtual void OnRemoteControlStop() = 0;
    virtual void OnShowcaseStart() = 0;
    virtual void OnShowcaseStop() = 0;
    virtual void OnLiveViewStart() = 0;
    virtual void OnLiveViewStop() = 0;
    virtual void OnDataReceived(std::shared_ptr<IDataContainer> spData) = 0;
    virtual void OnControl(orlune::ControlCommand eCommand) = 0;
};
