// The remote-control engine on loopback with plain TCP peers playing the
// teacher, over a synthetic 1920 x 1080 screen.

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "MessageTestSupport.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageRemoteControlActivate.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneNetworkHelpers.h"
#include "OrluneRemoteControlEngine.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"
#include "SyntheticScreenFixture.h"
#include "TransportTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Messages = CRecordingGlobalSink::Messages;

constexpr Platform::DisplayId kControlledScreen = 1;
constexpr std::size_t kTilesOf1080p = 30 * 17;

std::vector<std::uint8_t> HookBytes(std::uint32_t scanCode) {
    COrluneMessageRemoteControlHookCommand hook;
    hook.m_eCommandType = COrluneMessageRemoteControlHookCommand::eKeyboardCommand;
    hook.m_nKeyScanCode = scanCode;
    return orlune::test::SaveToBytes(hook);
}

std::size_t HooksWithScanCode(const Messages& messages, std::uint32_t scanCode) {
    std::size_t count = 0;
    for (const auto& message : messages) {
        auto hook = std::dynamic_pointer_cast<COrluneMessageRemoteControlHookCommand>(message);
        count += hook && hook->m_nKeyScanCode == scanCode ? 1 : 0;
    }
    return count;
}

// What one frame on the stream brought.
struct Frame {
    std::shared_ptr<COrluneMessageRemoteControlActivate> activate;
    std::size_t tiles = 0;
    bool complete = false;
};

Frame ReadFrame(COrluneTestTcpPeer& peer) {
    Frame frame;
    while (auto message = ReadMessage(peer)) {
        switch (message->GetMsgType()) {
            case orlune::eRemoteControlActivate:
                frame.activate = std::dynamic_pointer_cast<COrluneMessageRemoteControlActivate>(message);
                break;
            case orlune::eRemoteControlUpdateTiles:
                ++frame.tiles;
                break;
            case orlune::eRemoteControlFrameEnd:
                frame.complete = true;
                return frame;
            default:
                return frame;
        }
    }
    return frame;
}

class RemoteControlEngineTest : public orlune::test::SyntheticScreenFixture {
protected:
    void SetUp() override {
        SyntheticScreenFixture::SetUp();
        m_spScreen->AddDisplay(kControlledScreen, 0, 0, 1920, 1080, true);
        m_spSink = std::make_shared<CRecordingGlobalSink>();
        for (int attempt = 0; attempt < 5 && !m_spEngine; ++attempt) {
            auto candidate = std::make_shared<COrluneRemoteControlEngine>(1007);
            candidate->Advise(m_spSink);
            candidate->SetSocketTimeout(m_nSocketTimeout);
            candidate->SetPeerAddress(htonl(INADDR_LOOPBACK));
            const std::uint16_t port = OrluneFreeTcpPort();
            if (candidate->StartRemoteControlEngineSender(htons(port))) {
                m_nPort = port;
                m_spEngine = candidate;
            } else {
                candidate->StopRemoteControlEngineSender();
            }
        }
        ASSERT_TRUE(m_spEngine);
    }

    void TearDown() override {
        if (m_spEngine) {
            m_spEngine->StopRemoteControlEngineSender();
        }
        SyntheticScreenFixture::TearDown();
    }

    // The input connection, known to be taken as such once a key of its own
    // came through.
    std::unique_ptr<COrluneTestTcpPeer> ConnectInput(std::uint32_t scanCode = 0x1E) {
        auto input = std::make_unique<COrluneTestTcpPeer>();
        EXPECT_TRUE(input->ConnectTo(m_nPort));
        const std::size_t before = HooksWithScanCode(m_spSink->Snapshot(), scanCode);
        EXPECT_TRUE(input->Write(HookBytes(scanCode)));
        EXPECT_TRUE(m_spSink->WaitFor([&](const Messages& m) { return HooksWithScanCode(m, scanCode) > before; }));
        return input;
    }

    std::unique_ptr<COrluneTestTcpPeer> ConnectStream() {
        auto stream = std::make_unique<COrluneTestTcpPeer>();
        EXPECT_TRUE(stream->ConnectTo(m_nPort));
        return stream;
    }

    std::shared_ptr<CRecordingGlobalSink> m_spSink;
    std::shared_ptr<COrluneRemoteControlEngine> m_spEngine;
    std::uint16_t m_nPort = 0;
    std::uint32_t m_nSocketTimeout = 0;
};

// The engine as the student's classroom connector starts it: its sockets
// time out a receive wait after 10 s.
class RemoteControlEngineConnectorTimeoutTest : public RemoteControlEngineTest {
protected:
    void SetUp() override {
        m_nSocketTimeout = 10;
        RemoteControlEngineTest::SetUp();
    }
};

