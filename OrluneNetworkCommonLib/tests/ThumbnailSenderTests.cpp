// The student's thumbnail sender against the teacher's real thumbnail
// receiver on loopback, over a synthetic 1920 x 1080 screen: pictures arrive,
// decode, and have the sizes the requests ask for.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <iostream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneThumbnailSenderEngine.h"
#include "SyntheticScreenFixture.h"
#include "TransportTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Messages = CRecordingGlobalSink::Messages;

constexpr std::uint16_t kStudentId = 1007;
constexpr Platform::DisplayId kThumbnailScreen = 3;
// Captures and encodes of a 1920 x 1080 screen take seconds in sanitizer
// builds on a busy machine.
constexpr auto kWatchdog = std::chrono::seconds(120);

std::vector<std::shared_ptr<COrluneMessageFrameSend>> Thumbnails(const Messages& messages) {
    std::vector<std::shared_ptr<COrluneMessageFrameSend>> found;
    for (const auto& message : messages) {
        if (auto thumbnail = std::dynamic_pointer_cast<COrluneMessageFrameSend>(message)) {
            found.push_back(thumbnail);
        }
    }
    return found;
}

std::shared_ptr<COrluneMessageFrameRequest> Request(std::uint32_t width, std::uint32_t height, std::uint16_t quality) {
    auto request = std::make_shared<COrluneMessageFrameRequest>();
    request->m_nCx = width;
    request->m_nCy = height;
    request->m_nQuality = quality;
    return request;
}

class ThumbnailSenderTest : public orlune::test::SyntheticScreenFixture {
protected:
    void SetUp() override {
        SyntheticScreenFixture::SetUp();
        m_spScreen->AddDisplay(kThumbnailScreen, 0, 0, 1920, 1080, true);
        // Screen-like: smooth ramps, so that a native frame stays well
        // below what the receiver takes in one message.
        std::vector<std::uint8_t> pixels(1920u * 1080u * 4u);
        for (std::size_t y = 0; y < 1080; ++y) {
            for (std::size_t x = 0; x < 1920; ++x) {
                std::uint8_t* pixel = &pixels[(y * 1920 + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(x / 8);
                pixel[1] = static_cast<std::uint8_t>(y / 5);
                pixel[2] = static_cast<std::uint8_t>((x + y) / 12);
            }
        }
        m_spScreen->SetPicture(kThumbnailScreen, pixels);
        m_spSink = std::make_shared<CRecordingGlobalSink>();
        for (int attempt = 0; attempt < 5 && !m_spReceiver; ++attempt) {
            // A sanitized sender on a busy machine may take long over its
            // first picture, which admits its connection.
            COrluneTransportEngine::Limits limits;
            limits.m_nUnadmittedPerAddress = 8;
            limits.m_admissionDeadline = 600s;
            auto candidate =
                std::make_shared<COrluneThumbnailReceiverEngine>(kTestTeacherId, OrluneFreeTcpPort(), 1h, limits);
            candidate->Advise(m_spSink);
            if (candidate->Start() &&
                OrluneWaitUntil([&] { return candidate->GetConnectionState() != orlune::eConnecting; }) &&
                candidate->GetConnectionState() == orlune::eConnected) {
                m_spReceiver = candidate;
            } else {
                candidate->Stop();
            }
        }
        ASSERT_TRUE(m_spReceiver);
    }

    void TearDown() override {
        if (m_spSender) {
            m_spSender->Stop();
        }
        if (m_spReceiver) {
            m_spReceiver->Stop();
        }
        SyntheticScreenFixture::TearDown();
    }

    // A sender connected to the receiver, with its first thumbnail arrived.
    void Connect() {
        m_spSender =
            std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), m_spReceiver->GetPort());
        ASSERT_TRUE(m_spSender->Start());
        ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return !Thumbnails(m).empty(); }, kWatchdog));
        ASSERT_EQ(m_spSender->GetConnectionState(), orlune::eConnected);
    }

    // The next thumbnail after the count already seen.
    std::shared_ptr<COrluneMessageFrameSend> NextThumbnail(std::size_t seen) {
        if (!m_spSink->WaitFor([&](const Messages& m) { return Thumbnails(m).size() > seen; }, kWatchdog)) {
            return nullptr;
        }
        return Thumbnails(m_spSink->Snapshot())[seen];
    }

    std::shared_ptr<COrluneThumbnailReceiverEngine> m_spReceiver;
    std::shared_ptr<CRecordingGlobalSink> m_spSink;
    std::shared_ptr<COrluneThumbnailSenderEngine> m_spSender;
};

