#include "OrluneMessageFileTransferStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneTraceText.h"

COrluneMessageFileTransferStart::COrluneMessageFileTransferStart()
    : COrluneMessageBase(orlune::eFileTransferStart, 1) {}

bool COrluneMessageFileTransferStart::Save(COrluneBaseStorage& storage) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!COrluneMessageBase::Save(storage)) {
            return false;
        }
        bool result = storage.WriteItem(m_nPort);
        result &= storage.WriteWstring(m_strFileName);
        return result;
    });
}

bool COrluneMessageFileTransferStart::Load(COrluneBaseStorage& storage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!COrluneMessageBase::Load(storage)) {
            return false;
        }
        if (m_nMsgVersion == 0) {
            return true;
        }
        bool result = storage.ReadItem(m_nPort);
        result &= storage.ReadWstring(m_strFileName);
        return result;
    });
}

void COrluneMessageFileTransferStart::Trace(std::string& text) const {
    ORLUNE_GUARDED_VOID([&] {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_nIPAddress", m_nIPAddress);
        orlune::AppendTraceLine(text, "m_nPort", m_nPort);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    });
}

std::string COrluneMessageFileTransferStart::GetMessageName() const {
    return "COrluneMessageFileTransferStart";
}
