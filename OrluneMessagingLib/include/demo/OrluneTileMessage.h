#pragma once

#include <memory>
#include <string>

#include "IOrluneTile.h"
#include "OrluneMessageBase.h"

// The body that the demo tile and the remote-control tile messages share:
// one changed tile of a picture, its grid position, size and depth followed
// by the JPEG bytes. Only the type number and the name differ.
class COrluneTileMessage : public COrluneMessageBase {
public:
    // Refused (false, nothing written) while no tile is set.
    bool Save(COrluneBaseStorage& storage) const override;
    // Always replaces the tile by a fresh JPEG tile, even for a version-0
    // header, and fills it from the body.
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    // Shares the engine's tile; nothing is copied.
    void SetTile(const std::shared_ptr<IOrluneTile>& tile);

    std::shared_ptr<IOrluneTile> m_spTile;

protected:
    explicit COrluneTileMessage(orlune::MessageType type);
};
