#include <gtest/gtest.h>

#include <cstring>

#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"

namespace {

TEST(OrluneTileTest, NewTileIsEmptyWithDepth32AndAnEmptyBuffer) {
    const std::shared_ptr<IOrluneTile> tile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->GetType(), orlune::eImageJpeg);
    EXPECT_EQ(tile->GetWidth(), 0);
    EXPECT_EQ(tile->GetHeight(), 0);
    EXPECT_EQ(tile->GetPixelDepth(), 32);
    EXPECT_EQ(tile->GetGridRow(), 0);
    EXPECT_EQ(tile->GetGridCol(), 0);
    ASSERT_TRUE(tile->GetPixelData());
    EXPECT_EQ(tile->GetPixelData()->GetCapacity(), 0u);
    EXPECT_EQ(tile->GetPixelData()->GetLength(), 0u);
}

TEST(OrluneTileTest, SettersOnlyStoreTheirValue) {
    const std::shared_ptr<IOrluneTile> tile = orlune::CreateOrluneTile(orlune::eImageRaw);
    tile->SetGridRow(-3);
    tile->SetGridCol(7);
    tile->SetWidth(640);
    tile->SetHeight(480);
    tile->SetPixelDepth(24);
    EXPECT_EQ(tile->GetGridRow(), -3);
    EXPECT_EQ(tile->GetGridCol(), 7);
    EXPECT_EQ(tile->GetWidth(), 640);
    EXPECT_EQ(tile->GetHeight(), 480);
    EXPECT_EQ(tile->GetPixelDepth(), 24);
    EXPECT_EQ(tile->GetPixelData()->GetLength(), 0u);
}

TEST(OrluneTileTest, SetPixelDataReplacesTheContentInTheSharedBuffer) {
    const std::shared_ptr<IOrluneTile> tile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    const std::shared_ptr<COrluneMemoryBuffer> buffer = tile->GetPixelData();
    const std::uint8_t first[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(tile->SetPixelData(first, sizeof(first)));
    EXPECT_EQ(buffer->GetCapacity(), 5u);
    const std::uint8_t second[3] = {9, 8, 7};
    ASSERT_TRUE(tile->SetPixelData(second, sizeof(second)));
    // The same buffer, shared rather than copied, now holds only the new bytes.
    EXPECT_EQ(tile->GetPixelData(), buffer);
    ASSERT_EQ(buffer->GetLength(), 3u);
    EXPECT_EQ(std::memcmp(buffer->GetData(), second, 3), 0);
    EXPECT_EQ(buffer->GetCapacity(), 5u);
}

TEST(OrluneTileTest, SetPixelDataRefusesNullOrEmptyAndLeavesNoContent) {
    const std::shared_ptr<IOrluneTile> tile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    const std::uint8_t bytes[2] = {1, 2};
    ASSERT_TRUE(tile->SetPixelData(bytes, 2));
    EXPECT_FALSE(tile->SetPixelData(bytes, 0));
    EXPECT_EQ(tile->GetPixelData()->GetLength(), 0u);
    EXPECT_FALSE(tile->SetPixelData(nullptr, 100));
    EXPECT_EQ(tile->GetPixelData()->GetCapacity(), 2u);
}

}  // namespace
