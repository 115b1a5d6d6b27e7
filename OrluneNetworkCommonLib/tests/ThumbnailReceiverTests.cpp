#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneEventNetworkError.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageHandShake.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneTransportObject.h"
#include "TransportTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Messages = CRecordingGlobalSink::Messages;

// An engine on a free loopback port with a recording sink, started.
struct RunningEngine {
    explicit RunningEngine(std::chrono::milliseconds interval = 1h, std::uint32_t timeout = 0,
                           const COrluneThumbnailReceiverEngine::ClaimCheck& check = {}) {
        sink = std::make_shared<CRecordingGlobalSink>();
        for (int attempt = 0; attempt < 5 && !engine; ++attempt) {
            auto candidate =
                std::make_shared<COrluneThumbnailReceiverEngine>(kTestTeacherId, OrluneFreeTcpPort(), interval);
            candidate->Advise(sink);
            candidate->SetSocketTimeout(timeout);
            candidate->SetClaimCheck(check);
            if (candidate->Start() &&
                OrluneWaitUntil([&] { return candidate->GetConnectionState() != orlune::eConnecting; }) &&
                candidate->GetConnectionState() == orlune::eConnected) {
                engine = candidate;
            } else {
                candidate->Stop();
            }
        }
    }
    ~RunningEngine() {
        if (engine) {
            engine->Stop();
        }
    }

    // A fake student connected and listed by the engine.
    std::unique_ptr<COrluneTestTcpPeer> Connect(const char* from = nullptr) {
        const auto before = engine->GetTransportObjectCount(orlune::eTransportObjectSend);
        auto peer = std::make_unique<COrluneTestTcpPeer>();
        if (!peer->ConnectTo(engine->GetPort(), from) ||
            !OrluneWaitUntil([&] { return engine->GetTransportObjectCount(orlune::eTransportObjectSend) > before; })) {
            return nullptr;
        }
        return peer;
    }

    std::shared_ptr<CRecordingGlobalSink> sink;
    std::shared_ptr<COrluneThumbnailReceiverEngine> engine;
};

// Pictures of mcsId that the sink got, thumbnails and live-view frames.
std::size_t PicturesOf(const Messages& messages, std::uint16_t mcsId, orlune::MessageType type) {
    std::size_t count = 0;
    for (const auto& message : messages) {
        if (auto t = std::dynamic_pointer_cast<COrluneMessageFrameSend>(message); t && type == orlune::eFrameSend) {
            count += t->m_nMCSId == mcsId ? 1 : 0;
        }
        if (auto f = std::dynamic_pointer_cast<COrluneMessageLiveViewFrameSend>(message);
            f && type == orlune::eLiveViewFrameSend) {
            count += f->m_nMCSId == mcsId ? 1 : 0;
        }
    }
    return count;
}

std::shared_ptr<COrluneEventNetworkError> FirstError(const Messages& messages) {
    for (const auto& message : messages) {
        if (auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message)) {
            return error;
        }
    }
    return nullptr;
}

