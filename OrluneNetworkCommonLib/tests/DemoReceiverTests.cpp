#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DemoTestSupport.h"
#include "MessageTestSupport.h"
#include "OrluneDemoReceiverEngine.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneImage.h"
#include "OrluneJpegHandle.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoFrameEnd.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageHandShake.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTestGate.h"
#include "OrluneTile.h"
#include "OrluneTestWait.h"
#include "OrluneTransportObject.h"
#include "ScreenGrabber.h"
#include "SyntheticScreenFixture.h"
#include "TileTestSupport.h"
#include "TransportTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Messages = CRecordingGlobalSink::Messages;
using Pixels = std::vector<std::uint8_t>;

constexpr std::uint32_t kReceivedDemoId = 77;
constexpr std::uint32_t kDemoWidth = 640;
constexpr std::uint32_t kDemoHeight = 360;
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// True when the last finished frame the sink got shows exactly pixels.
bool LastFrameIs(const Messages& messages, const Pixels& pixels) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        auto event = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(*it);
        if (event && event->m_pImage && event->m_pImage->GetPixelData()) {
            const auto& buffer = *event->m_pImage->GetPixelData();
            return buffer.GetLength() == pixels.size() &&
                   std::memcmp(buffer.GetData(), pixels.data(), pixels.size()) == 0;
        }
    }
    return false;
}

// What the receiving side must show for the screen now on display 1: every
// 64 x 64 tile encoded and decoded here, placed side by side.
Pixels LocalRoundTrip() {
    OrluneImage source(orlune::eImageRaw);
    CScreenGrabber grabber;
    if (grabber.CaptureAtDefaultSize(source) != 1) {
        return {};
    }
    const std::uint32_t width = source.GetWidth();
    const std::uint32_t height = source.GetHeight();
    Pixels expected(std::size_t{width} * height * 4);
    const orlune::JpegHandle decompressor = orlune::MakeJpegDecompressor();
    for (std::uint32_t y = 0; y < height; y += 64) {
        for (std::uint32_t x = 0; x < width; x += 64) {
            OrluneImage crop(orlune::eImageRaw);
            OrluneImage jpeg(orlune::eImageJpeg);
            OrluneImage decoded(orlune::eImageRaw);
            if (!source.GetCroppedImage(x, y, 64, 64, crop) || !crop.GetAsJpeg(75, jpeg) ||
                !jpeg.GetRawFromJpeg(decompressor.get(), decoded)) {
                return {};
            }
            const std::uint32_t columns = std::min(64u, width - x);
            for (std::uint32_t r = 0; r < 64 && y + r < height; ++r) {
                std::memcpy(expected.data() + (std::size_t{y + r} * width + x) * 4,
                            decoded.GetPixelData()->GetData() + std::size_t{r} * 64 * 4, columns * 4);
            }
        }
    }
    return expected;
}

// A connecting engine that keeps the base's handshake.
class CHandshakingEngine : public COrluneTransportEngine, public std::enable_shared_from_this<CHandshakingEngine> {
public:
    using COrluneTransportEngine::COrluneTransportEngine;
    ~CHandshakingEngine() override { ShutdownQueue(); }
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override { return shared_from_this(); }
};

class DemoReceiverTest : public orlune::test::SyntheticScreenFixture {
protected:
    void SetUp() override {
        SyntheticScreenFixture::SetUp();
        m_spScreen->AddDisplay(1, 0, 0, kDemoWidth, kDemoHeight, true);
        ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(kDemoWidth, kDemoHeight, 1)));
    }
    void TearDown() override {
        for (auto& receiver : m_vecReceivers) {
            receiver->Stop();
        }
        if (m_spSender) {
            m_spSender->Stop();
        }
        SyntheticScreenFixture::TearDown();
    }

    void StartSender(std::uint8_t fps = 30) {
        for (int attempt = 0; attempt < 5 && !m_spSender; ++attempt) {
            auto candidate = std::make_shared<COrluneDemoSenderEngine>(kTestTeacherId, OrluneFreeTcpPort(),
                                                                       kReceivedDemoId, nullptr);
            candidate->SetFPS(fps);
            if (candidate->Start() &&
                OrluneWaitUntil([&] { return candidate->GetConnectionState() != orlune::eConnecting; }) &&
                candidate->GetConnectionState() == orlune::eConnected) {
                m_spSender = candidate;
            } else {
                candidate->Stop();
            }
        }
        ASSERT_TRUE(m_spSender);
    }

    // A receiver engine connected to port with a recording sink.
    // A shown-frame limit of 0 x 0 sets no side bound, an area of 0 none.
    std::shared_ptr<CRecordingGlobalSink> StartReceiver(std::uint16_t mcsId, std::uint16_t port,
                                                        std::uint32_t demoId = kReceivedDemoId,
                                                        std::uint32_t widthLimit = 0, std::uint32_t heightLimit = 0,
                                                        std::uint64_t areaLimit = 0) {
        auto sink = std::make_shared<CRecordingGlobalSink>();
        return StartReceiver(mcsId, port, sink, demoId, widthLimit, heightLimit, areaLimit) ? sink : nullptr;
    }

    bool StartReceiver(std::uint16_t mcsId, std::uint16_t port, const std::shared_ptr<IOrluneGlobalEvents>& sink,
                       std::uint32_t demoId = kReceivedDemoId, std::uint32_t widthLimit = 0,
                       std::uint32_t heightLimit = 0, std::uint64_t areaLimit = 0,
                       std::uint64_t backlogLimit = 64u * 1024 * 1024) {
        COrluneDemoReceiverEngine::Limits limits;
        limits.m_nBacklogBytes = backlogLimit;
        limits.m_nShownWidth = widthLimit;
        limits.m_nShownHeight = heightLimit;
        limits.m_nShownPixels = areaLimit;
        auto receiver = std::make_shared<COrluneDemoReceiverEngine>(mcsId, kLoopback, port, demoId, limits);
        receiver->Advise(sink);
        receiver->SetSocketTimeout(10);
        if (!receiver->Start()) {
            return false;
        }
        m_vecReceivers.push_back(receiver);
        return true;
    }

    std::shared_ptr<COrluneDemoSenderEngine> m_spSender;
    std::vector<std::shared_ptr<COrluneDemoReceiverEngine>> m_vecReceivers;
};

