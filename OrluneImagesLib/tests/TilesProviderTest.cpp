#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "ImageTestSupport.h"
#include "OrluneLogCapture.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTile.h"
#include "SyntheticScreenFixture.h"
#include "TileTestSupport.h"
#include "TilesJoiner.h"
#include "TilesProvider.h"

namespace {

using orlune::test::MakeScreenPixels;
using Tiles = std::vector<std::shared_ptr<IOrluneTile>>;

std::vector<std::uint8_t> BytesOf(const IOrluneTile& tile) {
    const auto pixels = tile.GetPixelData();
    return std::vector<std::uint8_t>(pixels->GetData(), pixels->GetData() + pixels->GetLength());
}

class TilesProviderTest : public orlune::test::SyntheticScreenFixture {
protected:
    void AddScreen(Platform::DisplayId id, std::uint32_t width, std::uint32_t height, std::uint32_t seed = 1) {
        m_spScreen->AddDisplay(id, 0, 0, width, height);
        ASSERT_TRUE(m_spScreen->SetPicture(id, MakeScreenPixels(width, height, seed)));
    }
};

TEST_F(TilesProviderTest, AFullHdScreenIsThirtyByseventeenTilesInRowOrder) {
    AddScreen(1, 1920, 1080);
    CTilesProvider provider(64, 64, 75);
    const Tiles tiles = provider.GetChangedTiles();
    ASSERT_EQ(tiles.size(), 30u * 17);
    EXPECT_TRUE(provider.m_bSizeChanged);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        ASSERT_EQ(tiles[i]->GetGridRow(), static_cast<int>(i / 30));
        ASSERT_EQ(tiles[i]->GetGridCol(), static_cast<int>(i % 30));
        ASSERT_EQ(tiles[i]->GetType(), orlune::eImageJpeg);
        ASSERT_EQ(tiles[i]->GetWidth(), 64);
        ASSERT_EQ(tiles[i]->GetHeight(), 64);
        ASSERT_EQ(tiles[i]->GetPixelDepth(), 32);
        ASSERT_GT(tiles[i]->GetPixelData()->GetLength(), 0u);
    }
    const DemoFrameSize size = provider.GetCaptureSize();
    EXPECT_EQ(size.m_nWidth, 1920u);
    EXPECT_EQ(size.m_nHeight, 1080u);
    EXPECT_EQ(size.m_nOriginX, 0u);
    EXPECT_EQ(size.m_nOriginY, 0u);
    EXPECT_EQ(size.m_nTiledWidth, 1920u);
    EXPECT_EQ(size.m_nTiledHeight, 1088u);

    EXPECT_TRUE(provider.GetChangedTiles().empty());
    EXPECT_FALSE(provider.m_bSizeChanged);
}

TEST_F(TilesProviderTest, TheTiledSizeRoundsUpToWholeTiles) {
    AddScreen(1, 100, 70);
    CTilesProvider provider(64, 32, 75);
    EXPECT_EQ(provider.GetChangedTiles().size(), 2u * 3);
    EXPECT_EQ(provider.GetCaptureSize().m_nTiledWidth, 128u);
    EXPECT_EQ(provider.GetCaptureSize().m_nTiledHeight, 96u);
}

struct PixelCase {
    std::uint32_t x;
    std::uint32_t y;
    int row;
    int column;
};

TEST_F(TilesProviderTest, OneChangedPixelGivesExactlyTheTileThatHoldsIt) {
    AddScreen(1, 1920, 1080);
    Platform::System::OverrideMaxHWThreads(3);
    CTilesProvider provider(64, 64, 75);
    ASSERT_EQ(provider.GetChangedTiles().size(), 510u);
    const PixelCase cases[] = {{0, 0, 0, 0}, {64, 63, 0, 1}, {63, 64, 1, 0}, {1919, 1079, 16, 29}, {1000, 700, 10, 15}};
    std::uint32_t colour = 0x00123456;
    for (const PixelCase& c : cases) {
        ASSERT_TRUE(m_spScreen->SetPixel(1, c.x, c.y, ++colour));
        const Tiles tiles = provider.GetChangedTiles();
        ASSERT_EQ(tiles.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(tiles[0]->GetGridRow(), c.row);
        EXPECT_EQ(tiles[0]->GetGridCol(), c.column);
        EXPECT_FALSE(provider.m_bSizeChanged);
    }
}

// The picture searched becomes what was handed out: a change that goes away
// is a change again, and only once.
TEST_F(TilesProviderTest, AChangeThatGoesAwayIsHandedOutAgainAndThenNoMore) {
    AddScreen(1, 320, 192);
    Platform::System::OverrideMaxHWThreads(3);
    CTilesProvider provider(64, 64, 75);
    ASSERT_EQ(provider.GetChangedTiles().size(), 5u * 3);
    const auto before = MakeScreenPixels(320, 192, 1);
    ASSERT_TRUE(m_spScreen->SetPixel(1, 130, 70, 0x00FFFFFF));
    Tiles tiles = provider.GetChangedTiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->GetGridRow(), 1);
    EXPECT_EQ(tiles[0]->GetGridCol(), 2);
    ASSERT_TRUE(m_spScreen->SetPicture(1, before));
    tiles = provider.GetChangedTiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->GetGridRow(), 1);
    EXPECT_EQ(tiles[0]->GetGridCol(), 2);
    EXPECT_TRUE(provider.GetChangedTiles().empty());
    EXPECT_TRUE(provider.GetChangedTiles().empty());
}

