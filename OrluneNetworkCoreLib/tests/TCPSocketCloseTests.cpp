// The end of a TCP connection: the peer's close, the owner's Close while
// reading and writing, and Close racing the socket's own I/O.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneHeapTrim.h"
#include "OrluneLogCapture.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

using TcpClose = COrluneTcpSocketTest;

// The read that the peer's close ends is reported twice, first for its chunk
// and then for the read; the second report is left out when the sink closed
// the socket while handling the first.
TEST_F(TcpClose, ThePeersCloseIsReportedForTheChunkAndThenForTheRead) {
    struct PeerCloseCase {
        const char* m_szName;
        bool m_bReset;
        bool m_bSinkCloses;
        std::vector<orlune::NetworkErrorCategory> m_vecCategories;
        orlune::ErrorCode m_eCode;
    };
    const PeerCloseCase cases[] = {
        {"orderly close", false, false, {orlune::eReceiveCompletion, orlune::eReceive}, orlune::eEOF},
        {"orderly close, sink closes", false, true, {orlune::eReceiveCompletion}, orlune::eEOF},
        {"reset", true, false, {orlune::eReceiveCompletion, orlune::eReceive}, orlune::eConnectionReset},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        COrluneLogCapture log;
        auto& connection = Add();
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        const std::uint16_t peerPort = connection.m_upPeer->Port();
        if (entry.m_bSinkCloses) {
            connection.m_spSink->SetOnError(
                [socket = std::weak_ptr<COrluneBaseSocket>(connection.m_spSocket)](const Sink::Event&) {
                    if (auto alive = socket.lock()) {
                        alive->Close();
                    }
                });
        }
        if (entry.m_bReset) {
            connection.m_upPeer->Reset();
        } else {
            connection.m_upPeer->Close();
        }
        ASSERT_TRUE(connection.m_spSink->WaitFor(
            [&](const Sink& s) { return s.CountLocked(Kind::eError) == entry.m_vecCategories.size(); }));
        if (entry.m_bSinkCloses) {
            EXPECT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
        } else {
            EXPECT_EQ(connection.m_spSocket->GetSocketState(), COrluneBaseSocket::eConnected);
        }
        if (!entry.m_bReset && !entry.m_bSinkCloses) {
            // The read's report is logged once the sink returned; the close
            // must not overtake it, or the state logged is the close's.
            EXPECT_TRUE(OrluneWaitLogged(log, "INFO", "for NetworkErrorCategory::eReceive and"));
        }
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
        const auto errors = connection.m_spSink->Errors();
        ASSERT_EQ(errors.size(), entry.m_vecCategories.size());
        for (std::size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].m_eCategory, entry.m_vecCategories[i]);
            EXPECT_EQ(errors[i].m_eCode, entry.m_eCode);
        }
        EXPECT_EQ(connection.m_spSink->Count(Kind::eData), 0u);
        EXPECT_EQ(OrluneReadTrace(connection.m_spSink->Events()), "C0") << "no read follows";
        if (!entry.m_bReset && !entry.m_bSinkCloses) {
            EXPECT_EQ(errors[0].m_strText, "End of file");
            EXPECT_EQ(log.CountContaining("INFO",
                                          "COrluneBaseSocket::HandleNetworkError on TCP socket [local address "
                                          "127.0.0.1:"),
                      2u);
            EXPECT_EQ(log.CountContaining("INFO", " - remote address 127.0.0.1:" + std::to_string(peerPort) +
                                                      "] socket state [eConnected] for NetworkErrorCategory::eReceive "
                                                      "and ErrorCode::eEOF [End of file]."),
                      1u);
        }
    }
}