// Keeps the engine's queue worker inside its first dispatch until the gate
// opens.
class CHoldingSink : public IOrluneGlobalEvents {
public:
    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& /*message*/) override {
        m_gate.Pass();
        return true;
    }
    COrluneTestGate m_gate;
};

// Matches every frame as it arrives against the pictures the screen may show
// and keeps only which one it was. Keeping the frames themselves would cost a
// whole-screen copy per frame end, and a slow machine, which takes longer
// over each step, would pile up more of them to hold and check.
class CFrameMatchingSink : public IOrluneGlobalEvents {
public:
    static constexpr int kNoFrameYet = -1;

    explicit CFrameMatchingSink(std::vector<Pixels> pictures) : m_vecPictures(std::move(pictures)) {}

    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        if (message && message->GetMsgType() == orlune::eEventNetworkError) {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nErrors;
            return true;
        }
        auto event = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(message);
        if (!event || !event->m_pImage || !event->m_pImage->GetPixelData()) {
            return true;
        }
        const auto& buffer = *event->m_pImage->GetPixelData();
        const auto match = std::find_if(m_vecPictures.begin(), m_vecPictures.end(), [&](const Pixels& picture) {
            return buffer.GetLength() == picture.size() &&
                   std::memcmp(buffer.GetData(), picture.data(), picture.size()) == 0;
        });
        std::lock_guard<std::mutex> lock(m_lock);
        if (match == m_vecPictures.end()) {
            ++m_nStrangers;
        } else {
            m_nLast = static_cast<int>(match - m_vecPictures.begin());
        }
        m_changed.notify_all();
        return true;
    }

    // Waits until the last frame that matched was pictures[index].
    bool WaitForLast(std::size_t index) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 60s, [&] { return m_nLast == static_cast<int>(index); });
    }
    std::size_t Strangers() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nStrangers;
    }
    std::size_t Errors() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nErrors;
    }

private:
    const std::vector<Pixels> m_vecPictures;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_nLast = kNoFrameYet;
    std::size_t m_nStrangers = 0;
    std::size_t m_nErrors = 0;
};

// A sender played by the test: accepts one receiver and sends what the test
// says.
struct FakeSender {
    COrluneTestTcpPeer peer;
    bool Send(const COrluneMessageBase& message) { return peer.Write(orlune::test::SaveToBytes(message)); }
};

// ---------------------------------------------------------------- the base's own connection

TEST(TransportEngineConnect, TheDefaultHandshakeAdmitsTheConnectionAndSendsTheOwnId) {
    COrluneTestTcpPeer peer;
    auto engine = std::make_shared<CHandshakingEngine>(1042);
    ASSERT_TRUE(engine->StartReceiveDataEngine(kLoopback, peer.Port(), true, 1777));
    ASSERT_TRUE(peer.Accept());
    std::vector<std::uint8_t> bytes;
    const auto expected = orlune::test::SaveToBytes([] {
        COrluneMessageHandShake handShake;
        handShake.m_nMCSId = 1042;
        return handShake;
    }());
    ASSERT_TRUE(peer.Read(expected.size(), bytes));
    EXPECT_EQ(bytes, expected);
    auto object = engine->FindTransportObject(orlune::eTransportObjectReceive, 1777);
    ASSERT_TRUE(object) << "the object carries the MCS id it was given";
    EXPECT_EQ(object->GetAdmissionState(), orlune::eTransportObjectAdmitted);
    EXPECT_TRUE(engine->StopReceiveDataEngine(true));
    EXPECT_EQ(engine->GetTransportObjectCount(orlune::eTransportObjectReceive), 0u);
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(peer.ReadToEnd(rest));
}

