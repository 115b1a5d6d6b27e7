#include "OrluneMessageFileTransfer.h"

#include "OrluneFieldIO.h"
#include "OrluneGuard.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTraceText.h"

COrluneMessageFileTransfer::COrluneMessageFileTransfer() : COrluneMessageBase(orlune::eFileTransfer, 1) {}

bool COrluneMessageFileTransfer::Save(COrluneBaseStorage& storage) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!COrluneMessageBase::Save(storage)) {
            return false;
        }
        bool result = storage.WriteWstring(m_strFileName);
        result &= storage.WriteItem(m_nFileId);
        result &= storage.WriteItem(m_nFileSize);
        result &= storage.WriteItem(m_nFileOffset);
        result &= orlune::WriteBlock(storage, m_spChunk.get());
        return result;
    });
}

bool COrluneMessageFileTransfer::Load(COrluneBaseStorage& storage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!COrluneMessageBase::Load(storage)) {
            return false;
        }
        if (m_nMsgVersion == 0) {
            return true;
        }
        bool result = storage.ReadWstring(m_strFileName);
        result &= storage.ReadItem(m_nFileId);
        result &= storage.ReadItem(m_nFileSize);
        result &= storage.ReadItem(m_nFileOffset);
        result &= orlune::ReadBlock(storage, m_spChunk);
        return result;
    });
}

void COrluneMessageFileTransfer::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
    orlune::AppendTraceLine(text, "m_nFileId", m_nFileId);
    orlune::AppendTraceLine(text, "m_nFileSize", m_nFileSize);
    orlune::AppendTraceLine(text, "m_nFileOffset", m_nFileOffset);
    orlune::AppendTraceLine(text, "m_ChunkSize", m_spChunk ? m_spChunk->GetLength() : 0u);
}

std::string COrluneMessageFileTransfer::GetMessageName() const {
    return "COrluneMessageFileTransfer";
}
