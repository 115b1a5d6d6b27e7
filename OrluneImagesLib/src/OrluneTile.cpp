#include "OrluneTile.h"

#include <utility>

OrluneTile::OrluneTile(orlune::ImageDataType type) : OrluneImage(type) {}

OrluneTile::OrluneTile(OrluneTile&& tile)
    : IOrluneImage(),
      OrluneImage(static_cast<OrluneImage&&>(tile)),
      m_nGridRow(std::exchange(tile.m_nGridRow, 0)),
      m_nGridCol(std::exchange(tile.m_nGridCol, 0)) {}

OrluneTile& OrluneTile::operator=(OrluneTile&& tile) {
    OrluneImage::operator=(static_cast<OrluneImage&&>(tile));
    m_nGridRow = std::exchange(tile.m_nGridRow, 0);
    m_nGridCol = std::exchange(tile.m_nGridCol, 0);
    return *this;
}

std::int8_t OrluneTile::GetGridRow() const {
    return m_nGridRow;
}

void OrluneTile::SetGridRow(std::int8_t row) {
    m_nGridRow = row;
}

std::int8_t OrluneTile::GetGridCol() const {
    return m_nGridCol;
}

void OrluneTile::SetGridCol(std::int8_t col) {
    m_nGridCol = col;
}

namespace orlune {

std::shared_ptr<IOrluneTile> CreateOrluneTile(ImageDataType type) {
    return std::make_shared<OrluneTile>(type);
}

}  // namespace orlune