// A cell's tile object is written again only once nobody holds it or its
// pixels: what a receiver still holds keeps its bytes.
TEST_F(TilesProviderTest, ATileIsWrittenAgainOnlyOnceNobodyHoldsItOrItsPixels) {
    AddScreen(1, 320, 192);
    Platform::System::OverrideMaxHWThreads(2);
    CTilesProvider provider(64, 64, 75);
    Tiles first = provider.GetChangedTiles();
    ASSERT_EQ(first.size(), 5u * 3);
    const IOrluneTile* const letGo = first[0].get();
    const std::vector<std::uint8_t> letGoBytes = BytesOf(*first[0]);
    const std::shared_ptr<IOrluneTile> held = first[7];
    const std::vector<std::uint8_t> heldBytes = BytesOf(*held);
    const std::shared_ptr<COrluneMemoryBuffer> heldPixels = first[1]->GetPixelData();
    const std::vector<std::uint8_t> heldPixelBytes = BytesOf(*first[1]);
    const IOrluneTile* const pixelsHeldBy = first[1].get();
    first.clear();

    // Cells (0,0), (0,1) and (1,2) change.
    ASSERT_TRUE(m_spScreen->SetPixel(1, 10, 10, 0x00FFFFFF));
    ASSERT_TRUE(m_spScreen->SetPixel(1, 70, 10, 0x00FFFFFF));
    ASSERT_TRUE(m_spScreen->SetPixel(1, 130, 70, 0x00FFFFFF));
    const Tiles second = provider.GetChangedTiles();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].get(), letGo) << "a tile nobody holds is written again";
    EXPECT_NE(BytesOf(*second[0]), letGoBytes);
    EXPECT_NE(second[1].get(), pixelsHeldBy) << "the pixels of the old tile are still held";
    EXPECT_NE(second[2].get(), held.get()) << "the old tile is still held";
    EXPECT_EQ(heldPixels->GetLength(), heldPixelBytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(heldPixels->GetData(), heldPixels->GetData() + heldPixels->GetLength()),
              heldPixelBytes);
    EXPECT_EQ(BytesOf(*held), heldBytes);
    EXPECT_EQ(held->GetGridRow(), 1);
    EXPECT_EQ(held->GetGridCol(), 2);
}

// A caller that keeps the latest tile of every cell lets go of the one
// before it: frames take turns with two tile objects a cell, and the tile
// still kept is never written.
TEST_F(TilesProviderTest, ACallerKeepingTheLatestTilesGetsTheOnesBeforeBackWrittenAgain) {
    AddScreen(1, 128, 64);
    Platform::System::OverrideMaxHWThreads(2);
    CTilesProvider provider(64, 64, 75);
    Tiles kept = provider.GetChangedTiles();
    ASSERT_EQ(kept.size(), 2u);
    std::vector<const IOrluneTile*> objects[2];
    for (std::uint32_t frame = 1; frame <= 4; ++frame) {
        ASSERT_TRUE(m_spScreen->SetPixel(1, 10, 10, 0x00010101 * frame));
        ASSERT_TRUE(m_spScreen->SetPixel(1, 70, 10, 0x00010101 * frame));
        const std::vector<std::uint8_t> keptBytes = BytesOf(*kept[0]);
        Tiles tiles = provider.GetChangedTiles();
        ASSERT_EQ(tiles.size(), 2u);
        EXPECT_EQ(BytesOf(*kept[0]), keptBytes) << "frame " << frame << ": a kept tile changed";
        std::vector<const IOrluneTile*> now;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_NE(tiles[i].get(), kept[i].get()) << "frame " << frame;
            now.push_back(tiles[i].get());
        }
        if (frame >= 3) {
            EXPECT_EQ(now, objects[frame % 2]) << "frame " << frame << " takes back the tiles of two frames before";
        }
        objects[frame % 2] = now;
        kept = std::move(tiles);
    }
}