TEST(RemoteControlPort, StartMessagePortIsInNetworkOrder) {
    EXPECT_EQ(orlune::network_to_host_short(25834), 60004);
}

TEST_F(RemoteControlEngineTest, StreamStartsWithGeometryAndEveryTileThenOnlyFrameEnds) {
    auto input = ConnectInput();
    auto stream = ConnectStream();
    const Frame first = ReadFrame(*stream);
    ASSERT_TRUE(first.complete);
    ASSERT_TRUE(first.activate);
    EXPECT_EQ(first.activate->m_nSourceDesktopWidth, 1920);
    EXPECT_EQ(first.activate->m_nSourceDesktopHeight, 1088);
    EXPECT_EQ(first.activate->m_nDesktopOriginX, 0);
    EXPECT_EQ(first.activate->m_nDesktopOriginY, 0);
    EXPECT_EQ(first.activate->m_nPreferredBitsPerPixel, 32);
    EXPECT_EQ(first.activate->m_wLeftSourceClippedRect, 0);
    EXPECT_EQ(first.activate->m_wTopSourceClippedRect, 0);
    EXPECT_EQ(first.activate->m_wRightSourceClippedRect, 1920);
    EXPECT_EQ(first.activate->m_wBottomSourceClippedRect, 1080);
    EXPECT_EQ(first.tiles, kTilesOf1080p);
    for (int i = 0; i < 3; ++i) {
        const Frame unchanged = ReadFrame(*stream);
        EXPECT_TRUE(unchanged.complete);
        EXPECT_FALSE(unchanged.activate);
        EXPECT_EQ(unchanged.tiles, 0u);
    }
    // One changed pixel is one tile.
    m_spScreen->SetPixel(kControlledScreen, 700, 700, 0xFF00FF00);
    std::size_t tiles = 0;
    for (int i = 0; i < 50 && tiles == 0; ++i) {
        tiles = ReadFrame(*stream).tiles;
    }
    EXPECT_EQ(tiles, 1u);
    std::vector<std::uint8_t> nothing;
    EXPECT_FALSE(input->WaitReadable(0ms));  // the input connection is never written to
}

TEST_F(RemoteControlEngineTest, AtMostTenFramesPerSecond) {
    // A small screen's frames cost next to nothing, so that a frame reaches
    // the test right after its start also on a busy machine; a full HD
    // frame under the sanitizers could lag by more than the slack below.
    m_spScreen->RemoveDisplay(kControlledScreen);
    m_spScreen->AddDisplay(kControlledScreen, 0, 0, 64, 64, true);
    auto input = ConnectInput();
    auto stream = ConnectStream();
    ASSERT_TRUE(ReadFrame(*stream).complete);
    ASSERT_TRUE(ReadFrame(*stream).complete);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ReadFrame(*stream).complete);
    }
    // Ten frame starts lie at least 100 ms apart; the arrival of the first
    // may lag its start by a little.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
}

TEST_F(RemoteControlEngineTest, NoFrameIsQueuedWhileThePreviousOneIsUnwritten) {
    // A screen of noise: its first frame is far more than the engine's send
    // buffer and the peer's receive buffer together, so while the peer reads
    // nothing that frame stays unwritten.
    constexpr std::uint32_t kWidth = 3840;
    constexpr std::uint32_t kHeight = 2160;
    m_spScreen->RemoveDisplay(kControlledScreen);
    m_spScreen->AddDisplay(kControlledScreen, 0, 0, kWidth, kHeight, true);
    std::vector<std::uint8_t> noise(std::size_t{kWidth} * kHeight * 4);
    std::mt19937 random(7);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(random()); });
    ASSERT_TRUE(m_spScreen->SetPicture(kControlledScreen, std::move(noise)));
    auto input = ConnectInput();
    auto stream = std::make_unique<COrluneTestTcpPeer>(4096);
    ASSERT_TRUE(stream->ConnectTo(m_nPort));
    const auto captures = [&] { return m_spScreen->GetCaptureThreads(kControlledScreen).size(); };
    ASSERT_TRUE(OrluneWaitUntil([&] { return captures() >= 1; }, 60s));
    // Twenty ticks: each would capture the screen again for a frame queued
    // behind the unwritten one. A slow machine can only hide the fault here.
    EXPECT_FALSE(OrluneWaitUntil([&] { return captures() >= 2; }, 2s));
    EXPECT_EQ(captures(), 1u);
    // Once the peer takes the first frame, the next ones follow.
    const Frame first = ReadFrame(*stream);
    ASSERT_TRUE(first.complete);
    EXPECT_EQ(first.tiles, std::size_t{kWidth / 64} * (kHeight / 64 + 1));
    for (int i = 0; i < 2; ++i) {
        const Frame next = ReadFrame(*stream);
        EXPECT_TRUE(next.complete);
        EXPECT_EQ(next.tiles, 0u);
    }
}

