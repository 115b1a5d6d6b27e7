#pragma once

#include <cstdint>

#include "IOrluneImage.h"

// An image with its position in the grid of tiles that make up a picture.
class IOrluneTile : public virtual IOrluneImage {
public:
    virtual std::int8_t GetGridRow() const = 0;
    virtual void SetGridRow(std::int8_t row) = 0;
    virtual std::int8_t GetGridCol() const = 0;
    virtual void SetGridCol(std::int8_t col) = 0;
};
