#pragma once

#include <memory>
#include <string>

class COrluneBaseStorage;
class IOrluneTile;

// The body that the demo tile and the remote-control tile messages share:
// grid row and column, width, height, depth and the JPEG bytes.
namespace orlune {

bool SaveTileBody(COrluneBaseStorage& storage, const IOrluneTile& tile);
// Fills the given fresh tile; false when a field or the bytes are missing or
// when the tile lies outside any picture.
bool LoadTileBody(COrluneBaseStorage& storage, IOrluneTile& tile);
void TraceTileBody(std::string& text, const IOrluneTile& tile);

}  // namespace orlune