TEST(TransportEngineConnect, AConnectionNobodyTakesReachesTheSinkAsAConnectError) {
    auto engine = std::make_shared<CHandshakingEngine>(1042);
    // The base reports errors through OnErrorEvent, which it ignores: the
    // object's error still arrives there, so watch it.
    struct CWatchingEngine : CHandshakingEngine {
        using CHandshakingEngine::CHandshakingEngine;
        void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override {
            std::lock_guard<std::mutex> lock(m_lock);
            m_spError = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
            m_changed.notify_all();
        }
        std::mutex m_lock;
        std::condition_variable m_changed;
        std::shared_ptr<COrluneEventNetworkError> m_spError;
    };
    auto watching = std::make_shared<CWatchingEngine>(1042);
    ASSERT_TRUE(watching->StartReceiveDataEngine(kLoopback, OrluneFreeTcpPort(), false, 0));
    std::unique_lock<std::mutex> lock(watching->m_lock);
    ASSERT_TRUE(watching->m_changed.wait_for(lock, 20s, [&] { return watching->m_spError != nullptr; }));
    EXPECT_EQ(watching->m_spError->m_eErrorCategory, orlune::eConnect);
    lock.unlock();
    watching->StopReceiveDataEngine(true);
}

// ---------------------------------------------------------------- end to end

// Two receivers of one sender: every frame they hand on is exactly the local
// JPEG round trip of a picture that was on the screen, and both follow the
// screen as it changes.
TEST_F(DemoReceiverTest, TwoReceiversShowTheLocalRoundTripOfTheScreenFrameAfterFrame) {
    // The first picture, a new one, a line across a few tiles of that, then
    // another new one; each goes on the screen at once, so no frame may show
    // half of it. What each must look like is worked out before the stream
    // starts.
    std::vector<Pixels> screens{orlune::test::MakeScreenPixels(kDemoWidth, kDemoHeight, 1),
                                orlune::test::MakeScreenPixels(kDemoWidth, kDemoHeight, 2)};
    screens.push_back(screens.back());
    for (std::uint32_t x = 100; x < 300; ++x) {
        std::memcpy(screens.back().data() + (std::size_t{150} * kDemoWidth + x) * 4, "\xFF\x00\x00\xFF", 4);
    }
    screens.push_back(orlune::test::MakeScreenPixels(kDemoWidth, kDemoHeight, 4));
    std::vector<Pixels> shown;
    for (const auto& screen : screens) {
        ASSERT_TRUE(m_spScreen->SetPicture(1, screen));
        shown.push_back(LocalRoundTrip());
        ASSERT_FALSE(shown.back().empty());
    }
    ASSERT_TRUE(m_spScreen->SetPicture(1, screens.front()));

    // A receiver copies the whole screen at every frame end, changed or not.
    // At a pace a slow machine cannot keep up with, frame ends would queue
    // faster than they are handled and each wait would grow with the run; two
    // frames a second leave a loaded machine room to spare.
    StartSender(2);
    auto first = std::make_shared<CFrameMatchingSink>(shown);
    auto second = std::make_shared<CFrameMatchingSink>(shown);
    ASSERT_TRUE(StartReceiver(1005, m_spSender->GetPort(), first));
    ASSERT_TRUE(StartReceiver(1006, m_spSender->GetPort(), second));
    for (std::size_t picture = 0; picture < screens.size(); ++picture) {
        if (picture > 0) {
            ASSERT_TRUE(m_spScreen->SetPicture(1, screens[picture]));
        }
        for (auto& sink : {first, second}) {
            ASSERT_TRUE(sink->WaitForLast(picture)) << "picture " << picture;
        }
    }
    for (auto& sink : {first, second}) {
        EXPECT_EQ(sink->Strangers(), 0u) << "a frame that was never on the screen";
        EXPECT_EQ(sink->Errors(), 0u);
    }
}

TEST_F(DemoReceiverTest, ALateJoinerGetsTheWholeScreen) {
    StartSender();
    auto early = StartReceiver(1005, m_spSender->GetPort());
    ASSERT_TRUE(early);
    ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(kDemoWidth, kDemoHeight, 9)));
    const Pixels expected = LocalRoundTrip();
    ASSERT_TRUE(early->WaitFor([&](const Messages& m) { return LastFrameIs(m, expected); }));
    auto late = StartReceiver(1006, m_spSender->GetPort());
    ASSERT_TRUE(late);
    ASSERT_TRUE(late->WaitFor([&](const Messages& m) { return LastFrameIs(m, expected); }));
}

TEST_F(DemoReceiverTest, AWrongDemoIdEndsInAConnectionErrorAndNoFrame) {
    StartSender();
    auto sink = StartReceiver(1005, m_spSender->GetPort(), kReceivedDemoId + 1);
    ASSERT_TRUE(sink);
    ASSERT_TRUE(sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) >= 1; }));
    for (const auto& message : sink->Snapshot()) {
        auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
        ASSERT_TRUE(error) << "nothing but errors";
        EXPECT_EQ(error->m_eErrorSource, orlune::eDemoEngine);
    }
}

