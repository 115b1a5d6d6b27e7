#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DemoTestSupport.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageHandShake.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTestWait.h"
#include "OrluneTransportObject.h"
#include "SyntheticScreenFixture.h"
#include "TileTestSupport.h"
#include "TransportTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::shared_ptr<COrluneMessageBase>>;

constexpr std::uint32_t kSentDemoId = 0x2A2A;
constexpr std::uint32_t kScreenWidth = 640;
constexpr std::uint32_t kScreenHeight = 360;
constexpr std::size_t kTiles = 10 * 6;

std::size_t Count(const Messages& messages, orlune::MessageType type) {
    std::size_t count = 0;
    for (const auto& message : messages) {
        count += message->GetMsgType() == type ? 1 : 0;
    }
    return count;
}

std::shared_ptr<COrluneMessageDemoActivate> FirstActivate(const Messages& messages) {
    for (const auto& message : messages) {
        if (auto activate = std::dynamic_pointer_cast<COrluneMessageDemoActivate>(message)) {
            return activate;
        }
    }
    return nullptr;
}

class DemoSenderTest : public orlune::test::SyntheticScreenFixture {
protected:
    void SetUp() override {
        SyntheticScreenFixture::SetUp();
        m_spScreen->AddDisplay(1, 0, 0, kScreenWidth, kScreenHeight, true);
        ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(kScreenWidth, kScreenHeight, 1)));
        m_spSink = std::make_shared<CRecordingGlobalSink>();
    }
    void TearDown() override {
        if (m_spEngine) {
            m_spEngine->Stop();
        }
        SyntheticScreenFixture::TearDown();
    }

    // A started sender on a free loopback port at fps frames a second, with
    // that socket time-out in seconds (0: none).
    void StartSender(const std::shared_ptr<COrluneMessageBase>& startMessage = nullptr, std::uint32_t timeout = 0,
                     std::uint8_t fps = 30) {
        for (int attempt = 0; attempt < 5 && !m_spEngine; ++attempt) {
            auto candidate = std::make_shared<COrluneDemoSenderEngine>(kTestTeacherId, OrluneFreeTcpPort(), kSentDemoId,
                                                                       startMessage);
            candidate->Advise(m_spSink);
            candidate->SetFPS(fps);
            candidate->SetSocketTimeout(timeout);
            if (candidate->Start() &&
                OrluneWaitUntil([&] { return candidate->GetConnectionState() != orlune::eConnecting; }) &&
                candidate->GetConnectionState() == orlune::eConnected) {
                m_spEngine = candidate;
            } else {
                candidate->Stop();
            }
        }
        ASSERT_TRUE(m_spEngine);
    }

    // A receiver admitted to the running sender.
    std::unique_ptr<CDemoTestPeer> Join(std::uint16_t mcsId, int receiveBuffer = 0) {
        auto peer = std::make_unique<CDemoTestPeer>(receiveBuffer);
        if (!peer->ConnectTo(m_spEngine->GetPort()) || !peer->SendConnectRequest(mcsId, kSentDemoId) ||
            !OrluneWaitUntil([&] { return m_spEngine->FindTransportObject(orlune::eTransportObjectSend, mcsId); })) {
            return nullptr;
        }
        return peer;
    }

    // The first frame that satisfies the check. On a busy machine the
    // receiver may be several frames behind the sender, so a change the test
    // makes shows up an unknown number of frames later; empty when no such
    // frame came within the frames of about half a minute.
    template <typename Check>
    static Messages FrameWhere(CDemoTestPeer& receiver, Check check) {
        for (int frames = 0; frames < 1000; ++frames) {
            Messages frame = receiver.Until(orlune::eDemoFrameEnd);
            if (frame.empty() || check(frame)) {
                return frame;
            }
        }
        return {};
    }

    // A receiver that had not taken its last frame by the next tick (a busy
    // machine) is held back and then sent the whole screen once more, its
    // activation and every tile, which the sender logs as its
    // resynchronisation.
    static bool IsWholeScreen(const Messages& frame) {
        return Count(frame, orlune::eDemoActivate) == 1 && Count(frame, orlune::eDemoTile) == kTiles;
    }

    // Reads count frames of a still screen: each is the cursor and the frame
    // end alone. Whole screens sent again are counted in wholeScreens, to be
    // checked against the sender's log.
    static ::testing::AssertionResult StillFrames(CDemoTestPeer& receiver, int count, std::size_t& wholeScreens) {
        for (int i = 0; i < count; ++i) {
            const Messages frame = receiver.Until(orlune::eDemoFrameEnd);
            if (IsWholeScreen(frame)) {
                ++wholeScreens;
                continue;
            }
            if (frame.size() != 2 || frame[0]->GetMsgType() != orlune::eDemoMoveCursor) {
                return ::testing::AssertionFailure() << "frame " << i << " holds " << frame.size() << " messages";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Reads frames until one carries changed tiles alone, no activation;
    // the frames before it must be a still screen's. A whole screen sent
    // again may already hold the change: it is counted in wholeScreens and
    // remark is called to make a new one. Empty when no such frame came, or
    // another frame came first.
    template <typename Remark>
    static Messages ChangedFrame(CDemoTestPeer& receiver, std::size_t& wholeScreens, Remark remark) {
        for (int frames = 0; frames < 1000; ++frames) {
            Messages frame = receiver.Until(orlune::eDemoFrameEnd);
            if (frame.empty()) {
                return {};
            }
            if (IsWholeScreen(frame)) {
                ++wholeScreens;
                remark();
                continue;
            }
            if (Count(frame, orlune::eDemoActivate) != 0) {
                return {};
            }
            if (Count(frame, orlune::eDemoTile) != 0) {
                return frame;
            }
            if (frame.size() != 2) {
                return {};
            }
        }
        return {};
    }

    // The first activation that gives the screen this width: a held-back
    // receiver may first be sent the whole screen again at the old size.
    static Messages ActivationOfWidth(CDemoTestPeer& receiver, std::uint32_t width) {
        Messages frame;
        while (!FirstActivate(frame) || FirstActivate(frame)->m_nDesktopWidth != width) {
            frame = receiver.Until(orlune::eDemoFrameEnd);
            if (frame.empty()) {
                return {};
            }
        }
        return frame;
    }

    // The resynchronisations the sender logged for a receiver.
    static std::size_t Resyncs(COrluneLogCapture& log, std::uint16_t mcsId) {
        return log.CountContaining("DEBUG", "receiver " + std::to_string(mcsId) + " caught up; it is resynchronised.");
    }

    std::shared_ptr<CRecordingGlobalSink> m_spSink;
    std::shared_ptr<COrluneDemoSenderEngine> m_spEngine;
};

// ---------------------------------------------------------------- settings and lifecycle

TEST(DemoSenderSettings, FramesPerSecondKeepToOneToThirty) {
    struct Case {
        std::uint8_t fps;
        std::uint8_t reported;
    };
    // 1000 / fps whole milliseconds, reported back as ceil(1000 / interval).
    const Case cases[] = {{3, 4}, {7, 8}, {10, 10}, {30, 31}, {0, 1}, {1, 1}, {200, 31}};
    for (const auto& c : cases) {
        COrluneDemoSenderEngine engine(kTestTeacherId, 1, kSentDemoId, nullptr);
        engine.SetFPS(c.fps);
        EXPECT_EQ(engine.GetFPS(), c.reported) << "SetFPS(" << int(c.fps) << ")";
    }
    COrluneDemoSenderEngine fresh(kTestTeacherId, 1, kSentDemoId, nullptr);
    EXPECT_EQ(fresh.GetFPS(), 10);
}

TEST_F(DemoSenderTest, StartAnnouncesWithTheStartMessageAndRunsOnce) {
    COrluneLogCapture log;
    auto startMessage = std::make_shared<COrluneMessageDemoStart>();
    startMessage->m_nDemoId = kSentDemoId;
    StartSender(startMessage);
    ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventGlobal) == 1; }));
    auto announcement = std::dynamic_pointer_cast<COrluneEventGlobal>(m_spSink->Snapshot().front());
    ASSERT_TRUE(announcement);
    EXPECT_EQ(announcement->nType, 2u);
    EXPECT_EQ(announcement->m_spMessage, startMessage);

    EXPECT_TRUE(m_spEngine->Start());
    EXPECT_TRUE(m_spEngine->Stop());
    EXPECT_EQ(m_spEngine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_TRUE(m_spEngine->Stop());
    EXPECT_FALSE(m_spEngine->Start());
    EXPECT_EQ(m_spEngine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_EQ(log.Count("DEBUG", "COrluneDemoSenderEngine::Start - current state is Connected"), 1u);
    EXPECT_EQ(log.Count("DEBUG", "COrluneDemoSenderEngine::Stop - current state is Disconnected"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneDemoSenderEngine::Start - failed to queue message."), 1u);
    CDemoTestPeer probe;
    EXPECT_FALSE(probe.ConnectTo(m_spEngine->GetPort())) << "nobody listens any more";
}

TEST_F(DemoSenderTest, APortInUseLeavesItDisconnectedWithoutAnnouncement) {
    COrluneLogCapture log;
    StartSender();
    auto second =
        std::make_shared<COrluneDemoSenderEngine>(kTestTeacherId, m_spEngine->GetPort(), kSentDemoId, nullptr);
    auto sink = std::make_shared<CRecordingGlobalSink>();
    second->Advise(sink);
    ASSERT_TRUE(second->Start());
    ASSERT_TRUE(OrluneWaitUntil([&] { return second->GetConnectionState() == orlune::eDisconnected; }));
    EXPECT_TRUE(second->Stop());
    EXPECT_TRUE(sink->Snapshot().empty());
    EXPECT_TRUE(OrluneWaitLogged(log, "ERROR", "COrluneDemoSenderEngine::InternalStart - failed to start engine."));
}

// Holds its start on the queue worker until released, so that a test can
// stop it while it is still Connecting.
class CGatedSender : public COrluneDemoSenderEngine {
public:
    using COrluneDemoSenderEngine::COrluneDemoSenderEngine;
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
    }

protected:
    void InternalStart() override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, 20s, [this] { return m_bReleased; });
        lock.unlock();
        COrluneDemoSenderEngine::InternalStart();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bReleased = false;
};

TEST_F(DemoSenderTest, StopWhileConnectingStopsWithoutListeningOrAnnouncing) {
    const auto port = OrluneFreeTcpPort();
    auto engine = std::make_shared<CGatedSender>(kTestTeacherId, port, kSentDemoId, nullptr);
    engine->Advise(m_spSink);
    ASSERT_TRUE(engine->Start());
    ASSERT_EQ(engine->GetConnectionState(), orlune::eConnecting);
    std::thread releaser([&] {
        OrluneWaitUntil([&] { return engine->GetConnectionState() == orlune::eDisconnecting; });
        engine->Release();
    });
    EXPECT_TRUE(engine->Stop());
    releaser.join();
    EXPECT_EQ(engine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_TRUE(m_spSink->Snapshot().empty()) << "no announcement";
    CDemoTestPeer probe;
    EXPECT_FALSE(probe.ConnectTo(port)) << "nobody listens";
}

// ---------------------------------------------------------------- the channel

TEST_F(DemoSenderTest, TheFramePeriodFollowsSetFPS) {
    StartSender(nullptr, 0, 1);
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    }
    // Three more ticks, a second apart; the first frame may have come late
    // within its own second. Only the least time is a machine's speed apart.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(DemoSenderTest, AReceiverGetsTheActivationThenTheWholeScreenCursorAndFrameEnd) {
    COrluneLogCapture log;
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    // Its first frame: the grabbed size, every tile, cursor, frame end.
    const Messages first = receiver->Until(orlune::eDemoFrameEnd);
    ASSERT_EQ(first.size(), 1 + kTiles + 2);
    auto sized = std::dynamic_pointer_cast<COrluneMessageDemoActivate>(first.front());
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->m_nDesktopWidth, kScreenWidth);
    EXPECT_EQ(sized->m_nDesktopHeight, kScreenHeight);
    EXPECT_EQ(sized->m_nDesktopOriginX, 0u);
    EXPECT_EQ(sized->m_nBitsPerPixel, 32);
    EXPECT_EQ(sized->m_nClippedRectRight, static_cast<std::int16_t>(kScreenWidth));
    EXPECT_EQ(sized->m_nClippedRectBottom, static_cast<std::int16_t>(kScreenHeight));
    EXPECT_EQ(Count(first, orlune::eDemoActivate), 1u);
    EXPECT_EQ(Count(first, orlune::eDemoTile), kTiles);
    EXPECT_EQ(first[first.size() - 2]->GetMsgType(), orlune::eDemoMoveCursor);

    // A still screen: only the cursor and the frame end.
    std::size_t wholeScreens = 0;
    EXPECT_TRUE(StillFrames(*receiver, 1, wholeScreens));
    EXPECT_LE(wholeScreens, Resyncs(log, 1005));
}