TEST_F(TcpClose, ClosingWhileOnlyAReadIsPendingReportsNothing) {
    struct ReadCase {
        const char* m_szName;
        std::vector<std::uint8_t> m_vecArrived;
    };
    const auto message = OrluneFramedMessage(40);
    const ReadCase cases[] = {
        {"waiting for a message", {}},
        {"inside a header", {message.begin(), message.begin() + 5}},
        {"inside a body", {message.begin(), message.begin() + 20}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        auto& connection = Add();
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        if (!entry.m_vecArrived.empty()) {
            ASSERT_TRUE(connection.m_upPeer->Write(entry.m_vecArrived));
            ASSERT_TRUE(connection.m_spSink->WaitFor([&](const Sink& s) {
                return !s.m_vecEvents.empty() && s.m_vecEvents.back().m_eKind == Kind::eCompletion &&
                       s.m_vecEvents.back().m_nBytes == entry.m_vecArrived.size();
            }));
        }
        ASSERT_TRUE(connection.m_spSocket->Close());
        EXPECT_TRUE(connection.m_spSocket->IsCloseState());
        EXPECT_FALSE(connection.m_spSocket->IsOpen());
        ASSERT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
        std::vector<std::uint8_t> rest;
        EXPECT_TRUE(connection.m_upPeer->ReadToEnd(rest)) << "the peer sees the close";
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
        EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
        EXPECT_EQ(connection.m_spSink->Count(Kind::eData), 0u);
    }
}

TEST_F(TcpClose, ClosingWithAWriteInFlightReportsItAbortedAndDropsTheQueue) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, 4096));
    std::weak_ptr<COrluneBaseStorage> queued;
    {
        auto storage = OrluneTestStorage(std::vector<std::uint8_t>(1000, 2));
        queued = storage;
        ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(std::vector<std::uint8_t>(8 * 1024 * 1024, 1))));
        ASSERT_TRUE(connection.m_spSocket->Send(storage));
    }
    ASSERT_TRUE(connection.m_upPeer->WaitReadable(5s));
    ASSERT_TRUE(connection.m_spSocket->Close());
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eError) == 1; }));
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    const auto errors = connection.m_spSink->Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].m_eCategory, orlune::eSend);
    EXPECT_EQ(errors[0].m_eCode, orlune::eOperationAborted);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eSent), 0u);
    EXPECT_TRUE(queued.expired());
}

// The owner closes after the system took a write but before the write's
// completion ran, as it does when the peer's answer to that write comes in
// first. A write taken whole failed in no way and is not reported; a write
// of which part is still to go is cut by the close and reported once.
// The one worker left free runs the write, then a gate that holds the
// completion back until the close was made.
TEST_F(TcpClose, ACompletionAfterTheCloseReportsOnlyAWriteTheCloseCut) {
    struct LateCompletionCase {
        const char* m_szName;
        std::vector<std::size_t> m_vecSizes;
        std::size_t m_nErrors;
    };
    const LateCompletionCase cases[] = {
        {"one small message, taken whole", {100}, 0},
        {"a burst of small messages, taken whole", {100, 300, 2000, 40}, 0},
        {"a small message taken, a large one cut", {1000, 512 * 1024}, 1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        auto& connection = Add();
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, 4096));
        ASSERT_TRUE(OrluneSetSocketSendBuffer(connection, 4096));
        std::size_t total = 0;
        {
            COrluneTestWorkerBlocker others(COrluneAsioLayer::kWorkerThreadCount - 1);
            // Queued behind the write, it holds the last worker before the
            // write's completion can run.
            std::optional<COrluneTestWorkerBlocker> gate;
            {
                // Every send is queued before the last worker runs the
                // write, so that they go out as one batch ahead of the gate.
                COrluneTestWorkerBlocker last(1);
                for (const std::size_t size : entry.m_vecSizes) {
                    ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(std::vector<std::uint8_t>(size, 7))));
                    total += size;
                }
                gate.emplace(1, false);
            }
            ASSERT_TRUE(gate->WaitBlocked());
            ASSERT_TRUE(connection.m_upPeer->WaitReadable(5s));
            ASSERT_TRUE(connection.m_spSocket->Close());
        }
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
        std::vector<std::uint8_t> arrived;
        EXPECT_TRUE(connection.m_upPeer->ReadToEnd(arrived));
        if (entry.m_nErrors == 0) {
            EXPECT_EQ(arrived.size(), total) << "the write was taken whole";
        } else {
            EXPECT_LT(arrived.size(), total) << "the write was cut";
        }
        const auto errors = connection.m_spSink->Errors();
        EXPECT_EQ(errors.size(), entry.m_nErrors);
        for (const auto& error : errors) {
            EXPECT_EQ(error.m_eCategory, orlune::eSend);
        }
    }
}

