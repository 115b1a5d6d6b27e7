#include "OrluneMessageBlankScreenText.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageBlankScreenText::COrluneMessageBlankScreenText() : COrluneMessageBase(orlune::eBlankScreenText, 1) {}

bool COrluneMessageBlankScreenText::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteWstring(m_strText);
    result &= storage.WriteWstring(m_strFontName);
    result &= storage.WriteItem(m_nFontSize);
    result &= storage.WriteItem(m_nTextColor);
    result &= storage.WriteItem(m_nBackColor);
    result &= storage.WriteItem(static_cast<std::uint32_t>(m_eTextAlign));
    result &= storage.WriteItem(m_bBold);
    result &= storage.WriteItem(m_bUnderline);
    result &= storage.WriteItem(m_bItalic);
    return result;
}

bool COrluneMessageBlankScreenText::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadWstring(m_strText);
    result &= storage.ReadWstring(m_strFontName);
    result &= storage.ReadItem(m_nFontSize);
    result &= storage.ReadItem(m_nTextColor);
    result &= storage.ReadItem(m_nBackColor);
    result &= orlune::ReadDwordEnum(storage, m_eTextAlign);
    result &= storage.ReadItem(m_bBold);
    result &= storage.ReadItem(m_bUnderline);
    result &= storage.ReadItem(m_bItalic);
    return result;
}

void COrluneMessageBlankScreenText::Trace(std::string& text) const {
    orlune::AppendTraceLine(text, "m_strText", orlune::TraceNarrow(m_strText));
    orlune::AppendTraceLine(text, "m_strFontName", orlune::TraceNarrow(m_strFontName));
    orlune::AppendTraceLine(text, "m_nFontSize", m_nFontSize);
    orlune::AppendTraceLine(text, "m_nTextColor", m_nTextColor);
    orlune::AppendTraceLine(text, "m_nBackColor", m_nBackColor);
    orlune::AppendTraceLine(text, "m_eTextAlign", static_cast<std::uint32_t>(m_eTextAlign));
    orlune::AppendTraceLine(text, "m_bBold", m_bBold);
    orlune::AppendTraceLine(text, "m_bUnderline", m_bUnderline);
    orlune::AppendTraceLine(text, "m_bItalic", m_bItalic);
}

std::string COrluneMessageBlankScreenText::GetMessageName() const {
    return "COrluneMessageBlankScreenText";
}