// Receivers that connect, ask and close again, over and over, cost the
// receivers already there nothing: each newcomer gets its activation and
// whole screen alone.
TEST_F(DemoSenderTest, ALateJoinerAloneGetsAnActivationAndTheWholeScreen) {
    COrluneLogCapture log;
    StartSender();
    auto early = Join(1005);
    ASSERT_TRUE(early);
    ASSERT_EQ(Count(early->Until(orlune::eDemoFrameEnd), orlune::eDemoTile), kTiles);
    // Whole screens again only where the sender logged a resynchronisation.
    std::size_t activations = 0;
    ASSERT_TRUE(StillFrames(*early, 1, activations));

    constexpr std::uint16_t kNewcomers = 10;
    for (std::uint16_t i = 0; i < kNewcomers; ++i) {
        auto late = Join(static_cast<std::uint16_t>(1100 + i));
        ASSERT_TRUE(late);
        const Messages first = late->Until(orlune::eDemoFrameEnd);
        ASSERT_EQ(first.size(), 1 + kTiles + 2) << "newcomer " << i;
        ASSERT_TRUE(FirstActivate(first));
        EXPECT_EQ(FirstActivate(first)->m_nDesktopWidth, kScreenWidth);
        EXPECT_EQ(Count(first, orlune::eDemoTile), kTiles);
    }
    // A marker after all the newcomers: one changed tile. Every frame the
    // early receiver got before it is a still screen's, cursor and frame
    // end alone; then the marker's frame carries that one tile.
    std::uint32_t marker = 0xFF123456;
    ASSERT_TRUE(m_spScreen->SetPixel(1, 130, 70, marker));
    const Messages frame =
        ChangedFrame(*early, activations, [&] { ASSERT_TRUE(m_spScreen->SetPixel(1, 130, 70, ++marker)); });
    ASSERT_FALSE(frame.empty()) << "a frame other than a still screen's, or no change";
    std::cout << "[ figures  ] the early receiver was sent the whole screen " << activations << " times again while "
              << kNewcomers << " receivers joined" << std::endl;
    // A resynchronisation may also be logged after the last frame read.
    EXPECT_LE(activations, Resyncs(log, 1005)) << "no whole screen but for a held-back receiver";
    EXPECT_EQ(Count(frame, orlune::eDemoTile), 1u) << "the marker's tile alone, no whole screen";
}

