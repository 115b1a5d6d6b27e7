#include "OrluneMessageFileTransferStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneLogger.h"
#include "OrluneTraceText.h"

COrluneMessageFileTransferStart::COrluneMessageFileTransferStart()
    : COrluneMessageBase(orlune::eFileTransferStart, 1) {}

bool COrluneMessageFileTransferStart::Save(COrluneBaseStorage& storage) const {
    try {
        if (!COrluneMessageBase::Save(storage)) {
            return false;
        }
        bool result = storage.WriteItem(m_nPort);
        result &= storage.WriteWstring(m_strFileName);
        return result;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool COrluneMessageFileTransferStart::Load(COrluneBaseStorage& storage) {
    try {
        if (!COrluneMessageBase::Load(storage)) {
            return false;
        }
        if (m_nMsgVersion == 0) {
            return true;
        }
        bool result = storage.ReadItem(m_nPort);
        result &= storage.ReadWstring(m_strFileName);
        return result;
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

void COrluneMessageFileTransferStart::Trace(std::string& text) const {
    try {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_nIPAddress", m_nIPAddress);
        orlune::AppendTraceLine(text, "m_nPort", m_nPort);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
}

std::string COrluneMessageFileTransferStart::GetMessageName() const {
    return "COrluneMessageFileTransferStart";
}