TEST_F(DemoReceiverTest, TheCursorArrivesRelativeToTheDesktopOriginAndOtherMessagesAreDropped) {
    FakeSender sender;
    auto sink = StartReceiver(1005, sender.peer.Port());
    ASSERT_TRUE(sink);
    ASSERT_TRUE(sender.peer.Accept());
    std::vector<std::uint8_t> bytes;
    COrluneMessageConnectRequest expected;
    expected.m_nSourceId = 1005;
    expected.m_nTargetId = kReceivedDemoId;
    const auto request = orlune::test::SaveToBytes(expected);
    ASSERT_TRUE(sender.peer.Read(request.size(), bytes));
    EXPECT_EQ(bytes, request);

    COrluneMessageDemoMoveCursor beforeActivation;
    beforeActivation.m_nXPosition = 90;
    beforeActivation.m_nYPosition = 60;
    ASSERT_TRUE(sender.Send(beforeActivation));
    COrluneMessageDemoActivate activate;
    activate.m_nDesktopWidth = 128;
    activate.m_nDesktopHeight = 64;
    activate.m_nDesktopOriginX = 100;
    activate.m_nDesktopOriginY = 50;
    activate.m_nBitsPerPixel = 32;
    activate.m_nClippedRectRight = 128;
    activate.m_nClippedRectBottom = 64;
    ASSERT_TRUE(sender.Send(activate));
    // Not a message of the demo channel: it must not reach the sinks.
    COrluneMessageHandShake stray;
    stray.m_nMCSId = 1;
    ASSERT_TRUE(sender.Send(stray));
    ASSERT_TRUE(sender.Send(beforeActivation));
    ASSERT_TRUE(sender.Send(COrluneMessageDemoFrameEnd()));

    ASSERT_TRUE(sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventUpdateFrame) == 1; }));
    const Messages got = sink->Snapshot();
    ASSERT_EQ(got.size(), 3u);
    auto unmoved = std::dynamic_pointer_cast<COrluneMessageDemoMoveCursor>(got[0]);
    auto moved = std::dynamic_pointer_cast<COrluneMessageDemoMoveCursor>(got[1]);
    ASSERT_TRUE(unmoved && moved);
    EXPECT_EQ(unmoved->m_nXPosition, 90);
    EXPECT_EQ(unmoved->m_nYPosition, 60);
    EXPECT_EQ(moved->m_nXPosition, -10);
    EXPECT_EQ(moved->m_nYPosition, 10);
    auto frame = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(got[2]);
    ASSERT_TRUE(frame && frame->m_pImage);
}

TEST_F(DemoReceiverTest, FrameEndsWithoutAFrameGiveNothingAndHostileGeometryIsRefused) {
    FakeSender sender;
    auto sink = StartReceiver(1005, sender.peer.Port());
    ASSERT_TRUE(sink);
    ASSERT_TRUE(sender.peer.Accept());
    // Before any geometry; then geometries the joiner must refuse.
    ASSERT_TRUE(sender.Send(COrluneMessageDemoFrameEnd()));
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::uint16_t bpp;
    };
    const Case hostile[] = {{0, 0, 32}, {65535, 65535, 32}, {100, 100, 24}, {100, 100, 256}};
    for (const auto& c : hostile) {
        COrluneMessageDemoActivate activate;
        activate.m_nDesktopWidth = c.width;
        activate.m_nDesktopHeight = c.height;
        activate.m_nBitsPerPixel = c.bpp;
        activate.m_nClippedRectRight = static_cast<std::int16_t>(c.width);
        activate.m_nClippedRectBottom = static_cast<std::int16_t>(c.height);
        ASSERT_TRUE(sender.Send(activate));
        // A tile far outside any frame.
        COrluneMessageDemoTile tile;
        tile.SetTile(orlune::test::MakeJpegTile(100, 100, 64, 64, 32, std::vector<std::uint8_t>(32, 0xFF)));
        sender.Send(tile);
        ASSERT_TRUE(sender.Send(COrluneMessageDemoFrameEnd()));
    }
    // The marker: a cursor after everything else.
    COrluneMessageDemoMoveCursor marker;
    marker.m_nXPosition = 7;
    ASSERT_TRUE(sender.Send(marker));
    ASSERT_TRUE(sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eDemoMoveCursor) == 1; }));
    const Messages got = sink->Snapshot();
    EXPECT_EQ(CountOfType(got, orlune::eEventUpdateFrame), 0u) << "no frame came before the marker";
    // Besides the marker only the one report that nothing can be shown.
    EXPECT_EQ(CountOfType(got, orlune::eEventGlobal), 1u);
    EXPECT_EQ(got.size(), 2u);
}