TEST_F(DemoSenderTest, ChangedTilesAndAWidthChangeReachTheReceiver) {
    COrluneLogCapture log;
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    std::uint32_t marker = 0xFF123456;
    ASSERT_TRUE(m_spScreen->SetPixel(1, 130, 70, marker));
    std::size_t wholeScreens = 0;
    const Messages frame =
        ChangedFrame(*receiver, wholeScreens, [&] { ASSERT_TRUE(m_spScreen->SetPixel(1, 130, 70, ++marker)); });
    ASSERT_FALSE(frame.empty());
    ASSERT_EQ(Count(frame, orlune::eDemoTile), 1u);
    auto tile = std::dynamic_pointer_cast<COrluneMessageDemoTile>(frame.front());
    ASSERT_TRUE(tile && tile->m_spTile);
    EXPECT_EQ(tile->m_spTile->GetGridRow(), 1);
    EXPECT_EQ(tile->m_spTile->GetGridCol(), 2);

    // 640 -> 630 wide keeps ten columns of tiles, but is a new size.
    m_spScreen->RemoveDisplay(1);
    m_spScreen->AddDisplay(1, 0, 0, 630, kScreenHeight, true);
    ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(630, kScreenHeight, 1)));
    const Messages resized = ActivationOfWidth(*receiver, 630);
    ASSERT_FALSE(resized.empty()) << "no activation at the new width";
    EXPECT_EQ(Count(resized, orlune::eDemoTile), kTiles);
    EXPECT_LE(wholeScreens, Resyncs(log, 1005));
}