// True when the far end closed the peer's connection.
bool ClosedByEngine(COrluneTestTcpPeer& peer) {
    std::vector<std::uint8_t> rest;
    return peer.ReadToEnd(rest, 20s) && rest.empty();
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

TEST(ThumbnailReceiverLifecycle, StartAndStopInEachState) {
    COrluneLogCapture log;
    auto engine = std::make_shared<COrluneThumbnailReceiverEngine>(kTestTeacherId, OrluneFreeTcpPort(), 1h);
    EXPECT_TRUE(engine->Stop()) << "Stop while Disconnected";
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(OrluneWaitUntil([&] { return engine->GetConnectionState() == orlune::eConnected; }));
    EXPECT_TRUE(engine->Start()) << "Start while Connected";
    EXPECT_TRUE(engine->Stop());
    EXPECT_EQ(engine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_FALSE(engine->Start()) << "an engine runs once";
    EXPECT_EQ(engine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_FALSE(engine->Start());

    EXPECT_EQ(log.Count("DEBUG", "COrluneThumbnailReceiverEngine::Stop - current state is Disconnected"), 1u);
    EXPECT_EQ(log.Count("DEBUG", "COrluneThumbnailReceiverEngine::Start - current state is Connected"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneThumbnailReceiverEngine::Start - failed to queue message."), 2u);
}

TEST(ThumbnailReceiverLifecycle, ListeningFailureLeavesItDisconnectedAndRetryable) {
    COrluneLogCapture log;
    RunningEngine first;
    ASSERT_TRUE(first.engine);
    auto second = std::make_shared<COrluneThumbnailReceiverEngine>(kTestTeacherId, first.engine->GetPort(), 1h);
    ASSERT_TRUE(second->Start());
    ASSERT_TRUE(OrluneWaitUntil([&] { return second->GetConnectionState() == orlune::eDisconnected; }));
    // The worker still runs: once the port is free a new Start listens.
    first.engine->Stop();
    ASSERT_TRUE(second->Start());
    EXPECT_TRUE(OrluneWaitUntil([&] { return second->GetConnectionState() == orlune::eConnected; }));
    EXPECT_TRUE(second->Stop());
    EXPECT_GE(log.Count("ERROR", "COrluneThumbnailReceiverEngine::InternalStart - failed to start engine."), 1u);
}

namespace {

// Holds its start on the queue worker until released, so that a test can
// stop it while it is still Connecting.
class CGatedEngine : public COrluneThumbnailReceiverEngine {
public:
    using COrluneThumbnailReceiverEngine::COrluneThumbnailReceiverEngine;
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
        COrluneThumbnailReceiverEngine::InternalStart();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bReleased = false;
};

}  // namespace

TEST(ThumbnailReceiverLifecycle, StopWhileConnectingReallyStops) {
    auto sink = std::make_shared<CRecordingGlobalSink>();
    const auto port = OrluneFreeTcpPort();
    auto engine = std::make_shared<CGatedEngine>(kTestTeacherId, port, 1ms);
    engine->Advise(sink);
    ASSERT_TRUE(engine->Start());
    ASSERT_EQ(engine->GetConnectionState(), orlune::eConnecting);
    // The start is held on the worker (already past its state check, or not
    // yet there): either way it must not end up listening or pacing.
    std::thread releaser([&] {
        // The stop may already be through its teardown when this thread runs.
        OrluneWaitUntil([&] { return engine->GetConnectionState() != orlune::eConnecting; }, 60s);
        engine->Release();
    });
    EXPECT_TRUE(engine->Stop());
    releaser.join();
    EXPECT_EQ(engine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_EQ(CountOfType(sink->Snapshot(), orlune::eFrameRequest), 0u);
    COrluneTestTcpPeer probe;
    EXPECT_FALSE(probe.ConnectTo(port)) << "nobody listens any more";
}

namespace {

// Holds its worker before it looks at the pending start; the stop lets it go
// once the state reads Disconnecting and waits, before queueing its own
// event, until the worker has torn down on that start.
class CStartOvertakenEngine : public COrluneThumbnailReceiverEngine {
public:
    using COrluneThumbnailReceiverEngine::COrluneThumbnailReceiverEngine;
    bool TornDownFirst() const { return m_bTornDownFirst; }

protected:
    void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) override {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait_for(lock, 60s, [this] { return m_bReleased; });
        }
        COrluneThumbnailReceiverEngine::OnProcessMessage(message);
    }
    void OnStopRequested() override {
        COrluneThumbnailReceiverEngine::OnStopRequested();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bReleased = true;
            m_changed.notify_all();
        }
        m_bTornDownFirst = OrluneWaitUntil([this] { return GetConnectionState() == orlune::eDisconnected; }, 60s);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bReleased = false;
    bool m_bTornDownFirst = false;
};

}  // namespace

TEST(ThumbnailReceiverLifecycle, AStopWhoseTeardownTheWorkerRanOnThePendingStartSucceeds) {
    COrluneLogCapture log;
    const auto port = OrluneFreeTcpPort();
    auto engine = std::make_shared<CStartOvertakenEngine>(kTestTeacherId, port, 1ms);
    ASSERT_TRUE(engine->Start());
    EXPECT_TRUE(engine->Stop());
    ASSERT_TRUE(engine->TornDownFirst());
    EXPECT_EQ(engine->GetConnectionState(), orlune::eDisconnected);
    EXPECT_EQ(log.Count("ERROR", "COrluneThumbnailReceiverEngine::Stop - failed to queue message."), 0u);
    COrluneTestTcpPeer probe;
    EXPECT_FALSE(probe.ConnectTo(port)) << "nobody listens";
}

// ---------------------------------------------------------------- pacing

TEST(ThumbnailReceiverPacing, RequestsComeAtOnceThenEveryIntervalWithTheSetSize) {
    RunningEngine running(20ms);
    ASSERT_TRUE(running.engine);
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameRequest) >= 3; }));
    running.engine->SetSize(400, 225);
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) {
        for (const auto& message : m) {
            auto request = std::dynamic_pointer_cast<COrluneMessageFrameRequest>(message);
            if (request && request->m_nCx == 400) {
                return true;
            }
        }
        return false;
    }));
    running.engine->Stop();
    bool resized = false;
    for (const auto& message : running.sink->Snapshot()) {
        auto request = std::dynamic_pointer_cast<COrluneMessageFrameRequest>(message);
        ASSERT_TRUE(request) << "nothing else was sent";
        EXPECT_EQ(request->m_nQuality, 70);
        if (request->m_nCx == 400) {
            resized = true;
            EXPECT_EQ(request->m_nCy, 225u);
        } else {
            EXPECT_FALSE(resized) << "no old size after the new one";
            EXPECT_EQ(request->m_nCx, 300u);
            EXPECT_EQ(request->m_nCy, 170u);
        }
    }
}

