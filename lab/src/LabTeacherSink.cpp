#include "LabTeacherSink.h"

#include <cstdio>

#include "IDataContainer.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneEntityUser.h"
#include "IOrluneImage.h"
#include "IScreenLiveViewFrame.h"
#include "IScreenThumbnailResponseData.h"
#include "LabOutput.h"
#include "LabPicture.h"
#include "OrluneDemoData.h"
#include "OrluneNetworkConverter.h"
#include "OrluneStringHelpers.h"
#include "TeacherController.h"

void CLabTeacherSink::OnStateChanged(orlune::ClassroomState eState) {
    m_output.Line("state " + CTeacherController::StateName(eState));
}

void CLabTeacherSink::OnStudentJoin(std::shared_ptr<IOrluneEntityUser> spUser) {
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
    if (!spUser || !info) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapMachines[spUser->GetId()] = info->GetMachineId();
    }
    // The first octet is held in the least significant byte.
    std::string mac;
    for (int octet = 0; octet < 6; ++octet) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x",
                      static_cast<unsigned>((info->GetMACAddress() >> (8 * octet)) & 0xFF));
        mac += digits;
    }
    m_output.Line("join machine=" + info->GetMachineId() + " id=" + spUser->GetId() + " mcs=" +
                  std::to_string(info->GetMCSId()) + " user=" + orlune::q_string_To_utf8(spUser->GetUsername()) +
                  " ip=" + orlune::ip_address_to_string(info->GetIPAddress()) + " mac=" + mac +
                  " persistent=" + (spUser->GetPersistent() ? "1" : "0"));
}

void CLabTeacherSink::OnStudentLeave(std::shared_ptr<IOrluneEntityUser> spUser) {
    if (spUser) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
        m_output.Line("leave machine=" + MachineOf(spUser->GetId()) + " id=" + spUser->GetId() +
                      " mcs=" + std::to_string(info ? info->GetMCSId() : 0));
    }
}

void CLabTeacherSink::OnDataReceived(std::shared_ptr<IDataContainer> spData) {
    if (spData) {
        m_output.Line("data machine=" + MachineOf(spData->GetId()) + " type=" + std::to_string(spData->GetType()) +
                      " size=" + std::to_string(spData->GetSize()));
    }
}

void CLabTeacherSink::OnDemoStart(std::shared_ptr<IDemoData> spData) {
    m_output.Line("demostart option=" +
                  std::to_string(spData ? static_cast<std::uint32_t>(spData->GetDisplayOption()) : 0u));
}

void CLabTeacherSink::OnDemoStop() {
    m_output.Line("demostop");
}

void CLabTeacherSink::OnDemoChanged(std::shared_ptr<IDemoData> spData) {
    m_output.Line("demochanged option=" +
                  std::to_string(spData ? static_cast<std::uint32_t>(spData->GetDisplayOption()) : 0u));
}

void CLabTeacherSink::OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pFrame) {
    if (pFrame) {
        m_output.Line(LabFrameLine(*pFrame, m_bFrameHashes));
    }
}

void CLabTeacherSink::OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) {
    m_output.Line("cursor " + std::to_string(x) + " " + std::to_string(y));
}

void CLabTeacherSink::OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData> spThumbnail) {
    if (spThumbnail) {
        m_output.Line("thumbnail machine=" + MachineOf(spThumbnail->GetId()) + " mcs=" +
                      std::to_string(spThumbnail->GetMCSId()) + " size=" + LabJpegSize(spThumbnail->GetImageBuffer()));
    }
}

void CLabTeacherSink::OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame> spFrame) {
    if (spFrame) {
        m_output.Line("liveview machine=" + MachineOf(spFrame->GetId()) +
                      " size=" + LabJpegSize(spFrame->GetImageBuffer()));
    }
}

std::string CLabTeacherSink::MachineOf(const std::string& studentId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_mapMachines.find(studentId);
    return found == m_mapMachines.end() ? "?" : found->second;
}