// Each activation is followed by a frame end and a numbered cursor, so that
// every case is over before the next one begins. The limit: 400 x 300 on
// the sides, 400 x 250 in area.
TEST_F(DemoReceiverTest, AGeometryBeyondTheShownFrameLimitIsRefusedAndForgetsTheFrameHeld) {
    FakeSender sender;
    auto sink = StartReceiver(1005, sender.peer.Port(), kReceivedDemoId, 400, 300, 400 * 250);
    ASSERT_TRUE(sink);
    ASSERT_TRUE(sender.peer.Accept());
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        bool shown;
    };
    const Case cases[] = {
        {400, 250, true},
        // Refused after a frame was held: that frame is not shown again.
        {401, 250, false},
        {200, 100, true},
        {300, 301, false},
        // Within the sides, beyond the area.
        {400, 300, false},
        {334, 300, false},
        {333, 300, true},
        {8192, 8192, false},
        // The high bits of a side are not part of it.
        {0x10000u + 400, 250, true},
    };
    std::size_t frames = 0;
    std::int16_t marker = 0;
    for (const auto& c : cases) {
        COrluneMessageDemoActivate activate;
        activate.m_nDesktopWidth = c.width;
        activate.m_nDesktopHeight = c.height;
        activate.m_nBitsPerPixel = 32;
        activate.m_nClippedRectRight = static_cast<std::int16_t>(c.width & 0xFFFF);
        activate.m_nClippedRectBottom = static_cast<std::int16_t>(c.height);
        ASSERT_TRUE(sender.Send(activate));
        ASSERT_TRUE(sender.Send(COrluneMessageDemoFrameEnd()));
        COrluneMessageDemoMoveCursor cursor;
        cursor.m_nXPosition = ++marker;
        ASSERT_TRUE(sender.Send(cursor));
        ASSERT_TRUE(sink->WaitFor([&](const Messages& m) {
            return CountOfType(m, orlune::eDemoMoveCursor) == static_cast<std::size_t>(marker);
        }));
        const Messages got = sink->Snapshot();
        frames += c.shown ? 1 : 0;
        EXPECT_EQ(CountOfType(got, orlune::eEventUpdateFrame), frames) << c.width << " x " << c.height;
        if (c.shown) {
            ASSERT_GE(got.size(), 2u);
            auto frame = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(got[got.size() - 2]);
            ASSERT_TRUE(frame && frame->m_pImage) << c.width << " x " << c.height;
            EXPECT_EQ(frame->m_pImage->GetWidth(), c.width & 0xFFFF);
            EXPECT_EQ(frame->m_pImage->GetHeight(), c.height);
        }
    }
}

// A JPEG tile of one colour (blue, green, red, alpha in a little-endian word).
std::shared_ptr<OrluneTile> SolidTile(std::uint16_t width, std::uint16_t height, std::uint32_t bgra) {
    OrluneImage raw = OrluneImage::CreateRawImage(width, height, 32, true);
    auto* pixels = reinterpret_cast<std::uint32_t*>(raw.GetPixelData()->GetData());
    std::fill(pixels, pixels + std::size_t{width} * height, bgra);
    auto tile = std::make_shared<OrluneTile>(orlune::eImageJpeg);
    EXPECT_TRUE(raw.GetAsJpeg(90, *tile));
    return tile;
}

// The same picture at another grid place, its bytes shared.
std::shared_ptr<IOrluneTile> PlacedAt(const OrluneTile& tile, int row, int column) {
    auto placed = std::make_shared<OrluneTile>(orlune::eImageJpeg);
    placed->SetWidth(tile.GetWidth());
    placed->SetHeight(tile.GetHeight());
    placed->SetPixelDepth(tile.GetPixelDepth());
    placed->SetPixelData(tile.GetPixelData());
    placed->SetGridRow(static_cast<std::int8_t>(row));
    placed->SetGridCol(static_cast<std::int8_t>(column));
    return placed;
}

// The teacher's pattern: each quarter of the screen in a colour of its own.
constexpr std::uint32_t kQuarterColours[4] = {0xFF1E1EC8u, 0xFF1EC81Eu, 0xFFC81E1Eu, 0xFF1EC8C8u};

bool NearColour(std::uint32_t pixel, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int got = static_cast<int>((pixel >> shift) & 0xFF);
        const int wanted = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(got - wanted) > 4) {
            return false;
        }
    }
    return true;
}