TEST(ThumbnailReceiverPacing, StopDoesNotWaitForTheRestOfTheInterval) {
    RunningEngine running(1h);
    ASSERT_TRUE(running.engine);
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameRequest) == 1; }));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(running.engine->Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 30s);
}

// ---------------------------------------------------------------- the channel

TEST(ThumbnailReceiverChannel, PicturesReachTheSinksWithIdAndAddress) {
    RunningEngine running;
    ASSERT_TRUE(running.engine);
    auto student = running.Connect();
    ASSERT_TRUE(student);
    ASSERT_TRUE(student->Write(ThumbnailBytes(1005)));
    ASSERT_TRUE(student->Write(LiveViewBytes(1005)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) {
        return PicturesOf(m, 1005, orlune::eFrameSend) == 1 && PicturesOf(m, 1005, orlune::eLiveViewFrameSend) == 1;
    }));
    for (const auto& message : running.sink->Snapshot()) {
        if (auto thumbnail = std::dynamic_pointer_cast<COrluneMessageFrameSend>(message)) {
            EXPECT_EQ(thumbnail->m_nIPAddress, htonl(INADDR_LOOPBACK));
            ASSERT_TRUE(thumbnail->m_spImageBuffer);
            EXPECT_EQ(thumbnail->m_spImageBuffer->GetLength(), 64u);
        }
        if (auto frame = std::dynamic_pointer_cast<COrluneMessageLiveViewFrameSend>(message)) {
            EXPECT_EQ(frame->m_nIPAddress, htonl(INADDR_LOOPBACK));
            EXPECT_EQ(frame->m_nWidth, 640u);
        }
    }
    EXPECT_TRUE(running.engine->FindTransportObject(orlune::eTransportObjectSend, 1005));
}

TEST(ThumbnailReceiverChannel, StopWithIdClosesOnlyThatStudent) {
    RunningEngine running;
    ASSERT_TRUE(running.engine);
    auto first = running.Connect();
    auto second = running.Connect();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->Write(ThumbnailBytes(1005)));
    ASSERT_TRUE(second->Write(ThumbnailBytes(1006)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) {
        return PicturesOf(m, 1005, orlune::eFrameSend) == 1 && PicturesOf(m, 1006, orlune::eFrameSend) == 1;
    }));
    EXPECT_TRUE(running.engine->Stop(4711));
    EXPECT_EQ(running.engine->GetTransportObjectCount(orlune::eTransportObjectSend), 2u);
    EXPECT_TRUE(running.engine->Stop(1005));
    EXPECT_TRUE(ClosedByEngine(*first));
    ASSERT_TRUE(second->Write(ThumbnailBytes(1006)));
    EXPECT_TRUE(running.sink->WaitFor([](const Messages& m) { return PicturesOf(m, 1006, orlune::eFrameSend) == 2; }));
    EXPECT_EQ(running.engine->GetTransportObjectCount(orlune::eTransportObjectSend), 1u);
}