TEST_F(ThumbnailSenderTest, FirstThumbnailIs300By170AndCarriesTheStudentsId) {
    Connect();
    const auto first = Thumbnails(m_spSink->Snapshot()).front();
    EXPECT_EQ(first->m_nMCSId, kStudentId);
    const auto size = DecodedJpegSize(first->m_spImageBuffer);
    EXPECT_EQ(size.first, 300);
    EXPECT_EQ(size.second, 168);  // 1920 x 1080 kept in aspect inside 300 x 170
}

TEST_F(ThumbnailSenderTest, RequestsAreAnsweredAtTheirSizeNeverAboveTheNativeOne) {
    Connect();
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        int expectedWidth;
        int expectedHeight;
    };
    const Case cases[] = {
        {640, 640, 640, 360}, {0, 0, 1920, 1080}, {0, 100, 1920, 1080}, {30000, 30000, 1920, 1080}, {96, 1080, 96, 54},
    };
    std::size_t seen = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(m_spSender->RequestUpdate(Request(c.width, c.height, 70)));
        const auto thumbnail = NextThumbnail(seen++);
        ASSERT_TRUE(thumbnail);
        const auto size = DecodedJpegSize(thumbnail->m_spImageBuffer);
        EXPECT_EQ(size.first, c.expectedWidth);
        EXPECT_EQ(size.second, c.expectedHeight);
    }
}

TEST_F(ThumbnailSenderTest, OversizedRequestIsRefusedAndTheNextOneAnswered) {
    Connect();
    COrluneLogCapture log;
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(30001, 100, 70)));
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(240, 240, 70)));  // the marker
    const auto next = NextThumbnail(1);
    ASSERT_TRUE(next);
    EXPECT_EQ(DecodedJpegSize(next->m_spImageBuffer).first, 240);
    EXPECT_TRUE(OrluneWaitLogged(log, "ERROR",
                                 "COrluneThumbnailSenderEngine::SendThumbnail - invalid dimensions Width: 30001, "
                                 "Height: 100"));
}

TEST_F(ThumbnailSenderTest, QualityAboveOneHundredCountsAsOneHundred) {
    Connect();
    // The same picture encodes to the same bytes at the same quality.
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(400, 300, 100)));
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(400, 300, 300)));
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(400, 300, 44)));
    const auto at100 = NextThumbnail(1);
    const auto at300 = NextThumbnail(2);
    const auto at44 = NextThumbnail(3);
    ASSERT_TRUE(at100 && at300 && at44);
    EXPECT_EQ(at300->m_spImageBuffer->GetLength(), at100->m_spImageBuffer->GetLength());
    EXPECT_NE(at44->m_spImageBuffer->GetLength(), at100->m_spImageBuffer->GetLength());
}

TEST_F(ThumbnailSenderTest, RequestsBeforeTheConnectionStandsAreDropped) {
    auto sender = std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), 9);
    EXPECT_TRUE(sender->RequestUpdate(Request(100, 100, 50)));
    EXPECT_TRUE(sender->EnableLiveView(3, 25));
    EXPECT_EQ(sender->GetConnectionState(), orlune::eDisconnected);
}