TEST_F(DemoSenderTest, GrabbingSourcesChooseTheDisplaysSent) {
    m_spScreen->AddDisplay(2, static_cast<std::int32_t>(kScreenWidth), 0, 320, 200);
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    Messages frame = receiver->Until(orlune::eDemoFrameEnd);
    ASSERT_FALSE(frame.empty());
    ASSERT_TRUE(FirstActivate(frame));
    EXPECT_EQ(FirstActivate(frame)->m_nDesktopWidth, kScreenWidth + 320);
    ASSERT_TRUE(m_spEngine->SetGrabbingSources({2}));
    const Messages switched = ActivationOfWidth(*receiver, 320);
    ASSERT_FALSE(switched.empty()) << "no activation at the chosen display's width";
    EXPECT_EQ(FirstActivate(switched)->m_nDesktopHeight, 200u);
}

TEST_F(DemoSenderTest, TheCursorIsRelativeToTheDemoedDisplayAndElsewhereOutsideIt) {
    m_spScreen->AddDisplay(2, static_cast<std::int32_t>(kScreenWidth), 0, 320, 200);
    m_spScreen->SetPointer(static_cast<std::int32_t>(kScreenWidth) + 25, 40);
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    struct Case {
        std::uint8_t index;
        std::int16_t x;
        std::int16_t y;
    };
    // Display 1 does not hold the pointer; an index beyond the displays
    // counts as elsewhere too. Each case moves the cursor, so a frame sent
    // before the change cannot pass for one sent after it.
    const Case cases[] = {{1, 25, 40}, {7, -30, -30}, {1, 25, 40}, {0, -30, -30}};
    auto cursorOf = [](const Messages& frame) -> std::shared_ptr<COrluneMessageDemoMoveCursor> {
        return frame.size() < 2 ? nullptr
                                : std::dynamic_pointer_cast<COrluneMessageDemoMoveCursor>(frame[frame.size() - 2]);
    };
    for (const auto& c : cases) {
        m_spEngine->m_nCursorDisplayIndex = c.index;
        // Frames sent before the change may still be on their way.
        const Messages frame = FrameWhere(*receiver, [&](const Messages& candidate) {
            const auto cursor = cursorOf(candidate);
            return cursor && cursor->m_nXPosition == c.x && cursor->m_nYPosition == c.y;
        });
        ASSERT_FALSE(frame.empty()) << "index " << int(c.index) << ": no frame with the cursor there";
        // Every later frame keeps it.
        const auto next = cursorOf(receiver->Until(orlune::eDemoFrameEnd));
        ASSERT_TRUE(next) << "index " << int(c.index);
        EXPECT_EQ(next->m_nXPosition, c.x) << "index " << int(c.index);
        EXPECT_EQ(next->m_nYPosition, c.y) << "index " << int(c.index);
    }
}