// A receiver that keeps the tiles of two frames of a cell (or the newer tile
// and only the older one's pixels) keeps their bytes when the cell changes a
// third time: neither of the cell's two tile objects is written again.
TEST_F(TilesProviderTest, TheTwoLatestTilesOfACellStillHeldKeepTheirBytesAtTheThirdFrame) {
    const struct {
        const char* pszName;
        bool bOlderTileHeld;  // else only its pixels
    } kCases[] = {{"both tiles held", true}, {"the newer tile and the older one's pixels held", false}};
    AddScreen(1, 64, 64);
    Platform::System::OverrideMaxHWThreads(2);
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        ASSERT_TRUE(m_spScreen->SetPicture(1, MakeScreenPixels(64, 64, 1)));
        CTilesProvider provider(64, 64, 75);
        Tiles older = provider.GetChangedTiles();
        ASSERT_EQ(older.size(), 1u);
        ASSERT_TRUE(m_spScreen->SetPixel(1, 10, 10, 0x00FFFFFF));
        const Tiles newer = provider.GetChangedTiles();
        ASSERT_EQ(newer.size(), 1u);
        ASSERT_NE(newer[0].get(), older[0].get());
        const std::vector<std::uint8_t> olderBytes = BytesOf(*older[0]);
        const std::vector<std::uint8_t> newerBytes = BytesOf(*newer[0]);
        ASSERT_NE(olderBytes, newerBytes);
        const std::shared_ptr<COrluneMemoryBuffer> olderPixels = older[0]->GetPixelData();
        const IOrluneTile* const olderObject = older[0].get();
        if (!testCase.bOlderTileHeld) {
            older.clear();
        }

        ASSERT_TRUE(m_spScreen->SetPixel(1, 40, 40, 0x00000000));
        const Tiles third = provider.GetChangedTiles();
        ASSERT_EQ(third.size(), 1u);
        // A tile object nobody holds any more is gone, and a new one may
        // take its address: only a held one must not come back.
        if (testCase.bOlderTileHeld) {
            EXPECT_NE(third[0].get(), olderObject);
        }
        EXPECT_NE(third[0].get(), newer[0].get());
        EXPECT_NE(third[0]->GetPixelData(), olderPixels);
        EXPECT_EQ(std::vector<std::uint8_t>(olderPixels->GetData(), olderPixels->GetData() + olderPixels->GetLength()),
                  olderBytes);
        EXPECT_EQ(BytesOf(*newer[0]), newerBytes);
    }
}

// A receiver on another thread reads its tiles and lets go of them with no
// other hand-over: a cell's tile is written again only after those reads.
TEST_F(TilesProviderTest, TilesLetGoOnAnotherThreadAreWrittenAgainOnlyAfterItsReads) {
    AddScreen(1, 256, 128);
    Platform::System::OverrideMaxHWThreads(2);
    CTilesProvider provider(64, 64, 75);
    std::mutex lock;
    std::condition_variable handed;
    Tiles waiting;
    bool done = false;
    std::size_t read = 0;
    std::thread receiver([&] {
        for (;;) {
            Tiles mine;
            {
                std::unique_lock<std::mutex> guard(lock);
                handed.wait(guard, [&] { return done || !waiting.empty(); });
                if (waiting.empty()) {
                    return;
                }
                mine.swap(waiting);
            }
            for (const auto& tile : mine) {
                read += BytesOf(*tile).size();
            }
        }  // let go of here, after the lock
    });
    for (std::uint32_t frame = 0; frame < 40; ++frame) {
        for (std::uint32_t x = 5; x < 256; x += 64) {
            for (std::uint32_t y = 5; y < 128; y += 64) {
                ASSERT_TRUE(m_spScreen->SetPixel(1, x, y, 0x00010203 * (frame + 1)));
            }
        }
        Tiles tiles = provider.GetChangedTiles();
        ASSERT_EQ(tiles.size(), 4u * 2);
        std::lock_guard<std::mutex> guard(lock);
        waiting.swap(tiles);
        handed.notify_one();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        handed.notify_one();
    }
    receiver.join();
    EXPECT_GT(read, 0u);
}

