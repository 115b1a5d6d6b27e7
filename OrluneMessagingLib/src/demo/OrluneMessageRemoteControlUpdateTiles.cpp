#include "OrluneMessageRemoteControlUpdateTiles.h"

#include "OrluneTile.h"
#include "OrluneTileBody.h"

COrluneMessageRemoteControlUpdateTiles::COrluneMessageRemoteControlUpdateTiles()
    : COrluneMessageBase(orlune::eRemoteControlUpdateTiles, 1) {}

bool COrluneMessageRemoteControlUpdateTiles::Save(COrluneBaseStorage& storage) const {
    if (!m_spTile || !COrluneMessageBase::Save(storage)) {
        return false;
    }
    return orlune::SaveTileBody(storage, *m_spTile);
}

bool COrluneMessageRemoteControlUpdateTiles::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    m_spTile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    if (m_nMsgVersion == 0) {
        return true;
    }
    return orlune::LoadTileBody(storage, *m_spTile);
}

void COrluneMessageRemoteControlUpdateTiles::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    if (m_spTile) {
        orlune::TraceTileBody(text, *m_spTile);
    }
}

std::string COrluneMessageRemoteControlUpdateTiles::GetMessageName() const {
    return "COrluneMessageRemoteControlUpdateTiles";
}

void COrluneMessageRemoteControlUpdateTiles::SetTile(const std::shared_ptr<IOrluneTile>& tile) {
    m_spTile = tile;
}