TEST_F(DemoSenderTest, FramesEndEvenWhenThePointerCannotBeRead) {
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    m_spScreen->FailPointer(true);
    // Frames read before the failure may still be on their way.
    ASSERT_FALSE(FrameWhere(*receiver, [](const Messages& frame) { return frame.size() == 1; }).empty())
        << "no frame of the frame end alone came";
    const Messages frame = receiver->Until(orlune::eDemoFrameEnd);
    ASSERT_EQ(frame.size(), 1u) << "no cursor, but the frame end";
}

// ---------------------------------------------------------------- admission

TEST_F(DemoSenderTest, AWrongDemoIdIsClosedAndTheOthersSeeNothingOfIt) {
    COrluneLogCapture log;
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());

    CDemoTestPeer stranger;
    ASSERT_TRUE(stranger.ConnectTo(m_spEngine->GetPort()));
    ASSERT_TRUE(stranger.SendConnectRequest(1007, kSentDemoId + 1));
    EXPECT_TRUE(stranger.ClosedByPeer());
    EXPECT_EQ(stranger.Next(1s), nullptr) << "sent nothing";
    std::size_t wholeScreens = 0;
    EXPECT_TRUE(StillFrames(*receiver, 3, wholeScreens));
    EXPECT_LE(wholeScreens, Resyncs(log, 1005)) << "no activation, no tiles";
}