// Grabbed pictures and pictures of the caller share one cache.
TEST_F(TilesProviderTest, GrabbedAndGivenPicturesCompareWithTheSameCache) {
    AddScreen(1, 200, 100, 4);
    CTilesProvider provider(64, 64, 75);
    OrluneImage given = OrluneImage::CreateRawImage(200, 100, 32, false);
    const auto pixels = MakeScreenPixels(200, 100, 4);
    std::memcpy(given.GetPixelData()->GetData(), pixels.data(), pixels.size());
    ASSERT_EQ(provider.GetChangedTilesInImage(given).size(), 4u * 2);
    EXPECT_TRUE(provider.GetChangedTiles().empty());
    ASSERT_TRUE(m_spScreen->SetPixel(1, 199, 99, 0x00010101));
    EXPECT_EQ(provider.GetChangedTiles().size(), 1u);
    EXPECT_EQ(provider.GetChangedTilesInImage(given).size(), 1u);
    EXPECT_TRUE(provider.GetChangedTilesInImage(given).empty());
    EXPECT_EQ(provider.GetChangedTiles().size(), 1u);
    EXPECT_TRUE(provider.GetChangedTiles().empty());
}

struct ScreenStep {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t tiles;
};

// The grabbed picture and the cache keep their buffers across frames; after
// a size change every tile must be the new picture's, edges included.
TEST_F(TilesProviderTest, ASecondCaptureAfterTheSizeChangesHandsOutTheNewPicture) {
    const ScreenStep steps[] = {{200, 100, 4u * 2}, {130, 70, 3u * 2}, {130, 70, 0}, {300, 150, 5u * 3}};
    Platform::System::OverrideMaxHWThreads(2);
    std::uint32_t seed = 10;
    AddScreen(1, steps[0].width, steps[0].height, seed);
    CTilesProvider provider(64, 64, 75);
    for (const ScreenStep& step : steps) {
        if (step.tiles != 0 && &step != &steps[0]) {
            m_spScreen->RemoveDisplay(1);
            AddScreen(1, step.width, step.height, ++seed);
        }
        const Tiles tiles = provider.GetChangedTiles();
        ASSERT_EQ(tiles.size(), step.tiles) << step.width << "x" << step.height;
        EXPECT_EQ(provider.m_bSizeChanged, step.tiles != 0);
        EXPECT_EQ(provider.GetCaptureSize().m_nWidth, step.width);
        OrluneImage source = OrluneImage::CreateRawImage(static_cast<std::uint16_t>(step.width),
                                                         static_cast<std::uint16_t>(step.height), 32, false);
        const auto pixels = MakeScreenPixels(step.width, step.height, seed);
        std::memcpy(source.GetPixelData()->GetData(), pixels.data(), pixels.size());
        for (const auto& tile : tiles) {
            OrluneImage crop(orlune::eImageRaw);
            ASSERT_TRUE(source.GetCroppedImage(tile->GetGridCol() * 64, tile->GetGridRow() * 64, 64, 64, crop));
            OrluneImage jpeg(orlune::eImageJpeg);
            ASSERT_TRUE(crop.GetAsJpeg(75, jpeg));
            ASSERT_EQ(orlune::test::UsedBytes(jpeg), orlune::test::UsedBytes(*tile))
                << step.width << "x" << step.height << " tile " << int{tile->GetGridRow()} << ","
                << int{tile->GetGridCol()};
        }
    }
}

TEST_F(TilesProviderTest, ResetHandsOutEveryTileAgainWithoutASizeChange) {
    AddScreen(1, 300, 200);
    CTilesProvider provider(64, 64, 75);
    ASSERT_EQ(provider.GetChangedTiles().size(), 5u * 4);
    provider.Reset();
    EXPECT_EQ(provider.GetChangedTiles().size(), 5u * 4);
    EXPECT_FALSE(provider.m_bSizeChanged);
}