// A receiver left with the bound it has by itself (no limit set) joins the
// screen of every real teacher, from a small one to 8K, whatever the size of
// this computer's screen: the picture is scaled to fit where it is shown.
// The sender sends the teacher's pattern in large tiles, each in the colour
// of its quarter.
TEST_F(DemoReceiverTest, EveryRealTeachersScreenIsJoinedWithItsPatternUnderTheReceiversOwnBound) {
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
    };
    const Case cases[] = {{640, 480}, {1600, 1000}, {3840, 2160}, {7680, 4320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        FakeSender sender;
        auto sink = std::make_shared<CRecordingGlobalSink>();
        auto receiver =
            std::make_shared<COrluneDemoReceiverEngine>(1005, kLoopback, sender.peer.Port(), kReceivedDemoId);
        receiver->Advise(sink);
        receiver->SetSocketTimeout(10);
        ASSERT_TRUE(receiver->Start());
        m_vecReceivers.push_back(receiver);
        ASSERT_TRUE(sender.peer.Accept());
        COrluneMessageDemoActivate activate;
        activate.m_nDesktopWidth = c.width;
        activate.m_nDesktopHeight = c.height;
        activate.m_nBitsPerPixel = 32;
        activate.m_nClippedRectRight = static_cast<std::int16_t>(c.width);
        activate.m_nClippedRectBottom = static_cast<std::int16_t>(c.height);
        ASSERT_TRUE(sender.Send(activate));
        // Four or eight tiles a side, none above 1024 pixels.
        const int across = c.width / 4 <= 1024 ? 4 : 8;
        const int down = c.height / 4 <= 1024 ? 4 : 8;
        const auto tileWidth = static_cast<std::uint16_t>(c.width / across);
        const auto tileHeight = static_cast<std::uint16_t>(c.height / down);
        std::vector<std::shared_ptr<OrluneTile>> quarters;
        for (const std::uint32_t colour : kQuarterColours) {
            quarters.push_back(SolidTile(tileWidth, tileHeight, colour));
        }
        for (int row = 0; row < down; ++row) {
            for (int column = 0; column < across; ++column) {
                const int quarter = (row >= down / 2 ? 2 : 0) + (column >= across / 2 ? 1 : 0);
                COrluneMessageDemoTile tile;
                tile.SetTile(PlacedAt(*quarters[static_cast<std::size_t>(quarter)], row, column));
                ASSERT_TRUE(sender.Send(tile));
            }
        }
        ASSERT_TRUE(sender.Send(COrluneMessageDemoFrameEnd()));
        // A refusal ends the wait as well: no frame would come.
        ASSERT_TRUE(sink->WaitFor([](const Messages& m) {
            return CountOfType(m, orlune::eEventUpdateFrame) == 1 || CountOfType(m, orlune::eEventGlobal) != 0;
        }));
        ASSERT_EQ(CountOfType(sink->Snapshot(), orlune::eEventGlobal), 0u) << "refused";
        const auto frame = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(sink->Snapshot().back());
        ASSERT_TRUE(frame && frame->m_pImage && frame->m_pImage->GetPixelData());
        ASSERT_EQ(frame->m_pImage->GetWidth(), c.width);
        ASSERT_EQ(frame->m_pImage->GetHeight(), c.height);
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(frame->m_pImage->GetPixelData()->GetData());
        for (int quarter = 0; quarter < 4; ++quarter) {
            const std::size_t x = c.width / 4 + (quarter % 2) * c.width / 2;
            const std::size_t y = c.height / 4 + (quarter / 2) * c.height / 2;
            EXPECT_TRUE(NearColour(pixels[y * c.width + x], kQuarterColours[quarter]))
                << "quarter " << quarter << " is " << std::hex << pixels[y * c.width + x];
        }
        receiver->Stop();
        m_vecReceivers.pop_back();
    }
}

// A geometry no real screen has would leave nothing to show: the sinks are
// told so once (a global event of the receiver's code), however many such
// geometries follow, and nothing is shown meanwhile.
TEST_F(DemoReceiverTest, AGeometryOfNoRealScreenIsReportedOnceAsNotShowable) {
    FakeSender sender;
    auto sink = std::make_shared<CRecordingGlobalSink>();
    auto receiver = std::make_shared<COrluneDemoReceiverEngine>(1005, kLoopback, sender.peer.Port(), kReceivedDemoId);
    receiver->Advise(sink);
    receiver->SetSocketTimeout(10);
    ASSERT_TRUE(receiver->Start());
    m_vecReceivers.push_back(receiver);
    ASSERT_TRUE(sender.peer.Accept());
    EXPECT_FALSE(receiver->CannotShow());
    // First 200 MiB of frame, which the tile joiner would still take (its
    // sides and size are within its own limits) and only the receiver's
    // bound of 192 MiB refuses; then 1 GiB and 512 MiB, far past any screen.
    const std::uint16_t impossible[][2] = {{8192, 6400}, {16384, 16384}, {16384, 8192}, {65535, 2048}};
    std::int16_t marker = 0;
    for (const auto& size : impossible) {
        for (const auto& bytes : orlune::test::DemoGeometryProbe(size[0], size[1], ++marker)) {
            ASSERT_TRUE(sender.peer.Write(bytes));
        }
    }
    ASSERT_TRUE(sink->WaitFor([&](const Messages& m) {
        return CountOfType(m, orlune::eDemoMoveCursor) == static_cast<std::size_t>(marker);
    }));
    const Messages got = sink->Snapshot();
    EXPECT_EQ(CountOfType(got, orlune::eEventUpdateFrame), 0u);
    ASSERT_EQ(CountOfType(got, orlune::eEventGlobal), 1u);
    const auto report =
        std::find_if(got.begin(), got.end(), [](const auto& m) { return m->GetMsgType() == orlune::eEventGlobal; });
    ASSERT_EQ(report, got.begin()) << "reported at the first refusal";
    EXPECT_EQ(std::dynamic_pointer_cast<COrluneEventGlobal>(*report)->nType,
              COrluneDemoReceiverEngine::kCannotShowEvent);
    EXPECT_TRUE(receiver->CannotShow());
    EXPECT_EQ(receiver->GetHeldFrameBytes(), 0u);
}

