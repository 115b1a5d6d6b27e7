// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include "OrluneQtTestLoop.h"
#include "OrluneQtTestMain.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "capture/CaptureScreenEngine.h"
#include "X11Connection.h"
#include "XvfbServer.h"

namespace orlune {

namespace {

using Tile = std::pair<int, int>;  // column, row

// Ends with the program, after the display layer has closed its connections.
std::unique_ptr<test::XvfbServer> g_pServer;

class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pServer = std::make_unique<test::XvfbServer>();
        if (!g_pServer->Start("1000x700x24", 30000)) {
            g_pServer.reset();
            return;
        }
        setenv("DISPLAY", g_pServer->Name().c_str(), 1);
    }
};

class CaptureEngineX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_pServer) {
            if (test::XvfbServer::FindProgram().empty()) {
                GTEST_SKIP() << "skipped: Xvfb is not installed";
            }
            FAIL() << "Xvfb did not start";
        }
        m_pEngine = QSMFeature::Create<CaptureScreenEngine>();
        m_pEngine->SetCaptureHookForTesting([this](const ScreenRect& tile) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_tiles.emplace_back(tile.x / 64, tile.y / 64);
        });
    }
    void TearDown() override {
        if (m_pEngine) {
            m_pEngine->stop();
            RunMainLoopUntil([this] { return m_pEngine->getState() == 0; });
        }
    }

    // Fills a rectangle of the root window from a client of its own.
    static void Draw(Platform::X11Connection& connection, int x, int y, unsigned width, unsigned height) {
        ::Display* pDisplay = connection.Get();
        GC gc = XCreateGC(pDisplay, connection.Root(), 0, nullptr);
        XSetForeground(pDisplay, gc, 0x00FF8800);
        XSetSubwindowMode(pDisplay, gc, IncludeInferiors);
        XFillRectangle(pDisplay, connection.Root(), gc, x, y, width, height);
        XFreeGC(pDisplay, gc);
        XSync(pDisplay, False);
    }

    bool Reported(const Tile& tile) {
        return RunMainLoopUntil([&] {
            std::lock_guard<std::mutex> lock(m_lock);
            return std::find(m_tiles.begin(), m_tiles.end(), tile) != m_tiles.end();
        });
    }

    // Every tile reported until the marker tile came. Damage taken in one
    // batch is reported top row first, so the marker either lies below and
    // right of the boxes drawn before it or is drawn once their tiles are in.
    std::set<Tile> TilesUntil(const Tile& marker) {
        EXPECT_TRUE(Reported(marker));
        std::lock_guard<std::mutex> lock(m_lock);
        std::set<Tile> tiles(m_tiles.begin(), m_tiles.end());
        tiles.erase(marker);
        m_tiles.clear();
        return tiles;
    }

    std::shared_ptr<CaptureScreenEngine> m_pEngine;
    std::mutex m_lock;
    std::vector<Tile> m_tiles;
};

TEST_F(CaptureEngineX11Test, TheGridIsTheMainDisplays) {
    EXPECT_EQ(m_pEngine->GetDisplayBounds(), (ScreenRect{0, 0, 1000, 700}));
    EXPECT_EQ(m_pEngine->GetColumns(), 16);
    EXPECT_EQ(m_pEngine->GetRows(), 11);
}

TEST_F(CaptureEngineX11Test, ADrawnBoxReportsExactlyTheTilesUnderIt) {
    m_pEngine->start();
    ASSERT_TRUE(RunMainLoopUntil([this] { return m_pEngine->getState() == 2; }));
    Platform::X11Connection connection("");
    ASSERT_TRUE(connection.IsOpen());
    // 130..189 x 70..129: columns 2 and 2 (128..191), rows 1 and 2.
    Draw(connection, 130, 70, 60, 60);
    Draw(connection, 960, 660, 4, 4);
    EXPECT_EQ(TilesUntil({15, 10}), (std::set<Tile>{{2, 1}, {2, 2}}));

    // A box over the screen's edge reports only the tiles inside the grid.
    Draw(connection, 990, 690, 100, 100);
    ASSERT_TRUE(Reported({15, 10}));
    Draw(connection, 0, 0, 1, 1);
    EXPECT_EQ(TilesUntil({0, 0}), (std::set<Tile>{{15, 10}}));
}

TEST_F(CaptureEngineX11Test, AStoppedStatusReportsNothing) {
    m_pEngine->HandleStream(CaptureScreenEngine::kFrameStopped, {{0, 0, 64, 64}});
    m_pEngine->HandleStream(CaptureScreenEngine::kFrameComplete, {{64, 0, 1, 1}});
    std::lock_guard<std::mutex> lock(m_lock);
    EXPECT_EQ(m_tiles, (std::vector<Tile>{{1, 0}}));
}

TEST_F(CaptureEngineX11Test, NothingIsReportedAfterStop) {
    m_pEngine->start();
    ASSERT_TRUE(RunMainLoopUntil([this] { return m_pEngine->getState() == 2; }));
    m_pEngine->stop();
    ASSERT_EQ(m_pEngine->getState(), 0);
    Platform::X11Connection connection("");
    ASSERT_TRUE(connection.IsOpen());
    Draw(connection, 200, 200, 10, 10);
    // Started again, the engine sees the next box only.
    m_pEngine->start();
    ASSERT_TRUE(RunMainLoopUntil([this] { return m_pEngine->getState() == 2; }));
    Draw(connection, 640, 320, 10, 10);
    EXPECT_EQ(TilesUntil({10, 5}), (std::set<Tile>{}));
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new orlune::XServerEnvironment);
    return RunQtTests<QCoreApplication>(argc, argv);
}