TEST_F(TilesProviderTest, AnotherPictureSizeRebuildsTheGrid) {
    AddScreen(1, 1920, 1080);
    m_spScreen->AddDisplay(2, 1920, 0, 1280, 1024);
    CTilesProvider provider(64, 64, 75);
    provider.m_vecSources = {1};
    ASSERT_EQ(provider.GetChangedTiles().size(), 510u);
    ASSERT_TRUE(provider.GetChangedTiles().empty());

    provider.m_vecSources = {1, 2};
    EXPECT_EQ(provider.GetChangedTiles().size(), 50u * 17);
    EXPECT_TRUE(provider.m_bSizeChanged);
    EXPECT_EQ(provider.GetCaptureSize().m_nWidth, 3200u);
}

TEST_F(TilesProviderTest, AWidthChangeWithTheSameNumberOfTilesIsStillANewSize) {
    CTilesProvider provider(64, 64, 75);
    const OrluneImage wide = orlune::test::MakePatternImage(1920, 1080);
    ASSERT_EQ(provider.GetChangedTilesInImage(wide).size(), 510u);
    ASSERT_TRUE(provider.GetChangedTilesInImage(wide).empty());
    const OrluneImage narrower = orlune::test::MakePatternImage(1900, 1080);
    EXPECT_EQ(provider.GetChangedTilesInImage(narrower).size(), 510u);
    EXPECT_TRUE(provider.m_bSizeChanged);
    // A rotated screen has as many cells too.
    const OrluneImage rotated = orlune::test::MakePatternImage(1080, 1920);
    EXPECT_EQ(provider.GetChangedTilesInImage(rotated).size(), 510u);
    EXPECT_TRUE(provider.m_bSizeChanged);
}

TEST_F(TilesProviderTest, NothingGrabbedLeavesTheCacheAndTheSizeFlagAlone) {
    AddScreen(1, 128, 64);
    CTilesProvider provider(64, 64, 75);
    ASSERT_EQ(provider.GetChangedTiles().size(), 2u);
    ASSERT_TRUE(provider.m_bSizeChanged);
    m_spScreen->FailCapture(1, true);
    EXPECT_TRUE(provider.GetChangedTiles().empty());
    EXPECT_TRUE(provider.m_bSizeChanged);
    EXPECT_EQ(provider.GetCaptureSize().m_nWidth, 0u);
    m_spScreen->FailCapture(1, false);
    EXPECT_TRUE(provider.GetChangedTiles().empty());
}

TEST_F(TilesProviderTest, TilesThatCannotBeEncodedAreNotHandedOut) {
    // The encoder refuses a quality above 100, which is passed on unchanged.
    AddScreen(1, 128, 128);
    CTilesProvider provider(64, 64, 101);
    EXPECT_TRUE(provider.GetChangedTiles().empty());
    EXPECT_TRUE(provider.GetChangedTiles().empty());
}

TEST_F(TilesProviderTest, PicturesBeyondTheWireGridAreRefused) {
    CTilesProvider provider(64, 64, 75);
    const OrluneImage tooWide = OrluneImage::CreateRawImage(64 * 127 + 1, 1, 32, true);
    EXPECT_TRUE(provider.GetChangedTilesInImage(tooWide).empty());
    const OrluneImage widest = OrluneImage::CreateRawImage(64 * 127, 1, 32, true);
    EXPECT_EQ(provider.GetChangedTilesInImage(widest).size(), 127u);
    CTilesProvider noTiles(0, 64, 75);
    EXPECT_TRUE(noTiles.GetChangedTilesInImage(widest).empty());
}

// A screen beyond the grid is searched at every frame for as long as it
// stays: its refusal writes a few lines, not one a frame; and the bound is
// known before any capture.
TEST_F(TilesProviderTest, AScreenBeyondTheGridWritesAFewLinesAndIsKnownUpFront) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        bool fits;
    };
    const Case cases[] = {
        {8128, 8128, true}, {8129, 64, false}, {64, 8129, false}, {10240, 5120, false}, {1, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTilesProvider::FitsGrid(c.width, c.height, 64, 64), c.fits) << c.width << " x " << c.height;
    }
    EXPECT_FALSE(CTilesProvider::FitsGrid(64, 64, 0, 64));
    COrluneLogCapture log;
    ASSERT_TRUE(log.IsCapturing());
    CTilesProvider provider(64, 64, 75);
    const OrluneImage tooWide = OrluneImage::CreateRawImage(10240, 1, 32, true);
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_TRUE(provider.GetChangedTilesInImage(tooWide).empty());
    }
    const std::size_t lines =
        log.CountContaining("ERROR", "CTilesProvider::GetChangedTilesInImage - the picture cannot be cut into tiles.");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
}