// A teacher's picture port whose accept queue is full, as on a teacher too
// busy to accept: the kernel drops a newcomer's connect, which stays under
// way, until Release makes room and the connect's next try gets through.
class CFullPicturePort {
public:
    CFullPicturePort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_nPort = ntohs(address.sin_port);
        // A backlog of 0 holds one connection: this one.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_bReady = m_filler >= 0 && ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), length) == 0;
    }
    ~CFullPicturePort() {
        for (const int fd : {m_accepted, m_filler, m_listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    CFullPicturePort(const CFullPicturePort&) = delete;
    CFullPicturePort& operator=(const CFullPicturePort&) = delete;

    bool IsReady() const { return m_bReady; }
    std::uint16_t Port() const { return m_nPort; }

    // Takes the filler off the queue.
    bool Release() {
        const int filler = AcceptOne(std::chrono::seconds(20));
        if (filler < 0) {
            return false;
        }
        ::close(filler);
        return true;
    }
    // Accepts the student's connection.
    bool Accept(std::chrono::milliseconds timeout) {
        m_accepted = AcceptOne(timeout);
        return m_accepted >= 0;
    }
    // The next whole message on the accepted connection, rebuilt.
    std::shared_ptr<COrluneMessageBase> ReadMessage(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::uint8_t> bytes;
        if (!Read(COrluneMessageBase::GetSize(), bytes, deadline)) {
            return nullptr;
        }
        const std::uint32_t size =
            COrluneMessageFactory::GetMessageSize(bytes, static_cast<std::uint32_t>(bytes.size()));
        if (size < COrluneMessageBase::GetSize() || !Read(size, bytes, deadline)) {
            return nullptr;
        }
        return COrluneMessageFactory::CreateMessage(bytes, size);
    }

private:
    static bool WaitFor(int fd, std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        return left.count() > 0 && ::poll(&entry, 1, static_cast<int>(left.count())) == 1;
    }
    int AcceptOne(std::chrono::milliseconds timeout) {
        if (!WaitFor(m_listener, std::chrono::steady_clock::now() + timeout)) {
            return -1;
        }
        return ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Until bytes holds count bytes.
    bool Read(std::size_t count, std::vector<std::uint8_t>& bytes, std::chrono::steady_clock::time_point deadline) {
        while (bytes.size() < count) {
            if (!WaitFor(m_accepted, deadline)) {
                return false;
            }
            std::uint8_t chunk[65536];
            const ssize_t got = ::recv(m_accepted, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
            if (got <= 0) {
                return false;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return true;
    }

    int m_listener = -1;
    int m_filler = -1;
    int m_accepted = -1;
    std::uint16_t m_nPort = 0;
    bool m_bReady = false;
};

// A student that joined is asked for its live view at once, and on a busy
// machine its picture connection may still be under way: the live view runs
// all the same, and its frames come once the connection stands.
TEST_F(ThumbnailSenderTest, ALiveViewAskedForWhileTheConnectionIsUnderWayComesOnceItStands) {
    CFullPicturePort teacher;
    ASSERT_TRUE(teacher.IsReady());
    auto sender = std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), teacher.Port());
    ASSERT_TRUE(sender->Start());
    ASSERT_EQ(sender->GetConnectionState(), orlune::eConnecting);
    ASSERT_TRUE(sender->EnableLiveView(3, 25));
    ASSERT_TRUE(OrluneWaitUntil([&] { return sender->IsLiveViewRunning(); }, 60s));
    EXPECT_EQ(sender->GetConnectionState(), orlune::eConnecting);
    ASSERT_TRUE(teacher.Release());
    ASSERT_TRUE(teacher.Accept(60s));
    // The first thumbnail, and live-view frames beside it.
    std::shared_ptr<COrluneMessageLiveViewFrameSend> frame;
    for (int i = 0; i < 10 && !frame; ++i) {
        const auto message = teacher.ReadMessage(kWatchdog);
        ASSERT_TRUE(message) << "no live-view frame after " << i << " messages";
        frame = std::dynamic_pointer_cast<COrluneMessageLiveViewFrameSend>(message);
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->m_nMCSId, kStudentId);
    EXPECT_EQ(frame->m_nWidth, 1920u);
    EXPECT_EQ(frame->m_nHeight, 1080u);
    EXPECT_EQ(sender->GetConnectionState(), orlune::eConnected);
    EXPECT_TRUE(sender->Stop());
}

TEST(ThumbnailSenderMapping, LiveViewRequestsMapToQualityAndPause) {
    struct Case {
        std::uint32_t compression;
        std::uint32_t fps;
        std::uint8_t quality;
        std::chrono::milliseconds interval;
    };
    const Case cases[] = {
        {80, 1, 80, 1000ms},  {3, 25, 60, 40ms},       {0, 0, 0, 100ms},
        {5, 2000, 100, 10ms}, {70000, 1, 100, 1000ms}, {1, 1000, 20, 10ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.compression) + ", " + std::to_string(c.fps));
        EXPECT_EQ(COrluneThumbnailSenderEngine::LiveViewQuality(c.compression), c.quality);
        EXPECT_EQ(COrluneThumbnailSenderEngine::LiveViewInterval(c.fps), c.interval);
    }
}

TEST_F(ThumbnailSenderTest, LiveViewSendsNativeFramesBesideThumbnailsUntilDisabled) {
    Connect();
    ASSERT_TRUE(m_spSender->EnableLiveView(3, 50));
    ASSERT_TRUE(m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eLiveViewFrameSend) >= 3; },
                                  kWatchdog));
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(100, 100, 50)));
    ASSERT_TRUE(NextThumbnail(1));
    for (const auto& message : m_spSink->Snapshot()) {
        if (auto frame = std::dynamic_pointer_cast<COrluneMessageLiveViewFrameSend>(message)) {
            EXPECT_EQ(frame->m_nMCSId, kStudentId);
            EXPECT_EQ(frame->m_nWidth, 1920u);
            EXPECT_EQ(frame->m_nHeight, 1080u);
            EXPECT_EQ(DecodedJpegSize(frame->m_spImageBuffer), std::make_pair(1920, 1080));
        }
    }
    m_spSender->DisableLiveView();
    EXPECT_TRUE(OrluneWaitUntil([&] { return !m_spSender->IsLiveViewRunning(); }, 60s));
}

