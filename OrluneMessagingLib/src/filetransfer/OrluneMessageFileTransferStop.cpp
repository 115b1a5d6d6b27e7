#include "OrluneMessageFileTransferStop.h"

#include "OrluneBaseStorage.h"
#include "OrluneLogger.h"
#include "OrluneTraceText.h"

COrluneMessageFileTransferStop::COrluneMessageFileTransferStop()
    : COrluneMessageBase(orlune::eFileTransferStop, 1) {}

bool COrluneMessageFileTransferStop::Save(COrluneBaseStorage& storage) const {
    try {
        if (!COrluneMessageBase::Save(storage)) {
            return false;
        }
        return storage.WriteWstring(m_strFileName);
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool COrluneMessageFileTransferStop::Load(COrluneBaseStorage& storage) {
    try {
        if (!COrluneMessageBase::Load(storage)) {
            return false;
        }
        if (m_nMsgVersion == 0) {
            return true;
        }
        return storage.ReadWstring(m_strFileName);
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

void COrluneMessageFileTransferStop::Trace(std::string& text) const {
    try {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
}

std::string COrluneMessageFileTransferStop::GetMessageName() const {
    return "COrluneMessageFileTransferStop";
}
