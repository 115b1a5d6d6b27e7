#pragma once

#include <cstdint>
#include <memory>

#include "OrluneConnectionState.h"

class IDataContainer;
class IDemoData;
class IOrluneEntityUser;
class IOrluneImage;
class IScreenLiveViewFrame;
class IScreenThumbnailResponseData;

// The teacher application's sink for everything that happens in the running
// classroom. The core calls it on its own threads (Starting and Stopping also
// on the thread that asked for the change) and holds it only weakly.
// No operation may block the calling thread for long: the core's classroom
// queue waits meanwhile, and the application may be joining that thread.
class ITeacherClassroomEvents {
public:
    virtual ~ITeacherClassroomEvents() = default;

    virtual void OnStateChanged(orlune::ClassroomState eState) = 0;
    virtual void OnStudentJoin(std::shared_ptr<IOrluneEntityUser> spUser) = 0;
    virtual void OnStudentLeave(std::shared_ptr<IOrluneEntityUser> spUser) = 0;
    virtual void OnDataReceived(std::shared_ptr<IDataContainer> spData) = 0;
    virtual void OnDemoStart(std::shared_ptr<IDemoData> spData) = 0;
    virtual void OnDemoStop() = 0;
    virtual void OnDemoChanged(std::shared_ptr<IDemoData> spData) = 0;
    // The sink takes the frame over.
    virtual void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pFrame) = 0;
    virtual void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) = 0;
    virtual void OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData> spThumbnail) = 0;
    virtual void OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame> spFrame) = 0;
};
