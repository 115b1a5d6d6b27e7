#pragma once

#include <cstdint>
#include <memory>

#include "IOrluneTile.h"
#include "OrluneImage.h"

// An image with its grid position; row and column start at 0. Moving a tile
// carries its position along and leaves the source at row and column 0.
class OrluneTile : public OrluneImage, public IOrluneTile {
public:
    explicit OrluneTile(orlune::ImageDataType type);
    OrluneTile(OrluneTile&& tile);
    OrluneTile& operator=(OrluneTile&& tile);

    std::int8_t GetGridRow() const override;
    void SetGridRow(std::int8_t row) override;
    std::int8_t GetGridCol() const override;
    void SetGridCol(std::int8_t col) override;

private:
    std::int8_t m_nGridRow = 0;
    std::int8_t m_nGridCol = 0;
};

namespace orlune {

// A new tile of that data type: 0 x 0 pixels, depth 32, an empty buffer.
std::shared_ptr<IOrluneTile> CreateOrluneTile(ImageDataType type);

}  // namespace orlune