TEST_F(DemoSenderTest, AnythingButAConnectRequestFirstIsClosed) {
    StartSender();
    const std::vector<std::vector<std::uint8_t>> openings = {
        orlune::test::SaveToBytes(COrluneMessageHandShake()),
        OrluneFramedMessage(40),  // a header with no message behind it
    };
    for (const auto& opening : openings) {
        CDemoTestPeer peer;
        ASSERT_TRUE(peer.ConnectTo(m_spEngine->GetPort()));
        ASSERT_TRUE(peer.Write(opening));
        EXPECT_TRUE(peer.ClosedByPeer());
    }
    EXPECT_TRUE(
        OrluneWaitUntil([&] { return m_spEngine->GetTransportObjectCount(orlune::eTransportObjectSend) == 0; }));
}

// A receiver that is not admitted may send its connect request and no more:
// a header stating a larger frame closes the connection before its body,
// which here never comes (the sender has no time-out of its own).
TEST_F(DemoSenderTest, AHeaderStatingMoreThanAConnectRequestIsClosedBeforeItsBody) {
    StartSender();
    std::vector<std::uint8_t> request = orlune::test::SaveToBytes(COrluneMessageConnectRequest());
    request.resize(11);
    request[6] = 0x10;  // 1 MiB more than it is
    const std::vector<std::vector<std::uint8_t>> headers = {
        request,
        OrluneMessageStating(2u * 1024 * 1024, 0),
    };
    for (const auto& header : headers) {
        CDemoTestPeer peer;
        ASSERT_TRUE(peer.ConnectTo(m_spEngine->GetPort()));
        ASSERT_TRUE(peer.Write(header));
        EXPECT_TRUE(peer.ClosedByPeer());
    }
    EXPECT_TRUE(
        OrluneWaitUntil([&] { return m_spEngine->GetTransportObjectCount(orlune::eTransportObjectSend) == 0; }));
    EXPECT_EQ(m_spEngine->GetUnadmittedCount(), 0u);
}

