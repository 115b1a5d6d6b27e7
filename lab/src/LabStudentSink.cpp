#include "LabStudentSink.h"

#include "IBlankScreenData.h"
#include "IDataContainer.h"
#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneImage.h"
#include "LabOutput.h"
#include "LabPicture.h"
#include "OrluneDemoData.h"
#include "OrluneNetworkConverter.h"
#include "OrluneStringHelpers.h"
#include "OrluneConnectionStateBase.h"

void CLabStudentSink::OnStateChanged(orlune::ConnectionState eState) {
    m_output.Line("state " + COrluneConnectionState::NameOf(eState));
}

void CLabStudentSink::OnClassroomAvailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) {
    if (!spClassroom) {
        return;
    }
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
    m_output.Line("available id=" + spClassroom->GetId() +
                  " ip=" + orlune::ip_address_to_string(info ? info->GetIPAddress() : 0) +
                  " open=" + (spClassroom->GetOpenEnrollment() ? "1" : "0") + " code=" + spClassroom->GetCode() +
                  " name=" + orlune::q_string_To_utf8(spClassroom->GetName()));
}

void CLabStudentSink::OnClassroomUnavailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) {
    if (spClassroom) {
        m_output.Line("unavailable id=" + spClassroom->GetId());
    }
}

void CLabStudentSink::OnStudentDismissed(orlune::DismissReason eReason) {
    m_output.Line("dismissed reason=" + std::to_string(eReason));
}

void CLabStudentSink::OnAttentionStart(std::shared_ptr<IBlankScreenData> spData) {
    if (spData && spData->IsTextMode()) {
        m_output.Line("attention text=" + orlune::q_string_To_utf8(spData->GetText()));
    } else {
        m_output.Line("attention picture");
    }
}

void CLabStudentSink::OnAttentionStop() {
    m_output.Line("attentionstop");
}

void CLabStudentSink::OnLockWebStart() {
    m_output.Line("lockweb start");
}

void CLabStudentSink::OnLockWebStop() {
    m_output.Line("lockweb stop");
}

void CLabStudentSink::OnDemoStart(std::shared_ptr<IDemoData> spData) {
    m_output.Line("demostart option=" +
                  std::to_string(spData ? static_cast<std::uint32_t>(spData->GetDisplayOption()) : 0u));
}

void CLabStudentSink::OnDemoStop() {
    m_output.Line("demostop");
}

void CLabStudentSink::OnDemoChanged(std::shared_ptr<IDemoData> spData) {
    m_output.Line("demochanged option=" +
                  std::to_string(spData ? static_cast<std::uint32_t>(spData->GetDisplayOption()) : 0u));
}

void CLabStudentSink::OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pImage) {
    if (pImage) {
        m_output.Line(LabFrameLine(*pImage, m_bFrameHashes));
    }
}

void CLabStudentSink::OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) {
    m_output.Line("cursor " + std::to_string(x) + " " + std::to_string(y));
}

void CLabStudentSink::OnKeyEvent(std::shared_ptr<IRemoteControlKbdData>) {
    m_output.Line("key");
}

void CLabStudentSink::OnMouseEvent(std::shared_ptr<IRemoteControlMiceData>) {
    m_output.Line("mouse");
}

void CLabStudentSink::OnRemoteControlStart() {
    m_output.Line("remotecontrol start");
}

void CLabStudentSink::OnRemoteControlStop() {
    m_output.Line("remotecontrol stop");
}

void CLabStudentSink::OnShowcaseStart() {
    m_output.Line("showcase start");
}

void CLabStudentSink::OnShowcaseStop() {
    m_output.Line("showcase stop");
}

void CLabStudentSink::OnLiveViewStart() {
    m_output.Line("liveview start");
}

void CLabStudentSink::OnLiveViewStop() {
    m_output.Line("liveview stop");
}

void CLabStudentSink::OnDataReceived(std::shared_ptr<IDataContainer> spData) {
    if (spData) {
        m_output.Line("data type=" + std::to_string(spData->GetType()) + " size=" + std::to_string(spData->GetSize()));
    }
}

void CLabStudentSink::OnControl(orlune::ControlCommand eCommand) {
    m_output.Line("control command=" + std::to_string(eCommand));
}