TEST(ThumbnailReceiverChannel, OnlyPicturesOfTheBoundIdPass) {
    RunningEngine running;
    ASSERT_TRUE(running.engine);
    // The one paced request of the start comes first.
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameRequest) == 1; }));
    auto student = running.Connect();
    ASSERT_TRUE(student);
    ASSERT_TRUE(student->Write(ThumbnailBytes(1005)));
    // Posing as another student, a request, a handshake and a picture
    // without id: each dropped, the connection kept; the marker after them
    // is the next thing the sinks get.
    COrluneMessageFrameRequest request;
    request.m_nCx = 1;
    request.m_nCy = 1;
    COrluneMessageHandShake handshake;
    ASSERT_TRUE(student->Write(ThumbnailBytes(2000)));
    ASSERT_TRUE(student->Write(LiveViewBytes(2000)));
    ASSERT_TRUE(student->Write(orlune::test::SaveToBytes(request)));
    ASSERT_TRUE(student->Write(orlune::test::SaveToBytes(handshake)));
    ASSERT_TRUE(student->Write(ThumbnailBytes(0)));
    ASSERT_TRUE(student->Write(ThumbnailBytes(1005, 8, 0x77)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return PicturesOf(m, 1005, orlune::eFrameSend) == 2; }));
    const auto messages = running.sink->Snapshot();
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(PicturesOf(messages, 2000, orlune::eFrameSend), 0u);
    EXPECT_EQ(CountOfType(messages, orlune::eFrameRequest), 1u);
    EXPECT_EQ(CountOfType(messages, orlune::eHandShake), 0u);
}

TEST(ThumbnailReceiverChannel, ASecondConnectionClaimingABoundIdIsRefused) {
    RunningEngine running;
    ASSERT_TRUE(running.engine);
    auto genuine = running.Connect();
    auto impostor = running.Connect();
    ASSERT_TRUE(genuine && impostor);
    ASSERT_TRUE(genuine->Write(ThumbnailBytes(1005)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return PicturesOf(m, 1005, orlune::eFrameSend) == 1; }));
    ASSERT_TRUE(impostor->Write(ThumbnailBytes(1005)));
    EXPECT_TRUE(ClosedByEngine(*impostor));
    ASSERT_TRUE(genuine->Write(ThumbnailBytes(1005)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return PicturesOf(m, 1005, orlune::eFrameSend) == 2; }));
    EXPECT_EQ(running.engine->GetTransportObjectCount(orlune::eTransportObjectSend), 1u);
}

TEST(ThumbnailReceiverChannel, AClaimFromAnAddressTheCheckRefusesIsClosedUnbound) {
    COrluneLogCapture log;
    constexpr std::uint32_t kOwnAddress = 0x0100007F;  // 127.0.0.1 in network order
    RunningEngine running(
        1h, 0, [](std::uint16_t mcsId, std::uint32_t address) { return mcsId == 1005 && address == kOwnAddress; });
    ASSERT_TRUE(running.engine);
    auto forger = running.Connect("127.0.0.2");
    ASSERT_TRUE(forger);
    ASSERT_TRUE(forger->Write(ThumbnailBytes(1005)));
    EXPECT_TRUE(ClosedByEngine(*forger));
    forger->Reset();
    EXPECT_EQ(log.CountContaining("WARNING", "a connection from 127.0.0.2 claims MCS id 1005"), 1u);

    // Nothing was bound: the student's own connection takes the id, and its
    // failure names it and its address.
    auto student = running.Connect();
    ASSERT_TRUE(student);
    ASSERT_TRUE(student->Write(ThumbnailBytes(1005)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return PicturesOf(m, 1005, orlune::eFrameSend) == 1; }));
    EXPECT_EQ(PicturesOf(running.sink->Snapshot(), 1005, orlune::eFrameSend), 1u);
    student->Reset();
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) {
        for (const auto& message : m) {
            const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
            if (error && error->m_nGeneratorUserId == 1005) {
                return error->m_nRemoteAddress == kOwnAddress;
            }
        }
        return false;
    }));
}