// Hosts that never introduce themselves hold at most the engine's bound of
// connections each that wait for admission on the demo port; further ones
// are closed as they come, with a few lines for all of them, and a receiver
// from another address is still taken.
TEST_F(DemoSenderTest, ConnectionsWaitingForAdmissionAreBoundedPerAddress) {
    // Eight: the most connections one address may hold that wait for admission.
    constexpr std::size_t kBound = 8;
    constexpr std::size_t kBeyond = 40;
    COrluneLogCapture log;
    StartSender();
    std::vector<std::unique_ptr<COrluneTestTcpPeer>> waiting;
    for (std::size_t i = 0; i < kBound + kBeyond; ++i) {
        waiting.push_back(std::make_unique<COrluneTestTcpPeer>());
        ASSERT_TRUE(waiting.back()->ConnectTo(m_spEngine->GetPort(), "127.0.0.3")) << i;
    }
    for (std::size_t i = kBound; i < waiting.size(); ++i) {
        std::vector<std::uint8_t> rest;
        EXPECT_TRUE(waiting[i]->ReadToEnd(rest, 30s) && rest.empty()) << i;
    }
    EXPECT_TRUE(OrluneWaitUntil([&] { return m_spEngine->GetUnadmittedCount() == kBound; }))
        << m_spEngine->GetUnadmittedCount();
    EXPECT_EQ(m_spEngine->GetTransportObjectCount(orlune::eTransportObjectSend), kBound);
    EXPECT_EQ(kBound, 8u);
    // Refused a line each, the lines would fill the log: a few for all.
    const std::size_t lines = log.CountContaining("WARNING", "from 127.0.0.3 have not been admitted yet");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 2 * kLimitedLinesPerPeriod);

    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    EXPECT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    for (std::size_t i = 0; i < kBound; ++i) {
        EXPECT_FALSE(waiting[i]->WaitReadable(0ms)) << i << " closed";
    }
}

TEST_F(DemoSenderTest, ARepeatedConnectRequestIsIgnored) {
    COrluneLogCapture log;
    StartSender();
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    ASSERT_TRUE(receiver->SendConnectRequest(1009, kSentDemoId));
    std::size_t wholeScreens = 0;
    EXPECT_TRUE(StillFrames(*receiver, 4, wholeScreens));
    // A resynchronisation may also be logged after the last frame read.
    EXPECT_LE(wholeScreens, Resyncs(log, 1005)) << "no activation, no whole screen again";
    EXPECT_TRUE(m_spEngine->FindTransportObject(orlune::eTransportObjectSend, 1005));
}

TEST_F(DemoSenderTest, StopWithAnIdClosesThatReceiverOnly) {
    StartSender();
    auto first = Join(1005);
    auto second = Join(1006);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(m_spEngine->Stop(1005));
    EXPECT_TRUE(m_spEngine->Stop(4711));
    while (first->Next(2s)) {
    }
    EXPECT_TRUE(first->ClosedByPeer());
    EXPECT_FALSE(second->Until(orlune::eDemoFrameEnd).empty());
}

// ---------------------------------------------------------------- failing receivers

// Receivers never speak after their connect request, so the socket
// time-out's receive wait runs out on every one of them: an admitted
// receiver keeps its stream, while a connection that never introduced
// itself is closed for its silence.
TEST_F(DemoSenderTest, ASilentReceiverOutlivesTheTimeOutWhileAConnectionThatNeverSpokeIsClosed) {
    StartSender(nullptr, 1);
    auto receiver = Join(1005);
    ASSERT_TRUE(receiver);
    ASSERT_FALSE(receiver->Until(orlune::eDemoFrameEnd).empty());
    // Connected after the receiver's request was read, so its wait runs out
    // after the receiver's.
    CDemoTestPeer mute;
    ASSERT_TRUE(mute.ConnectTo(m_spEngine->GetPort()));
    EXPECT_TRUE(mute.ClosedByPeer());
    EXPECT_TRUE(m_spEngine->FindTransportObject(orlune::eTransportObjectSend, 1005));
    // Frames queued before would still come on a closed connection; tiles
    // of a picture painted now come only on a live one.
    ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(kScreenWidth, kScreenHeight, 2)));
    bool painted = false;
    for (Messages frame; !painted;) {
        frame = receiver->Until(orlune::eDemoFrameEnd);
        ASSERT_FALSE(frame.empty()) << "the stream ended";
        painted = Count(frame, orlune::eDemoTile) > 0;
    }
    ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) >= 1; }));
    for (const auto& message : m_spSink->Snapshot()) {
        if (auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message)) {
            EXPECT_EQ(error->m_nGeneratorUserId, 0) << "only the connection that never spoke failed";
        }
    }
}

