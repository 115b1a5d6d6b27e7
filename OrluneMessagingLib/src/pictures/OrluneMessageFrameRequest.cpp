#include "OrluneMessageFrameRequest.h"

#include "OrluneBaseStorage.h"
#include "OrluneMessagingLimits.h"
#include "OrluneTraceText.h"

COrluneMessageFrameRequest::COrluneMessageFrameRequest() : COrluneMessageBase(orlune::eFrameRequest, 1) {}

bool COrluneMessageFrameRequest::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nCx);
    result &= storage.WriteItem(m_nCy);
    result &= storage.WriteItem(m_nQuality);
    return result;
}

bool COrluneMessageFrameRequest::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nCx);
    result &= storage.ReadItem(m_nCy);
    result &= storage.ReadItem(m_nQuality);
    // A larger request can only make the student reserve memory for a
    // picture that cannot exist.
    result &= m_nCx <= orlune::limits::kPictureSide && m_nCy <= orlune::limits::kPictureSide;
    return result;
}

void COrluneMessageFrameRequest::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nCx", m_nCx);
    orlune::AppendTraceLine(text, "m_nCy", m_nCy);
    orlune::AppendTraceLine(text, "m_nQuality", m_nQuality);
}

std::string COrluneMessageFrameRequest::GetMessageName() const {
    return "COrluneMessageFrameRequest";
}
