#pragma once

#include <memory>
#include <string>

#include "IOrluneTile.h"
#include "OrluneMessageBase.h"

// One changed tile of the demo picture.
class COrluneMessageDemoTile : public COrluneMessageBase {
public:
    COrluneMessageDemoTile();

    // Refused (false, nothing written) while no tile is set.
    bool Save(COrluneBaseStorage& storage) const override;
    // Always replaces the tile by a fresh JPEG tile, even for a version-0
    // header, and fills it from the body.
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Shares the engine's tile; nothing is copied.
    void SetTile(const std::shared_ptr<IOrluneTile>& tile);

    std::shared_ptr<IOrluneTile> m_spTile;
};