// The owner closes a connection that the system has made but whose
// completion has not run yet (every worker busy), as a student leaving
// while its join connects does. The connection is never reported as made
// and nothing is read: the sink hears at most that the connect was
// aborted (when the close ran first and cancelled it), and the peer sees
// the connection end unused.
TEST_F(TcpClose, AConnectTheOwnerClosedBeforeItsCompletionRanIsNeverReportedMade) {
    auto& connection = Add();
    connection.m_upPeer = std::make_unique<COrluneTestTcpPeer>();
    connection.m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    ASSERT_TRUE(connection.m_spSocket);
    connection.m_spSocket->AdviseListener(connection.m_spSink);
    {
        COrluneTestWorkerBlocker workers;
        ASSERT_TRUE(connection.m_spSocket->Connect(OrluneLoopbackIp(), connection.m_upPeer->Port()));
        ASSERT_TRUE(connection.m_upPeer->Accept());
        ASSERT_TRUE(connection.m_spSocket->Close());
    }
    ASSERT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
    ASSERT_TRUE(OrluneWaitUntil([&] { return connection.m_spSocket.use_count() == 1; }));
    std::vector<std::uint8_t> arrived;
    EXPECT_TRUE(connection.m_upPeer->ReadToEnd(arrived));
    EXPECT_TRUE(arrived.empty());
    EXPECT_EQ(connection.m_spSink->Count(Kind::eConnect), 0u);
    const auto errors = connection.m_spSink->Errors();
    EXPECT_LE(errors.size(), 1u);
    for (const auto& error : errors) {
        EXPECT_EQ(error.m_eCategory, orlune::eConnect);
        EXPECT_EQ(error.m_eCode, orlune::eOperationAborted);
    }
    EXPECT_EQ(OrluneSocketReadCount(connection), 0u);
}

// A close that lands just as a read completes, once the sink has answered
// that the message is whole, ends the read like any other close: nothing
// is reported. Each round closes from another thread the moment the answer
// is given, so some rounds land between the socket's own checks.
TEST_F(TcpClose, ACloseAsAReadCompletesReportsNothing) {
    const auto message = OrluneFramedMessage(40);
    std::size_t reported = 0;
    for (int round = 0; round < 200; ++round) {
        auto& connection = Add();
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        auto complete = std::make_shared<std::atomic<bool>>(false);
        connection.m_spSink->SetAnswer([complete](std::uint32_t bytes, const std::vector<std::uint8_t>& buffer) {
            const std::uint32_t needed = Sink::FramingRule(bytes, buffer);
            if (needed == 0) {
                *complete = true;
            }
            return needed;
        });
        std::thread closer([&] {
            while (!*complete) {
                std::this_thread::yield();
            }
            connection.m_spSocket->Close();
        });
        const bool written = connection.m_upPeer->Write(message);
        if (!written) {
            *complete = true;
        }
        closer.join();
        ASSERT_TRUE(written);
        ASSERT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
        // The read's handlers hold the socket until they are done.
        ASSERT_TRUE(OrluneCloseAndSettle(connection)) << connection.m_spSocket.use_count();
        for (const auto& error : connection.m_spSink->Errors()) {
            ADD_FAILURE() << "round " << round << ": " << orlune::to_string(error.m_eCategory) << " "
                          << orlune::to_string(error.m_eCode);
            ++reported;
        }
        connection.m_upPeer.reset();
    }
    EXPECT_EQ(reported, 0u);
}

TEST_F(TcpClose, ASecondCloseDoesNothing) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    EXPECT_TRUE(connection.m_spSocket->Close());
    EXPECT_TRUE(connection.m_spSocket->Close());
    ASSERT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
    EXPECT_TRUE(connection.m_spSocket->Close());
    EXPECT_EQ(connection.m_spSocket->GetSocketState(), COrluneBaseSocket::eClosed);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

