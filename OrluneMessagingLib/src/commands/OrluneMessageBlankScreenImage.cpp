#include "OrluneMessageBlankScreenImage.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageBlankScreenImage::COrluneMessageBlankScreenImage() : COrluneMessageBase(orlune::eBlankScreenImage, 1) {}

bool COrluneMessageBlankScreenImage::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteWstring(m_strFileName);
    return result;
}

bool COrluneMessageBlankScreenImage::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadWstring(m_strFileName);
    return result;
}

void COrluneMessageBlankScreenImage::Trace(std::string& text) const {
    orlune::AppendTraceLine(text, "m_strFileName", orlune::TraceNarrow(m_strFileName));
}

std::string COrluneMessageBlankScreenImage::GetMessageName() const {
    return "COrluneMessageBlankScreenImage";
}