// The sender's connection ends after a frame: the picture held for it goes
// with it, as it does when the engine stops.
TEST_F(DemoReceiverTest, TheFrameHeldIsLetGoOfWhenTheConnectionEndsOrTheEngineStops) {
    for (const bool stop : {false, true}) {
        FakeSender sender;
        auto sink = StartReceiver(1005, sender.peer.Port());
        ASSERT_TRUE(sink);
        ASSERT_TRUE(sender.peer.Accept());
        auto& receiver = m_vecReceivers.back();
        COrluneMessageDemoActivate activate;
        activate.m_nDesktopWidth = 256;
        activate.m_nDesktopHeight = 128;
        activate.m_nBitsPerPixel = 32;
        activate.m_nClippedRectRight = 256;
        activate.m_nClippedRectBottom = 128;
        ASSERT_TRUE(sender.Send(activate));
        ASSERT_TRUE(sender.Send(COrluneMessageDemoFrameEnd()));
        ASSERT_TRUE(sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventUpdateFrame) == 1; }));
        EXPECT_EQ(receiver->GetHeldFrameBytes(), 256u * 128 * 4) << "stop " << stop;
        if (stop) {
            ASSERT_TRUE(receiver->Stop());
        } else {
            sender.peer.Close();
        }
        EXPECT_TRUE(OrluneWaitUntil([&] { return receiver->GetHeldFrameBytes() == 0; }, 60s)) << "stop " << stop;
    }
}

// A sender that stops in the middle of a message is cut off once the
// socket's time-out runs out, rather than holding the connection.
TEST_F(DemoReceiverTest, ASenderThatStopsMidMessageIsClosedAtTheTimeOut) {
    FakeSender sender;
    auto sink = std::make_shared<CRecordingGlobalSink>();
    auto receiver = std::make_shared<COrluneDemoReceiverEngine>(1005, kLoopback, sender.peer.Port(), kReceivedDemoId);
    receiver->Advise(sink);
    receiver->SetSocketTimeout(2);
    ASSERT_TRUE(receiver->Start());
    m_vecReceivers.push_back(receiver);
    ASSERT_TRUE(sender.peer.Accept());
    // A whole header, and the body but for its last byte.
    COrluneMessageDemoActivate activate;
    std::vector<std::uint8_t> bytes = orlune::test::SaveToBytes(activate);
    ASSERT_GT(bytes.size(), 12u);
    bytes.pop_back();
    ASSERT_TRUE(sender.peer.Write(bytes));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(sender.peer.ReadToEnd(rest, 60s));
    EXPECT_TRUE(sink->WaitFor([](const Messages& m) {
        return std::any_of(m.begin(), m.end(), [](const std::shared_ptr<COrluneMessageBase>& message) {
            const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
            return error && error->m_eErrorCategory == orlune::eReceiveTimedOut;
        });
    }));
}

// ---------------------------------------------------------------- lifecycle and cursor

TEST_F(DemoReceiverTest, StartTwiceConnectsOnceAndAStoppedEngineDoesNotStartAgain) {
    COrluneLogCapture log;
    FakeSender sender;
    auto sink = StartReceiver(1005, sender.peer.Port());
    ASSERT_TRUE(sink);
    auto& receiver = m_vecReceivers.back();
    EXPECT_TRUE(receiver->Start());
    ASSERT_TRUE(sender.peer.Accept());
    ASSERT_TRUE(OrluneWaitUntil([&] { return receiver->GetConnectionState() == orlune::eConnected; }));
    EXPECT_EQ(receiver->GetTransportObjectCount(orlune::eTransportObjectReceive), 1u);
    EXPECT_TRUE(receiver->Stop());
    EXPECT_FALSE(receiver->Start());
    EXPECT_EQ(receiver->GetConnectionState(), orlune::eDisconnected);
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(sender.peer.ReadToEnd(rest));
    EXPECT_EQ(log.Count("ERROR", "COrluneDemoReceiverEngine::Start - failed to queue message."), 1u);
}

TEST_F(DemoReceiverTest, TheDisplayOptionHidesTheCursorAndStopShowsItAgain) {
    FakeSender sender;
    auto sink = StartReceiver(1005, sender.peer.Port());
    ASSERT_TRUE(sink);
    auto& receiver = m_vecReceivers.back();
    ASSERT_TRUE(sender.peer.Accept());
    ASSERT_TRUE(OrluneWaitUntil([&] { return receiver->GetConnectionState() == orlune::eConnected; }));
    EXPECT_TRUE(receiver->SetDisplayOption(IDemoData::eWindow));
    ASSERT_TRUE(OrluneWaitUntil([&] { return !m_spScreen->IsPointerShown(); }));
    EXPECT_TRUE(receiver->SetDisplayOption(IDemoData::eFullScreen));
    ASSERT_TRUE(OrluneWaitUntil([&] { return m_spScreen->IsPointerShown(); }));
    EXPECT_TRUE(receiver->SetDisplayOption(IDemoData::eMiniaturizedWindow));
    ASSERT_TRUE(OrluneWaitUntil([&] { return !m_spScreen->IsPointerShown(); }));
    EXPECT_TRUE(receiver->Stop());
    EXPECT_TRUE(m_spScreen->IsPointerShown());
    // After the stop the option is applied at once.
    COrluneLogCapture log;
    EXPECT_TRUE(receiver->SetDisplayOption(IDemoData::eWindow));
    EXPECT_FALSE(m_spScreen->IsPointerShown());
    EXPECT_EQ(log.Count("ERROR", "COrluneDemoReceiverEngine::SetDisplayOption - failed to queue message."), 1u);
}

