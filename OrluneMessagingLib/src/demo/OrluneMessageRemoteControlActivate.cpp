#include "OrluneMessageRemoteControlActivate.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageRemoteControlActivate::COrluneMessageRemoteControlActivate()
    : COrluneMessageBase(orlune::eRemoteControlActivate, 1) {}

bool COrluneMessageRemoteControlActivate::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nSourceDesktopWidth);
    result &= storage.WriteItem(m_nSourceDesktopHeight);
    result &= storage.WriteItem(m_nDesktopOriginX);
    result &= storage.WriteItem(m_nDesktopOriginY);
    result &= storage.WriteItem(m_nPreferredBitsPerPixel);
    result &= storage.WriteItem(m_wLeftSourceClippedRect);
    result &= storage.WriteItem(m_wTopSourceClippedRect);
    result &= storage.WriteItem(m_wRightSourceClippedRect);
    result &= storage.WriteItem(m_wBottomSourceClippedRect);
    return result;
}

bool COrluneMessageRemoteControlActivate::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nSourceDesktopWidth);
    result &= storage.ReadItem(m_nSourceDesktopHeight);
    result &= storage.ReadItem(m_nDesktopOriginX);
    result &= storage.ReadItem(m_nDesktopOriginY);
    result &= storage.ReadItem(m_nPreferredBitsPerPixel);
    result &= storage.ReadItem(m_wLeftSourceClippedRect);
    result &= storage.ReadItem(m_wTopSourceClippedRect);
    result &= storage.ReadItem(m_wRightSourceClippedRect);
    result &= storage.ReadItem(m_wBottomSourceClippedRect);
    return result;
}

void COrluneMessageRemoteControlActivate::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nSourceDesktopWidth", m_nSourceDesktopWidth);
    orlune::AppendTraceLine(text, "m_nSourceDesktopHeight", m_nSourceDesktopHeight);
    orlune::AppendTraceLine(text, "m_nDesktopOriginX", m_nDesktopOriginX);
    orlune::AppendTraceLine(text, "m_nDesktopOriginY", m_nDesktopOriginY);
    orlune::AppendTraceLine(text, "m_nPreferredBitsPerPixel", m_nPreferredBitsPerPixel);
    orlune::AppendTraceLine(text, "m_wLeftSourceClippedRect", m_wLeftSourceClippedRect);
    orlune::AppendTraceLine(text, "m_wTopSourceClippedRect", m_wTopSourceClippedRect);
    orlune::AppendTraceLine(text, "m_wRightSourceClippedRect", m_wRightSourceClippedRect);
    orlune::AppendTraceLine(text, "m_wBottomSourceClippedRect", m_wBottomSourceClippedRect);
}

std::string COrluneMessageRemoteControlActivate::GetMessageName() const {
    return "COrluneMessageRemoteControlActivate";
}