// Links that close have the allocator give what lies free back to the
// system a moment later, once for a whole burst of closes rather than once
// a close.
TEST_F(TcpClose, ClosedLinksHaveTheFreeMemoryGivenBackOnceForTheBurst) {
    constexpr int kLinks = 4;
    std::vector<COrluneTestTcpConnection*> links;
    for (int i = 0; i < kLinks; ++i) {
        links.push_back(&Add());
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(*links.back()));
    }
    const std::uint64_t before = COrluneHeapTrim::TrimsSoFar();
    for (auto* link : links) {
        ASSERT_TRUE(link->m_spSocket->Close());
    }
    for (auto* link : links) {
        ASSERT_TRUE(OrluneWaitSocketState(link->m_spSocket, COrluneBaseSocket::eClosed));
    }
    EXPECT_TRUE(OrluneWaitUntil([&] { return COrluneHeapTrim::TrimsSoFar() > before; }, 10s));
    // One for the burst; one more at most, of a case before this one.
    EXPECT_LE(COrluneHeapTrim::TrimsSoFar(), before + 2);
}

// Close at an arbitrary moment while both directions are busy: messages
// stream in and out in chunks. The socket must end closed, with at most one
// report, of the write that the close cut.
TEST_F(TcpClose, CloseRacingBusyReadsAndWritesEndsClean) {
    std::mt19937 random(12345);
    const auto inbound = [] {
        std::vector<std::uint8_t> stream;
        for (std::uint8_t seed = 0; seed < 32; ++seed) {
            const auto message = OrluneFramedMessage(3000, seed);
            stream.insert(stream.end(), message.begin(), message.end());
        }
        return stream;
    }();
    const auto outbound = OrluneTestStorage(std::vector<std::uint8_t>(50000, 6));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto& connection = Add();
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        auto& peer = *connection.m_upPeer;
        std::atomic<bool> stop{false};
        std::thread peerWriter([&] {
            while (!stop && peer.Write(inbound, 2s)) {
            }
        });
        std::thread peerReader([&] {
            std::vector<std::uint8_t> sink;
            while (peer.ReadSome(sink, 2s)) {
                sink.clear();
            }
        });
        std::thread sender([&] {
            while (connection.m_spSocket->Send(outbound)) {
                std::this_thread::sleep_for(100us);
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_TRUE(connection.m_spSocket->Close());
        EXPECT_TRUE(OrluneWaitSocketState(connection.m_spSocket, COrluneBaseSocket::eClosed));
        stop = true;
        sender.join();
        peerWriter.join();
        peerReader.join();
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
        const auto errors = connection.m_spSink->Errors();
        EXPECT_LE(errors.size(), 1u);
        for (const auto& error : errors) {
            EXPECT_EQ(error.m_eCategory, orlune::eSend);
            EXPECT_TRUE(error.m_eCode == orlune::eOperationAborted || error.m_eCode == orlune::eSuccess)
                << orlune::to_string(error.m_eCode);
        }
        for (const auto& message : connection.m_spSink->Messages()) {
            EXPECT_EQ(message.size(), 3000u) << "only whole messages are delivered";
        }
    }
}

// A sink that closes the connection as it takes a message (a peer that
// said goodbye) ends the reading with its close, as a read the close cuts
// ends: no word of a socket found closed.
TEST_F(TcpClose, ASinkThatClosesAsItTakesAMessageEndsTheReadingQuietly) {
    COrluneLogCapture log;
    auto& connection = Add();
    connection.m_spSink->SetOnData([](const std::shared_ptr<COrluneBaseSocket>& socket) { socket->Close(); });
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneFramedMessage(30)));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 1; }));
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneAsioTCPSocket::Receive"), 0u);
    EXPECT_EQ(log.CountContaining("ERROR", "COrluneAsioTCPSocket"), 0u);
}

// The owner closes right after its last sends (a student leaving), before
// the write chain took them up: they are dropped, which the close means,
// and said so once at INFO. Every worker is held until both are made, so
// that the write runs after the close.
TEST_F(TcpClose, SendsACloseOvertakesAreDroppedWithOneInfoLine) {
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    {
        COrluneTestWorkerBlocker all;
        ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(std::vector<std::uint8_t>(100, 1))));
        ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(std::vector<std::uint8_t>(200, 2))));
        ASSERT_TRUE(connection.m_spSocket->Close());
    }
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(connection.m_spSink->Count(Kind::eSent), 0u);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
    EXPECT_EQ(log.Count("INFO",
                        "COrluneAsioTCPSocket::Write - the connection was closed with 2 sends not written; they are "
                        "dropped."),
              1u);
    EXPECT_EQ(log.CountContaining("WARNING", "COrluneAsioTCPSocket"), 0u);
}

}  // namespace
