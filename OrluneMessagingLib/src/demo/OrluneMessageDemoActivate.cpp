#include "OrluneMessageDemoActivate.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageDemoActivate::COrluneMessageDemoActivate() : COrluneMessageBase(orlune::eDemoActivate, 1) {}

bool COrluneMessageDemoActivate::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nDesktopWidth);
    result &= storage.WriteItem(m_nDesktopHeight);
    result &= storage.WriteItem(m_nDesktopOriginX);
    result &= storage.WriteItem(m_nDesktopOriginY);
    result &= storage.WriteItem(m_nBitsPerPixel);
    result &= storage.WriteItem(m_nClippedRectLeft);
    result &= storage.WriteItem(m_nClippedRectTop);
    result &= storage.WriteItem(m_nClippedRectRight);
    result &= storage.WriteItem(m_nClippedRectBottom);
    return result;
}

bool COrluneMessageDemoActivate::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nDesktopWidth);
    result &= storage.ReadItem(m_nDesktopHeight);
    result &= storage.ReadItem(m_nDesktopOriginX);
    result &= storage.ReadItem(m_nDesktopOriginY);
    result &= storage.ReadItem(m_nBitsPerPixel);
    result &= storage.ReadItem(m_nClippedRectLeft);
    result &= storage.ReadItem(m_nClippedRectTop);
    result &= storage.ReadItem(m_nClippedRectRight);
    result &= storage.ReadItem(m_nClippedRectBottom);
    return result;
}

void COrluneMessageDemoActivate::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nDesktopWidth", m_nDesktopWidth);
    orlune::AppendTraceLine(text, "m_nDesktopHeight", m_nDesktopHeight);
    orlune::AppendTraceLine(text, "m_nDesktopOriginX", m_nDesktopOriginX);
    orlune::AppendTraceLine(text, "m_nDesktopOriginY", m_nDesktopOriginY);
    orlune::AppendTraceLine(text, "m_nBitsPerPixel", m_nBitsPerPixel);
    orlune::AppendTraceLine(text, "m_nClippedRectLeft", m_nClippedRectLeft);
    orlune::AppendTraceLine(text, "m_nClippedRectTop", m_nClippedRectTop);
    orlune::AppendTraceLine(text, "m_nClippedRectRight", m_nClippedRectRight);
    orlune::AppendTraceLine(text, "m_nClippedRectBottom", m_nClippedRectBottom);
}

std::string COrluneMessageDemoActivate::GetMessageName() const {
    return "COrluneMessageDemoActivate";
}
