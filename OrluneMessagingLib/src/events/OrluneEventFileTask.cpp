#include "OrluneEventFileTask.h"

#include "OrluneGuard.h"
#include "OrluneTraceText.h"

COrluneEventFileTask::COrluneEventFileTask() : COrluneMessageBase(orlune::eEventFileTask, 1) {}

bool COrluneEventFileTask::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventFileTask::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventFileTask::Trace(std::string& text) const {
    ORLUNE_GUARDED_VOID([&] {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_eJobStatus", m_eJobStatus);
        orlune::AppendTraceLine(text, "m_bInExecution", m_bInExecution);
        orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
        orlune::AppendTraceLine(text, "m_nFileSize", m_nFileSize);
        orlune::AppendTraceLine(text, "m_nOffset", m_nOffset);
        orlune::AppendTraceLine(text, "m_nChunkSize", m_nChunkSize);
        orlune::AppendTraceLine(text, "m_nFileId", m_nFileId);
    });
}

std::string COrluneEventFileTask::GetMessageName() const {
    return "COrluneEventFileTask";
}
