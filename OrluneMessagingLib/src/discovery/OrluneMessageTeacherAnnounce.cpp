#include "OrluneMessageTeacherAnnounce.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

namespace {
constexpr std::uint32_t kOpenEnrollmentFlag = 0x8000;
}

COrluneMessageTeacherAnnounce::COrluneMessageTeacherAnnounce()
    : COrluneApplicationInfoMessage(orlune::eTeacherAnnounce) {}

bool COrluneMessageTeacherAnnounce::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nConnectionFlag);
    result &= storage.WriteString(m_strMachineId);
    result &= storage.WriteWstring(m_strMachineName);
    result &= storage.WriteString(m_strClassroomId);
    result &= storage.WriteWstring(m_strClassroomName);
    result &= SaveApplicationInfo(storage);
    return result;
}

bool COrluneMessageTeacherAnnounce::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nConnectionFlag);
    result &= storage.ReadString(m_strMachineId);
    result &= storage.ReadWstring(m_strMachineName);
    result &= storage.ReadString(m_strClassroomId);
    result &= storage.ReadWstring(m_strClassroomName);
    result &= LoadApplicationInfo(storage);
    return result;
}

void COrluneMessageTeacherAnnounce::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nConnectionFlag", orlune::TraceHex(m_nConnectionFlag));
    orlune::AppendTraceLine(text, "m_strMachineId", orlune::TraceText(m_strMachineId));
    orlune::AppendTraceLine(text, "m_strMachineName", orlune::TraceNarrow(m_strMachineName));
    orlune::AppendTraceLine(text, "m_strClassroomId", orlune::TraceText(m_strClassroomId));
    orlune::AppendTraceLine(text, "m_strClassroomName", orlune::TraceNarrow(m_strClassroomName));
    TraceApplicationInfo(text);
}

std::string COrluneMessageTeacherAnnounce::GetMessageName() const {
    return "COrluneMessageTeacherAnnounce";
}

void COrluneMessageTeacherAnnounce::SetOpenEnrollment(bool open) {
    if (open) {
        m_nConnectionFlag |= kOpenEnrollmentFlag;
    } else {
        m_nConnectionFlag &= ~kOpenEnrollmentFlag;
    }
}

bool COrluneMessageTeacherAnnounce::GetOpenEnrollment() const {
    return (m_nConnectionFlag & kOpenEnrollmentFlag) != 0;
}
