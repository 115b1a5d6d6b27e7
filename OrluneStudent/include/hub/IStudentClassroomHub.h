#pragma once

#include <cstdint>
#include <memory>

#include "OrluneConnectionState.h"
#include "OrluneDismissReason.h"

class IBlankScreenData;
class IDemoData;
class IOrluneEntityClassroom;
class IOrluneImage;
class IRemoteControlKbdData;
class IRemoteControlMiceData;

namespace orlune {

// What the event bridge hands to the student application's hub. Every
// operation runs on the main thread, except mouseEvent, which runs on the
// student core's thread that raised it.
class IStudentClassroomHub {
public:
    virtual ~IStudentClassroomHub() = default;

    virtual void connectionStateChanged(orlune::ConnectionState eState) = 0;
    // A state the core has left again (a later state or a dismissal was
    // raised before this reached the main thread): the classroom it names
    // may be gone already.
    virtual void connectionStateOvertaken(orlune::ConnectionState eState) = 0;
    virtual void addClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) = 0;
    virtual void removeClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) = 0;
    virtual void studentDismissedForReason(orlune::DismissReason eReason) = 0;
    virtual void blankScreenStarted(const std::shared_ptr<IBlankScreenData>& spData) = 0;
    virtual void blankScreenStoped() = 0;
    virtual void startBlockBrowser() = 0;
    virtual void stopBlockBrowser() = 0;
    // The data is lent for the call: the hub keeps no reference to it.
    virtual void demoStarted(const std::shared_ptr<IDemoData>& spData) = 0;
    virtual void demoChanged(const std::shared_ptr<IDemoData>& spData) = 0;
    virtual void demoStopped() = 0;
    virtual bool updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) = 0;
    virtual void setDemoCursor(std::int16_t x, std::int16_t y) = 0;
    virtual void keyEvent(const std::shared_ptr<IRemoteControlKbdData>& spData) = 0;
    virtual void mouseEvent(const std::shared_ptr<IRemoteControlMiceData>& spData) = 0;
    virtual void startSendScreenRemoteControl() = 0;
    virtual void stopSendScreenRemoteControl() = 0;
    virtual void startSendScreenShowcase() = 0;
    virtual void stopSendScreenShowcase() = 0;
    virtual void startLiveView() = 0;
    virtual void stopLiveView() = 0;
};

}  // namespace orlune