// Each tile the joiner places must be exactly what encoding the source tile
// here and decoding it again gives: only JPEG's own loss, nothing shifted,
// dropped or mixed between workers.
TEST_F(TilesProviderTest, AFrameWithinTheSoloBudgetIsEncodedByTheCallerAlone) {
    using namespace std::chrono_literals;
    AddScreen(1, 1000, 600, 5);
    Platform::System::OverrideMaxHWThreads(4);
    CTilesProvider reference(64, 64, 75);
    const Tiles expected = reference.GetChangedTiles();
    ASSERT_EQ(expected.size(), 16u * 10);
    ASSERT_EQ(reference.GetLastTeam(), 4u);
    struct Case {
        std::chrono::nanoseconds budget;
        unsigned secondTeam;
    };
    for (const Case& c : {Case{1h, 1}, Case{0ns, 4}, Case{1ns, 4}}) {
        SCOPED_TRACE(c.budget.count());
        CTilesProvider provider(64, 64, 75);
        provider.SetSoloBudget(c.budget);
        // Nothing is known of the first frame's work: the team takes it.
        ASSERT_EQ(provider.GetChangedTiles().size(), expected.size());
        EXPECT_EQ(provider.GetLastTeam(), 4u);
        provider.Reset();
        const Tiles tiles = provider.GetChangedTiles();
        EXPECT_EQ(provider.GetLastTeam(), c.secondTeam);
        ASSERT_EQ(tiles.size(), expected.size());
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            ASSERT_EQ(tiles[i]->GetGridRow(), expected[i]->GetGridRow());
            ASSERT_EQ(tiles[i]->GetGridCol(), expected[i]->GetGridCol());
            const auto bytes = tiles[i]->GetPixelData();
            const auto wanted = expected[i]->GetPixelData();
            ASSERT_EQ(bytes->GetLength(), wanted->GetLength());
            ASSERT_EQ(std::memcmp(bytes->GetData(), wanted->GetData(), bytes->GetLength()), 0) << "tile " << i;
        }
    }
}

TEST_F(TilesProviderTest, ProviderToJoinerGivesTheLocalRoundTripOfEveryTile) {
    AddScreen(1, 1000, 600, 3);
    Platform::System::OverrideMaxHWThreads(4);
    CTilesProvider provider(64, 64, 75);
    const Tiles tiles = provider.GetChangedTiles();
    ASSERT_EQ(tiles.size(), 16u * 10);
    const DemoFrameSize size = provider.GetCaptureSize();
    CTilesJoiner joiner;
    ASSERT_TRUE(joiner.Init(size.m_nWidth, size.m_nHeight, 0, 0, 32, orlune::Rect{}));
    for (const auto& tile : tiles) {
        ASSERT_TRUE(joiner.UpdateTile(tile));
    }
    const std::unique_ptr<IOrluneImage> frame = joiner.GetFrameCopy();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->GetWidth(), 1000);
    ASSERT_EQ(frame->GetHeight(), 600);

    OrluneImage source(orlune::eImageRaw);
    CScreenGrabber grabber;
    ASSERT_EQ(grabber.CaptureAtDefaultSize(source), 1);
    const orlune::JpegHandle decompressor = orlune::MakeJpegDecompressor();
    for (const auto& tile : tiles) {
        const std::uint32_t x = tile->GetGridCol() * 64u;
        const std::uint32_t y = tile->GetGridRow() * 64u;
        OrluneImage crop(orlune::eImageRaw);
        ASSERT_TRUE(source.GetCroppedImage(x, y, 64, 64, crop));
        OrluneImage jpeg(orlune::eImageJpeg);
        ASSERT_TRUE(crop.GetAsJpeg(75, jpeg));
        ASSERT_EQ(orlune::test::UsedBytes(jpeg), orlune::test::UsedBytes(*tile)) << x << "," << y;
        OrluneImage local(orlune::eImageRaw);
        ASSERT_TRUE(jpeg.GetRawFromJpeg(decompressor.get(), local));
        for (std::uint32_t r = 0; r < 64 && y + r < 600; ++r) {
            const std::uint32_t bytes = std::min(64u, 1000 - x) * 4;
            ASSERT_EQ(std::memcmp(local.GetPixelData()->GetData() + r * 64 * 4,
                                  frame->GetPixelData()->GetData() + ((y + r) * 1000 + x) * 4, bytes),
                      0)
                << "tile " << x << "," << y << " row " << r;
        }
    }
}

}  // namespace
