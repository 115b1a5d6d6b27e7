#include "OrluneFileNameMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneTraceText.h"

COrluneFileNameMessage::COrluneFileNameMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneFileNameMessage::Save(COrluneBaseStorage& storage) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!COrluneMessageBase::Save(storage)) {
            return false;
        }
        return storage.WriteWstring(m_strFileName);
    });
}

bool COrluneFileNameMessage::Load(COrluneBaseStorage& storage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!COrluneMessageBase::Load(storage)) {
            return false;
        }
        if (m_nMsgVersion == 0) {
            return true;
        }
        return storage.ReadWstring(m_strFileName);
    });
}

void COrluneFileNameMessage::Trace(std::string& text) const {
    ORLUNE_GUARDED_VOID([&] {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    });
}