TEST_F(ThumbnailSenderTest, LiveViewStartsAgainAfterItsThreadDied) {
    Connect();
    COrluneLogCapture log;
    m_spScreen->FailCapture(kThumbnailScreen, true);
    ASSERT_TRUE(m_spSender->EnableLiveView(3, 25));
    ASSERT_TRUE(OrluneWaitLogged(log, "ERROR",
                                 "COrluneThumbnailSenderEngine::DoLiveViewThread - unable to capture the screen."));
    ASSERT_TRUE(OrluneWaitUntil([&] { return !m_spSender->IsLiveViewRunning(); }, 60s));
    m_spScreen->FailCapture(kThumbnailScreen, false);
    ASSERT_TRUE(m_spSender->EnableLiveView(3, 25));
    EXPECT_TRUE(m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eLiveViewFrameSend) >= 2; },
                                  kWatchdog));
}

TEST_F(ThumbnailSenderTest, PictureTooLargeForOneMessageIsSkippedAndTheConnectionKept) {
    Connect();
    // Noise at quality 100 does not fit the receiver's largest message.
    std::vector<std::uint8_t> noise(1920u * 1080u * 4u);
    std::uint32_t state = 12345;
    for (auto& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    m_spScreen->SetPicture(kThumbnailScreen, noise);
    COrluneLogCapture log;
    ASSERT_TRUE(m_spSender->EnableLiveView(100, 50));
    ASSERT_TRUE(OrluneWaitLogged(log, "WARNING", "DoLiveViewThread - picture of ", 60s));
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(0, 0, 100)));     // too large as well
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(240, 240, 70)));  // the marker
    const auto next = NextThumbnail(1);
    ASSERT_TRUE(next);
    EXPECT_EQ(DecodedJpegSize(next->m_spImageBuffer).first, 240);
    EXPECT_EQ(CountOfType(m_spSink->Snapshot(), orlune::eLiveViewFrameSend), 0u);
    EXPECT_EQ(CountOfType(m_spSink->Snapshot(), orlune::eEventNetworkError), 0u);
    EXPECT_TRUE(m_spSender->IsLiveViewRunning());
}

