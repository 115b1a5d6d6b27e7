#pragma once

#include <memory>

#include "IStudentClassroomEvents.h"

class CLabOutput;

// Prints the student core's events, one line each:
//   state Connected|Connecting|Disconnected|Disconnecting
//   available id=ID ip=A open=0|1 code=C name=N | unavailable id=ID
//   dismissed reason=R
//   attention text=TEXT | attention picture | attentionstop
//   lockweb start|stop, liveview start|stop, showcase start|stop,
//   remotecontrol start|stop
//   demostart option=O | demochanged option=O | demostop
//   frame size=WxH [hash=H] | cursor X Y   (the hash when asked for)
//   key, mouse, data type=T size=N, control command=C
class CLabStudentSink : public IStudentClassroomEvents {
public:
    CLabStudentSink(CLabOutput& output, bool bFrameHashes) : m_output(output), m_bFrameHashes(bFrameHashes) {}

    void OnStateChanged(orlune::ConnectionState eState) override;
    void OnClassroomAvailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) override;
    void OnClassroomUnavailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) override;
    void OnStudentDismissed(orlune::DismissReason eReason) override;
    void OnAttentionStart(std::shared_ptr<IBlankScreenData> spData) override;
    void OnAttentionStop() override;
    void OnLockWebStart() override;
    void OnLockWebStop() override;
    void OnDemoStart(std::shared_ptr<IDemoData> spData) override;
    void OnDemoStop() override;
    void OnDemoChanged(std::shared_ptr<IDemoData> spData) override;
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pImage) override;
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override;
    void OnKeyEvent(std::shared_ptr<IRemoteControlKbdData> spData) override;
    void OnMouseEvent(std::shared_ptr<IRemoteControlMiceData> spData) override;
    void OnRemoteControlStart() override;
    void OnRemoteControlStop() override;
    void OnShowcaseStart() override;
    void OnShowcaseStop() override;
    void OnLiveViewStart() override;
    void OnLiveViewStop() override;
    void OnDataReceived(std::shared_ptr<IDataContainer> spData) override;
    void OnControl(orlune::ControlCommand eCommand) override;

private:
    CLabOutput& m_output;
    const bool m_bFrameHashes;
};