TEST_F(DemoReceiverTest, StopWhileTheConnectionIsPendingStopsAndShowsTheCursor) {
    // Nobody listens on the port: the attempt fails later and is reported,
    // while the engine stays Connecting.
    auto sink = StartReceiver(1005, OrluneFreeTcpPort());
    ASSERT_TRUE(sink);
    auto& receiver = m_vecReceivers.back();
    ASSERT_TRUE(Platform::Cursor::Show(false));
    ASSERT_TRUE(sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) >= 1; }));
    auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(sink->Snapshot().front());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->m_eErrorSource, orlune::eDemoEngine);
    EXPECT_EQ(error->m_eErrorCategory, orlune::eConnect);
    EXPECT_EQ(receiver->GetConnectionState(), orlune::eConnecting);
    EXPECT_TRUE(receiver->Stop());
    EXPECT_EQ(receiver->GetConnectionState(), orlune::eDisconnected);
    EXPECT_TRUE(m_spScreen->IsPointerShown());
    EXPECT_EQ(receiver->GetTransportObjectCount(orlune::eTransportObjectReceive), 0u);
}

// The stop's event waits behind everything the sender sent before it; a
// receiver slower than its sender has a long queue, so none of it is
// worked on once the stop is asked for (each would leave a log line here).
TEST_F(DemoReceiverTest, WhatWaitsInTheQueueWhenAStopIsAskedForIsNotWorkedOn) {
    FakeSender sender;
    auto sink = std::make_shared<CHoldingSink>();
    auto receiver = std::make_shared<COrluneDemoReceiverEngine>(1005, kLoopback, sender.peer.Port(), kReceivedDemoId);
    receiver->Advise(sink);
    ASSERT_TRUE(receiver->Start());
    m_vecReceivers.push_back(receiver);
    ASSERT_TRUE(sender.peer.Accept());
    ASSERT_TRUE(sender.Send(COrluneMessageDemoMoveCursor()));
    ASSERT_TRUE(sink->m_gate.WaitReached());
    COrluneLogCapture log;
    // Queued behind the held cursor as the network thread queues what
    // arrives: geometries the joiner refuses, and frame ends without a frame.
    for (int i = 0; i < 20; ++i) {
        auto activate = std::make_shared<COrluneMessageDemoActivate>();
        activate->m_nDesktopWidth = 100;
        activate->m_nDesktopHeight = 100;
        activate->m_nBitsPerPixel = 24;
        ASSERT_TRUE(receiver->AddMessage(activate));
        ASSERT_TRUE(receiver->AddMessage(std::make_shared<COrluneMessageDemoFrameEnd>()));
    }
    std::thread stopper([&] { receiver->Stop(); });
    const bool stopping = OrluneWaitUntil([&] { return receiver->GetConnectionState() == orlune::eDisconnecting; });
    sink->m_gate.Open();
    stopper.join();
    ASSERT_TRUE(stopping);
    EXPECT_EQ(receiver->GetConnectionState(), orlune::eDisconnected);
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneDemoReceiverEngine::ProcessDemoActivated - geometry"), 0u);
    EXPECT_EQ(log.Count("DEBUG", "COrluneDemoReceiverEngine::ProcessDemoFrameEnd - no frame to hand on."), 0u);
}

TEST_F(DemoReceiverTest, ASenderThatOutrunsTheBacklogLimitIsCutOffAndReported) {
    FakeSender sender;
    auto sink = std::make_shared<CRecordingGlobalSink>();
    ASSERT_TRUE(StartReceiver(1005, sender.peer.Port(), sink, kReceivedDemoId, 0, 0, 0, 1000));
    auto& receiver = m_vecReceivers.back();
    ASSERT_TRUE(sender.peer.Accept());
    ASSERT_TRUE(OrluneWaitUntil([&] { return receiver->GetConnectionState() == orlune::eConnected; }));
    COrluneMessageDemoTile tile;
    tile.SetTile(orlune::test::MakeJpegTile(0, 0, 64, 64, 32, std::vector<std::uint8_t>(2000, 0x11)));
    ASSERT_TRUE(sender.Send(tile));
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(sender.peer.ReadToEnd(rest, 20s));
    ASSERT_TRUE(sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) >= 1; }));
    auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(sink->Snapshot().front());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->m_eErrorSource, orlune::eDemoEngine);
    EXPECT_EQ(error->m_eErrorCategory, orlune::eReceive);
    EXPECT_EQ(error->m_nErrorCode, orlune::eNoBufferSpace);
}

}  // namespace