// Thumbnails of mcsId whose picture bytes are all fill.
std::size_t PicturesFilledWith(const Messages& messages, std::uint16_t mcsId, std::uint8_t fill) {
    std::size_t count = 0;
    for (const auto& message : messages) {
        const auto thumbnail = std::dynamic_pointer_cast<COrluneMessageFrameSend>(message);
        if (thumbnail && thumbnail->m_nMCSId == mcsId && thumbnail->m_spImageBuffer &&
            thumbnail->m_spImageBuffer->GetLength() != 0 && thumbnail->m_spImageBuffer->GetData()[0] == fill) {
            ++count;
        }
    }
    return count;
}

// A process on the student's own computer claims the student's id on a
// connection of its own and comes back whenever it is closed: while the
// student's connection stands, none of its pictures pass. Once the student's
// connection is lost (it failed, or stayed silent past the watch), a new
// connection from that computer takes the id over.
TEST(ThumbnailReceiverChannel, TheStudentsComputerTakesItsIdAgainOnlyOnceItsConnectionIsLost) {
    constexpr std::uint32_t kOwnAddress = 0x0100007F;  // 127.0.0.1 in network order
    constexpr std::uint8_t kStudent = 0x11;
    constexpr std::uint8_t kFake = 0x22;
    constexpr std::uint8_t kFresh = 0x33;
    const auto check = [](std::uint16_t mcsId, std::uint32_t address) {
        return mcsId == 1005 && address == kOwnAddress;
    };
    struct Case {
        const char* name;
        std::chrono::milliseconds interval;
        bool failed;  // the student's connection fails; else it falls silent
    };
    const Case cases[] = {
        {"failed", 1h, true},
        {"silent", 100ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningEngine running(c.interval, 0, check);
        ASSERT_TRUE(running.engine);
        auto student = running.Connect();
        ASSERT_TRUE(student);
        ASSERT_TRUE(student->Write(ThumbnailBytes(1005, 8, kStudent)));
        ASSERT_TRUE(
            running.sink->WaitFor([&](const Messages& m) { return PicturesFilledWith(m, 1005, kStudent) == 1; }));
        if (c.failed) {
            for (std::size_t round = 2; round <= 4; ++round) {
                auto fake = running.Connect();
                ASSERT_TRUE(fake);
                ASSERT_TRUE(fake->Write(ThumbnailBytes(1005, 8, kFake)));
                EXPECT_TRUE(ClosedByEngine(*fake));
                ASSERT_TRUE(student->Write(ThumbnailBytes(1005, 8, kStudent)));
                ASSERT_TRUE(running.sink->WaitFor(
                    [&](const Messages& m) { return PicturesFilledWith(m, 1005, kStudent) == round; }));
            }
            EXPECT_EQ(PicturesFilledWith(running.sink->Snapshot(), 1005, kFake), 0u);
            student->Reset();
        }
        // As the student's sender does at each request: connect again until
        // the id is taken.
        std::unique_ptr<COrluneTestTcpPeer> fresh;
        EXPECT_TRUE(OrluneWaitUntil(
            [&] {
                fresh = running.Connect();
                return fresh && fresh->Write(ThumbnailBytes(1005, 8, kFresh)) &&
                       running.sink->WaitFor(
                           [&](const Messages& m) { return PicturesFilledWith(m, 1005, kFresh) == 1; }, 1s);
            },
            30s));
        if (!c.failed) {
            EXPECT_TRUE(ClosedByEngine(*student));
        }
    }
}

// A connection that holds an id counts as silent once two request
// intervals passed without a whole frame: a student answers every request.
TEST(ThumbnailReceiverChannel, ThePictureWatchIsTwoRequestIntervals) {
    const COrluneThumbnailReceiverEngine engine(kTestTeacherId, 0, std::uint8_t{3});
    EXPECT_EQ(engine.GetPictureWatch(), 6s);
}

TEST(ThumbnailReceiverChannel, CorruptOrOversizedHeaderClosesTheConnection) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"wrong magic", OrluneMessageStating(300, 0)},
        {"size below the header", OrluneMessageStating(5, 0)},
        {"size above the cap", OrluneMessageStating(2u * 1024 * 1024 + 1, 0)},
    };
    cases[0].bytes[0] ^= 0xFF;
    RunningEngine running;
    ASSERT_TRUE(running.engine);
    std::size_t pictures = 0;
    for (const auto& c : cases) {
        auto student = running.Connect();
        ASSERT_TRUE(student) << c.name;
        ASSERT_TRUE(student->Write(ThumbnailBytes(1100)));
        ++pictures;
        ASSERT_TRUE(running.sink->WaitFor(
            [&](const Messages& m) { return PicturesOf(m, 1100, orlune::eFrameSend) == pictures; }));
        ASSERT_TRUE(student->Write(c.bytes)) << c.name;
        EXPECT_TRUE(ClosedByEngine(*student)) << c.name;
        EXPECT_TRUE(OrluneWaitUntil([&] {
            return running.engine->GetTransportObjectCount(orlune::eTransportObjectSend) == 0;
        })) << c.name;
    }
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) {
        std::size_t errors = 0;
        for (const auto& message : m) {
            auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
            if (error) {
                EXPECT_EQ(error->m_eErrorSource, orlune::eThumbnailsEngine);
                EXPECT_EQ(error->m_nGeneratorUserId, 1100);
                ++errors;
            }
        }
        return errors >= 3;
    }));
}