TEST_F(RemoteControlEngineTest, EveryNewStreamConnectionStartsFreshAndClosesTheOldOne) {
    auto input = ConnectInput();
    auto stream = ConnectStream();
    ASSERT_EQ(ReadFrame(*stream).tiles, kTilesOf1080p);
    auto next = ConnectStream();
    const Frame fresh = ReadFrame(*next);
    EXPECT_TRUE(fresh.complete);
    EXPECT_TRUE(fresh.activate);
    EXPECT_EQ(fresh.tiles, kTilesOf1080p);
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(stream->ReadToEnd(rest, 20s));
}

TEST_F(RemoteControlEngineTest, OnlyInputEventsOfTheInputConnectionReachTheSinks) {
    auto input = ConnectInput(0x10);
    auto stream = ConnectStream();
    ASSERT_TRUE(ReadFrame(*stream).complete);
    COrluneMessageDomainDisconnect dismissal;
    dismissal.m_nReason = static_cast<std::int32_t>(0xC065007E);
    ASSERT_TRUE(input->Write(orlune::test::SaveToBytes(dismissal)));
    ASSERT_TRUE(stream->Write(HookBytes(0x11)));
    ASSERT_TRUE(input->Write(HookBytes(0x12)));  // the marker
    ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return HooksWithScanCode(m, 0x12) == 1; }));
    const auto messages = m_spSink->Snapshot();
    EXPECT_EQ(HooksWithScanCode(messages, 0x11), 0u);
    EXPECT_EQ(CountOfType(messages, orlune::eDomainDisconnect), 0u);
    EXPECT_EQ(CountOfType(messages, orlune::eRemoteControlHookCommand), 2u);
}

TEST_F(RemoteControlEngineTest, ConnectionsFromAnotherAddressAreRefused) {
    COrluneTestTcpPeer stranger;
    ASSERT_TRUE(stranger.ConnectTo(m_nPort, "127.0.0.2"));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stranger.ReadToEnd(bytes, 20s));
    EXPECT_TRUE(bytes.empty());
    // The teacher's own connections are still the input and the stream.
    auto input = ConnectInput();
    auto stream = ConnectStream();
    EXPECT_EQ(ReadFrame(*stream).tiles, kTilesOf1080p);
}

TEST_F(RemoteControlEngineTest, FailedInputConnectionIsReplacedByTheNextOne) {
    auto input = ConnectInput(0x20);
    auto stream = ConnectStream();
    ASSERT_TRUE(ReadFrame(*stream).complete);
    input->Reset();
    ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) >= 1; }));
    auto again = ConnectInput(0x21);           // taken as the input: its key comes through
    EXPECT_TRUE(ReadFrame(*stream).complete);  // the stream goes on
}

TEST_F(RemoteControlEngineConnectorTimeoutTest, BothConnectionsOutlastIdleReceiveWaits) {
    // Small frames, so that the engine's frame pace alone sets the time.
    m_spScreen->RemoveDisplay(kControlledScreen);
    m_spScreen->AddDisplay(kControlledScreen, 0, 0, 64, 64, true);
    auto input = ConnectInput(0x30);
    auto stream = ConnectStream();
    // At most ten frames a second: 130 whole frames on a stream the peer
    // never writes to take at least 12.9 s, past the first time-out of both
    // connections (the input one has been silent since its key).
    for (int i = 0; i < 130; ++i) {
        ASSERT_TRUE(ReadFrame(*stream).complete) << "frame " << i;
    }
    // The input connection, idle all that time, still carries a key.
    ASSERT_TRUE(input->Write(HookBytes(0x31)));
    EXPECT_TRUE(m_spSink->WaitFor([](const Messages& m) { return HooksWithScanCode(m, 0x31) == 1; }));
    EXPECT_EQ(CountOfType(m_spSink->Snapshot(), orlune::eEventNetworkError), 0u);
}

TEST_F(RemoteControlEngineTest, StopEndsBothConnectionsAfterAWholeFrame) {
    auto input = ConnectInput();
    auto stream = ConnectStream();
    ASSERT_TRUE(ReadFrame(*stream).complete);
    ASSERT_TRUE(m_spEngine->StopRemoteControlEngineSender());
    // What is left on the stream is whole frames, then the end.
    for (;;) {
        auto message = ReadMessage(*stream, 20s);
        if (!message) {
            break;
        }
        EXPECT_TRUE(message->GetMsgType() == orlune::eRemoteControlFrameEnd ||
                    message->GetMsgType() == orlune::eRemoteControlUpdateTiles);
    }
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(stream->ReadToEnd(rest, 20s));
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(input->ReadToEnd(rest, 20s));
    EXPECT_FALSE(m_spEngine->StartRemoteControlEngineSender(htons(m_nPort)));
}

}  // namespace