TEST_F(DemoSenderTest, AKilledReceiverIsDroppedAndReportedWhileTheOthersGoOn) {
    StartSender();
    auto killed = Join(1005);
    auto other = Join(1006);
    ASSERT_TRUE(killed && other);
    ASSERT_FALSE(killed->Until(orlune::eDemoFrameEnd).empty());
    killed->Raw().Reset();
    ASSERT_TRUE(
        OrluneWaitUntil([&] { return !m_spEngine->FindTransportObject(orlune::eTransportObjectSend, 1005); }, 20s));
    ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) >= 1; }));
    for (const auto& message : m_spSink->Snapshot()) {
        if (auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message)) {
            EXPECT_EQ(error->m_eErrorSource, orlune::eDemoEngine);
            EXPECT_EQ(error->m_nGeneratorUserId, 1005);
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(other->Until(orlune::eDemoFrameEnd).empty());
    }
}

// The bytes of a frame as they travel.
std::uint64_t WireBytes(const Messages& frame) {
    std::uint64_t bytes = 0;
    for (const auto& message : frame) {
        std::uint32_t size = 0;
        if (message->GetSerializationSize(size)) {
            bytes += size;
        }
    }
    return bytes;
}

// A receiver that stops reading is held back while the other keeps every
// frame: at most one frame waits for it behind the one it has not taken
// whole, however long it stalls, so that a slow link never shows the pupil
// a queue of old pictures. Once it reads again it gets an activation and the
// whole current screen before the next frame end.
TEST_F(DemoSenderTest, AStalledReceiverIsHeldBackThenResynchronised) {
    StartSender(nullptr, 0, 30);
    auto stalled = Join(1005);
    auto other = Join(1006);
    ASSERT_TRUE(stalled && other);
    // Each one's first frame is its whole screen, sent to it alone.
    ASSERT_EQ(Count(stalled->Until(orlune::eDemoFrameEnd), orlune::eDemoTile), kTiles);
    const auto stalledLink = m_spEngine->FindTransportObject(orlune::eTransportObjectSend, 1005);
    ASSERT_TRUE(stalledLink);

    // Every frame changes the whole screen. Once the kernel's buffers are
    // full, what the sender still queues for the stalled one is what the
    // bound is about; it is looked at over many frames after that.
    std::uint32_t seed = 2;
    std::uint64_t largestFrame = 0;
    std::uint64_t mostQueued = 0;
    int framesWhileQueued = 0;
    for (int frames = 0; frames < 3000 && framesWhileQueued < 40; ++frames) {
        ASSERT_TRUE(m_spScreen->SetPicture(1, orlune::test::MakeScreenPixels(kScreenWidth, kScreenHeight, seed++)));
        const Messages frame = other->Until(orlune::eDemoFrameEnd);
        ASSERT_FALSE(frame.empty()) << "the other receiver keeps its frames";
        largestFrame = std::max(largestFrame, WireBytes(frame));
        const std::uint64_t queued = stalledLink->GetPendingBytes();
        mostQueued = std::max(mostQueued, queued);
        framesWhileQueued += queued != 0 ? 1 : 0;
    }
    ASSERT_EQ(framesWhileQueued, 40) << "the stalled receiver's link never filled";
    // The frame it has not taken, and at most one more behind it.
    EXPECT_LE(mostQueued, 2 * largestFrame) << "largest frame " << largestFrame << " bytes";

    // Reading again: what was queued, then an activation with the whole
    // screen, then ordinary frames.
    bool resynchronised = false;
    for (int frames = 0; frames < 3000 && !resynchronised; ++frames) {
        const Messages frame = stalled->Until(orlune::eDemoFrameEnd);
        ASSERT_FALSE(frame.empty());
        // [activation, every tile, cursor, frame end].
        resynchronised = frame.size() == kTiles + 3 && frame.front()->GetMsgType() == orlune::eDemoActivate &&
                         Count(frame, orlune::eDemoActivate) == 1 && Count(frame, orlune::eDemoTile) == kTiles;
    }
    EXPECT_TRUE(resynchronised);
    EXPECT_TRUE(m_spEngine->FindTransportObject(orlune::eTransportObjectSend, 1005));
}

}  // namespace