TEST_F(ThumbnailSenderTest, WhatTheTeacherWritesIsNeverRead) {
    COrluneTestTcpPeer teacher;
    auto sender = std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), teacher.Port());
    auto sink = std::make_shared<CRecordingGlobalSink>();
    sender->Advise(sink);
    ASSERT_TRUE(sender->Start());
    ASSERT_TRUE(teacher.Accept());
    auto first = ReadMessage(teacher);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetMsgType(), orlune::eFrameSend);
    // Hostile bytes, a well-formed command among them: the student's end
    // reads nothing, so nothing comes of them.
    ASSERT_TRUE(teacher.Write(std::vector<std::uint8_t>(4096, 0xAB)));
    ASSERT_TRUE(teacher.Write(ThumbnailBytes(kStudentId)));
    ASSERT_TRUE(sender->RequestUpdate(Request(240, 240, 70)));
    auto answer = ReadMessage(teacher);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetMsgType(), orlune::eFrameSend);
    EXPECT_EQ(sender->GetConnectionState(), orlune::eConnected);
    EXPECT_TRUE(sink->Snapshot().empty());
    EXPECT_TRUE(sender->Stop());
}

TEST_F(ThumbnailSenderTest, StopEndsTheLiveViewAndTheConnection) {
    COrluneTestTcpPeer teacher;
    auto sender = std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), teacher.Port());
    ASSERT_TRUE(sender->Start());
    ASSERT_TRUE(teacher.Accept());
    ASSERT_TRUE(OrluneWaitUntil([&] { return sender->GetConnectionState() == orlune::eConnected; }, 60s));
    ASSERT_TRUE(sender->EnableLiveView(5, 100));
    ASSERT_TRUE(OrluneWaitUntil([&] { return sender->IsLiveViewRunning(); }, 60s));
    ASSERT_TRUE(sender->Stop());
    EXPECT_FALSE(sender->IsLiveViewRunning());
    EXPECT_EQ(sender->GetConnectionState(), orlune::eDisconnected);
    // Everything written before the stop, then the end: nothing after it.
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(teacher.ReadToEnd(bytes, 20s));
    EXPECT_TRUE(sender->RequestUpdate(Request(100, 100, 50)));  // dropped
}

