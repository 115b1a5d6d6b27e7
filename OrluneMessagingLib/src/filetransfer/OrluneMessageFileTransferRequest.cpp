#include "OrluneMessageFileTransferRequest.h"

#include "OrluneBaseStorage.h"
#include "OrluneLogger.h"
#include "OrluneTraceText.h"

COrluneMessageFileTransferRequest::COrluneMessageFileTransferRequest()
    : COrluneMessageBase(orlune::eFileTransferRequest, 1) {}

bool COrluneMessageFileTransferRequest::Save(COrluneBaseStorage& storage) const {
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

bool COrluneMessageFileTransferRequest::Load(COrluneBaseStorage& storage) {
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

void COrluneMessageFileTransferRequest::Trace(std::string& text) const {
    try {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
}

std::string COrluneMessageFileTransferRequest::GetMessageName() const {
    return "COrluneMessageFileTransferRequest";
}
