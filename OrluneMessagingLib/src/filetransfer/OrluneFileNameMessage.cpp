#include "OrluneFileNameMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneLogger.h"
#include "OrluneTraceText.h"

COrluneFileNameMessage::COrluneFileNameMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneFileNameMessage::Save(COrluneBaseStorage& storage) const {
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

bool COrluneFileNameMessage::Load(COrluneBaseStorage& storage) {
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

void COrluneFileNameMessage::Trace(std::string& text) const {
    try {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
}
