#include "OrluneEventFileProgress.h"

#include "OrluneGuard.h"
#include "OrluneTraceText.h"

COrluneEventFileProgress::COrluneEventFileProgress() : COrluneMessageBase(orlune::eEventFileProgress, 0) {}

bool COrluneEventFileProgress::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventFileProgress::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventFileProgress::Trace(std::string& text) const {
    ORLUNE_GUARDED_VOID([&] {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_nMCSId", m_nMCSId);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
        orlune::AppendTraceLine(text, "m_strFullPath", orlune::TraceNarrow(m_strFullPath));
        orlune::AppendTraceLine(text, "m_nOffset", m_nOffset);
        orlune::AppendTraceLine(text, "m_nFileSize", m_nFileSize);
        orlune::AppendTraceLine(text, "m_dwFileTransferStatus", m_dwFileTransferStatus);
        orlune::AppendTraceLine(text, "m_eFileTransferType", orlune::TraceRawByte(m_eFileTransferType));
        orlune::AppendTraceLine(text, "m_nFileId", m_nFileId);
    });
}

std::string COrluneEventFileProgress::GetMessageName() const {
    return "COrluneEventFileProgress";
}
