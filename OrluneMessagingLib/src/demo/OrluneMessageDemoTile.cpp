#include "OrluneMessageDemoTile.h"

#include "OrluneTile.h"
#include "OrluneTileBody.h"

COrluneMessageDemoTile::COrluneMessageDemoTile()
    : COrluneMessageBase(orlune::eDemoTile, 1) {}

bool COrluneMessageDemoTile::Save(COrluneBaseStorage& storage) const {
    if (!m_spTile || !COrluneMessageBase::Save(storage)) {
        return false;
    }
    return orlune::SaveTileBody(storage, *m_spTile);
}

bool COrluneMessageDemoTile::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    m_spTile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    if (m_nMsgVersion == 0) {
        return true;
    }
    return orlune::LoadTileBody(storage, *m_spTile);
}

void COrluneMessageDemoTile::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    if (m_spTile) {
        orlune::TraceTileBody(text, *m_spTile);
    }
}

std::string COrluneMessageDemoTile::GetMessageName() const {
    return "COrluneMessageDemoTile";
}

void COrluneMessageDemoTile::SetTile(const std::shared_ptr<IOrluneTile>& tile) {
    m_spTile = tile;
}