// Holds the engine's worker in the dispatch of its first network error
// until the test lets it go, so that the requests the test queues meanwhile
// are all waiting when the worker learns of the loss.
class CErrorHoldingSink : public IOrluneGlobalEvents {
public:
    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        std::unique_lock<std::mutex> lock(m_lock);
        if (message && message->GetMsgType() == orlune::eEventNetworkError && !m_bHeld) {
            m_bHeld = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_bReleased; });
        }
        return true;
    }
    bool WaitHeld(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [this] { return m_bHeld; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bHeld = false;
    bool m_bReleased = false;
};

// The teacher's end resets the picture connection once. The student learns
// of it at its next write, opens a new connection at the request after that,
// and answers on it; the requests meanwhile cost a few log lines, not one
// each.
TEST_F(ThumbnailSenderTest, ALostConnectionIsOpenedAgainAtTheNextRequest) {
    COrluneTestTcpPeer teacher;
    auto sender = std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), teacher.Port());
    auto sink = std::make_shared<CErrorHoldingSink>();
    sender->Advise(sink);
    ASSERT_TRUE(sender->Start());
    ASSERT_TRUE(teacher.Accept());
    ASSERT_TRUE(ReadMessage(teacher));
    ASSERT_TRUE(OrluneWaitUntil([&] { return sender->GetConnectionState() == orlune::eConnected; }, 60s));
    COrluneLogCapture log;
    const auto reset = std::chrono::steady_clock::now();
    teacher.Reset();
    ASSERT_TRUE(sender->RequestUpdate(Request(64, 64, 50)));
    const bool held = sink->WaitHeld(kWatchdog);
    // Twenty requests wait behind the loss and follow each other at once.
    constexpr int kRequests = 20;
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_TRUE(sender->RequestUpdate(Request(64, 64, 50)));
    }
    sink->Release();
    ASSERT_TRUE(held);
    ASSERT_TRUE(teacher.Accept(20s)) << "no new connection";
    const auto answer = ReadMessage(teacher);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetMsgType(), orlune::eFrameSend);
    std::cout << "[ figures  ] a thumbnail on a new connection "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - reset).count()
              << " ms after the teacher's end was reset" << std::endl;
    EXPECT_EQ(sender->GetConnectionState(), orlune::eConnected);
    // One more request, answered on the same connection, comes after all
    // twenty on the worker: whatever they connected has reached the
    // listener by now. Twenty requests made one connection.
    ASSERT_TRUE(sender->RequestUpdate(Request(64, 64, 50)));
    const auto after = ReadMessage(teacher);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->GetMsgType(), orlune::eFrameSend);
    // Looked at while the new connection stands: closing it first would let
    // a request still on its way connect again, as it should.
    EXPECT_FALSE(teacher.Accept(1s)) << "more than one connection for the requests after the loss";
    teacher.Close();
    EXPECT_TRUE(sender->Stop());
    EXPECT_LE(log.CountContaining("ERROR", "COrluneThumbnailSenderEngine::OnProcessMessage - cannot send"), 5u);
}

// The teacher's picture port is not open yet when the student joins: the
// refused first connect is tried again at a request once it is.
TEST_F(ThumbnailSenderTest, ARefusedFirstConnectIsTriedAgainAtTheNextRequest) {
    const std::uint16_t port = OrluneFreeTcpPort();
    m_spSender = std::make_shared<COrluneThumbnailSenderEngine>(kStudentId, htonl(INADDR_LOOPBACK), port);
    m_spSender->Advise(m_spSink);
    ASSERT_TRUE(m_spSender->Start());
    ASSERT_TRUE(
        m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) > 0; }, kWatchdog));
    // Asked before anything listens: refused again, and nothing arrives.
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(64, 64, 50)));
    ASSERT_TRUE(
        m_spSink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eEventNetworkError) > 1; }, kWatchdog));
    EXPECT_EQ(m_spSender->GetConnectionState(), orlune::eConnecting);
    COrluneTransportEngine::Limits patient;
    patient.m_admissionDeadline = 600s;
    auto late = std::make_shared<COrluneThumbnailReceiverEngine>(kTestTeacherId, port, 1h, patient);
    late->Advise(m_spSink);
    ASSERT_TRUE(late->Start());
    ASSERT_TRUE(OrluneWaitUntil([&] { return late->GetConnectionState() == orlune::eConnected; }));
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(64, 64, 50)));
    const auto first = NextThumbnail(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_nMCSId, kStudentId);
    EXPECT_EQ(m_spSender->GetConnectionState(), orlune::eConnected);
    // And the connection now serves the requests that follow.
    ASSERT_TRUE(m_spSender->RequestUpdate(Request(96, 96, 50)));
    const auto second = NextThumbnail(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(DecodedJpegSize(second->m_spImageBuffer).first, 96);
    m_spSender->Stop();
    late->Stop();
}

}  // namespace
