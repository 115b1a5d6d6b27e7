#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "capture/CScreenTileGrid.h"

namespace orlune {

namespace {

using Tile = std::pair<int, int>;  // column, row

std::vector<Tile> Collect(CScreenTileGrid& grid, const std::vector<ScreenRect>& rects) {
    std::vector<Tile> tiles;
    grid.MarkDirty(rects, [&](const ScreenRect& tile) {
        EXPECT_EQ(tile.width, 64);
        EXPECT_EQ(tile.height, 64);
        tiles.emplace_back(tile.x / 64, tile.y / 64);
    });
    return tiles;
}

TEST(ScreenTileGridTest, GridSizeRoundsUp) {
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, int, int>> cases = {
        {1920, 1080, 30, 17}, {2560, 1600, 40, 25}, {64, 64, 1, 1}, {65, 1, 2, 1}, {0, 0, 0, 0}, {800, 600, 13, 10},
    };
    for (const auto& [width, height, columns, rows] : cases) {
        const CScreenTileGrid grid(width, height);
        EXPECT_EQ(grid.GetColumns(), columns) << width << "x" << height;
        EXPECT_EQ(grid.GetRows(), rows) << width << "x" << height;
    }
}

// Each case is one update on a 1920 x 1080 grid.
struct UpdateCase {
    const char* name;
    std::vector<ScreenRect> rects;
    std::vector<Tile> tiles;
};

TEST(ScreenTileGridTest, UpdatesReportEachTouchedTileOnceInsideTheGrid) {
    const std::vector<UpdateCase> cases = {
        {"four tiles", {{60, 60, 10, 10}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"two rectangles in one tile", {{1, 1, 5, 5}, {30, 30, 10, 10}}, {{0, 0}}},
        {"overlapping rectangles", {{0, 0, 128, 64}, {64, 0, 128, 64}}, {{0, 0}, {1, 0}, {2, 0}}},
        {"exactly one tile", {{64, 64, 64, 64}}, {{1, 1}}},
        {"past the bottom right corner", {{1900, 1070, 100, 100}}, {{29, 16}}},
        {"negative origin", {{-100, -100, 164, 165}}, {{0, 0}, {0, 1}}},
        {"far outside", {{5000, 5000, 10, 10}, {-500, 0, 100, 100}}, {}},
        {"empty and negative sizes", {{10, 10, 0, 10}, {10, 10, 10, 0}, {10, 10, -5, -5}}, {}},
        {"huge rectangle", {{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}}, {}},
        {"whole screen", {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, INT32_MAX, INT32_MAX}}, {}},
    };
    for (const UpdateCase& c : cases) {
        CScreenTileGrid grid(1920, 1080);
        const std::vector<Tile> tiles = Collect(grid, c.rects);
        if (std::string(c.name) == "whole screen") {
            EXPECT_EQ(tiles.size(), 30U * 17U) << c.name;
            EXPECT_EQ(std::set<Tile>(tiles.begin(), tiles.end()).size(), tiles.size()) << c.name;
            continue;
        }
        EXPECT_EQ(tiles, c.tiles) << c.name;
    }
}

TEST(ScreenTileGridTest, MarksAreClearedBetweenUpdates) {
    CScreenTileGrid grid(1920, 1080);
    EXPECT_EQ(Collect(grid, {{60, 60, 10, 10}}).size(), 4U);
    EXPECT_EQ(Collect(grid, {{60, 60, 10, 10}}).size(), 4U);
}

TEST(ScreenTileGridTest, AnEmptyGridReportsNothing) {
    CScreenTileGrid grid(0, 0);
    EXPECT_TRUE(Collect(grid, {{0, 0, 100, 100}}).empty());
}

}  // namespace

}  // namespace orlune