TEST(ThumbnailReceiverChannel, ASilentPeerIsClosedAfterTheTimeout) {
    RunningEngine running(1h, 1);
    ASSERT_TRUE(running.engine);
    auto silent = running.Connect();
    ASSERT_TRUE(silent);
    EXPECT_TRUE(ClosedByEngine(*silent));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return FirstError(m) != nullptr; }));
    const auto error = FirstError(running.sink->Snapshot());
    EXPECT_EQ(error->m_eErrorCategory, orlune::eReceiveTimedOut);
    EXPECT_EQ(error->m_nGeneratorUserId, 0);
    EXPECT_EQ(error->m_eErrorSource, orlune::eThumbnailsEngine);
    EXPECT_TRUE(
        OrluneWaitUntil([&] { return running.engine->GetTransportObjectCount(orlune::eTransportObjectSend) == 0; }));
}

TEST(ThumbnailReceiverChannel, APeerThatGoesAwayIsDroppedAndReported) {
    RunningEngine running;
    ASSERT_TRUE(running.engine);
    auto student = running.Connect();
    ASSERT_TRUE(student);
    ASSERT_TRUE(student->Write(ThumbnailBytes(1005)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return PicturesOf(m, 1005, orlune::eFrameSend) == 1; }));
    student->Reset();
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return FirstError(m) != nullptr; }));
    EXPECT_EQ(FirstError(running.sink->Snapshot())->m_nGeneratorUserId, 1005);
    EXPECT_TRUE(
        OrluneWaitUntil([&] { return running.engine->GetTransportObjectCount(orlune::eTransportObjectSend) == 0; }));
}

// ---------------------------------------------------------------- races

TEST(ThumbnailReceiverRaces, ConnectionsCloseWhilePicturesArrive) {
    RunningEngine running(5ms);
    ASSERT_TRUE(running.engine);
    constexpr int kStudents = 8;
    std::atomic<bool> done{false};
    std::vector<std::thread> students;
    for (int i = 0; i < kStudents; ++i) {
        students.emplace_back([&, i] {
            const auto id = static_cast<std::uint16_t>(2000 + i);
            while (!done) {
                COrluneTestTcpPeer peer;
                if (!peer.ConnectTo(running.engine->GetPort())) {
                    continue;
                }
                for (int n = 0; n < 20 && !done; ++n) {
                    if (!peer.Write(ThumbnailBytes(id, 512), 2s)) {
                        break;
                    }
                }
                if (i % 2 == 0) {
                    peer.Reset();
                }
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < kStudents; i += 3) {
            running.engine->Stop(static_cast<std::uint16_t>(2000 + i));
        }
        running.engine->SetSize(320, 180);
        std::this_thread::yield();
    }
    // Stopped while pictures still arrive.
    EXPECT_TRUE(running.engine->Stop());
    done = true;
    for (auto& student : students) {
        student.join();
    }
    EXPECT_EQ(running.engine->GetTransportObjectCount(orlune::eTransportObjectSend), 0u);
    EXPECT_GT(running.sink->Snapshot().size(), 0u);
}
