#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "OrluneAsioUDPSocket.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneNetnsLab.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestDatagramPort.h"
#include "OrluneTestStorage.h"
#include "OrluneLogCapture.h"
#include "OrluneTestNetns.h"
#include "OrluneTestSocketSink.h"
#include "OrluneTestUdp.h"
#include "OrluneTestWait.h"

namespace {

using namespace std::chrono_literals;
using DatagramSink = COrluneTestSocketSink;

struct Endpoint {
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
    std::shared_ptr<DatagramSink> m_spSink;
};

Endpoint MakeUdp() {
    Endpoint endpoint{COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection),
                      std::make_shared<DatagramSink>()};
    EXPECT_TRUE(endpoint.m_spSocket);
    endpoint.m_spSocket->AdviseListener(endpoint.m_spSink);
    return endpoint;
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

bool WaitClosed(const std::shared_ptr<COrluneBaseSocket>& socket) {
    return OrluneWaitUntil([&] { return socket->GetSocketState() == COrluneBaseSocket::eClosed; });
}

class UdpSocket : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& endpoint : m_vecOwned) {
            endpoint.m_spSocket->Close();
        }
        for (auto& endpoint : m_vecOwned) {
            WaitClosed(endpoint.m_spSocket);
        }
    }

    Endpoint Make() {
        m_vecOwned.push_back(MakeUdp());
        return m_vecOwned.back();
    }

    std::vector<Endpoint> m_vecOwned;
};

TEST_F(UdpSocket, UnicastOnLoopbackArrivesWholeWithItsSender) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto receiver = Make();
    ASSERT_TRUE(receiver.m_spSocket->Listen(port));
    EXPECT_TRUE(receiver.m_spSocket->IsOpen());
    EXPECT_EQ(receiver.m_spSocket->GetSocketState(), COrluneBaseSocket::eOpen);
    EXPECT_EQ(receiver.m_spSocket->GetIPAddress(true), 0u) << "no datagram yet";

    auto sender = Make();
    ASSERT_TRUE(sender.m_spSocket->Connect(0, port));
    const auto bytes = Pattern(300);
    const auto storage = OrluneTestStorage(bytes);
    ASSERT_TRUE(sender.m_spSocket->SendTo(storage, OrluneLoopbackIp()));

    ASSERT_TRUE(receiver.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));
    ASSERT_TRUE(sender.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecSentBytes.size() == 1; }));
    EXPECT_EQ(receiver.m_spSink->m_vecDatagrams[0].m_vecBytes, bytes);
    EXPECT_EQ(receiver.m_spSink->m_vecDatagrams[0].m_nSender, OrluneLoopbackIp());
    EXPECT_EQ(receiver.m_spSocket->GetIPAddress(true), OrluneLoopbackIp());
    EXPECT_EQ(receiver.m_spSocket->GetIPAddress(false), 0u) << "bound to the wildcard address";
    EXPECT_EQ(sender.m_spSink->m_vecSentBytes[0], 300u);
    EXPECT_EQ(sender.m_spSink->m_vecSentStorages[0], storage);
    EXPECT_EQ(sender.m_spSink->ErrorCount(), 0u);
}

// What the teacher's discovery does every two seconds, on loopback: the
// announcement is saved into a memory storage, sent whole, and rebuilt by
// the factory at the other end with the sender's address.
TEST_F(UdpSocket, TeacherAnnounceArrivesWholeWithItsSender) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto student = Make();
    ASSERT_TRUE(student.m_spSocket->Listen(port));
    auto teacher = Make();
    ASSERT_TRUE(teacher.m_spSocket->Connect(0, port));

    COrluneMessageTeacherAnnounce announce;
    announce.SetOpenEnrollment(true);
    announce.m_strMachineId = "M1";
    announce.m_strMachineName = u"Teacher\u00e9";
    announce.m_strClassroomId = "C";
    announce.m_strClassroomName = u"Room 4";
    announce.m_strAppVersion = "1.0";
    announce.m_nAppBuild = 7;
    announce.m_eAppType = orlune::eApplicationOrlune;
    announce.m_nSessionId = 0xA1B2C3D4;
    auto storage = std::make_shared<COrluneMemStorage>();
    ASSERT_TRUE(announce.Save(*storage));
    std::uint32_t size = 0;
    storage->GetWrittenBytesCount(size);
    ASSERT_TRUE(teacher.m_spSocket->SendTo(storage, OrluneLoopbackIp()));

    ASSERT_TRUE(student.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));
    const auto& datagram = student.m_spSink->m_vecDatagrams[0];
    EXPECT_EQ(datagram.m_vecBytes.size(), size);
    EXPECT_EQ(datagram.m_nSender, OrluneLoopbackIp());
    const auto received = std::dynamic_pointer_cast<COrluneMessageTeacherAnnounce>(COrluneMessageFactory::CreateMessage(
        datagram.m_vecBytes, static_cast<std::uint32_t>(datagram.m_vecBytes.size())));
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->GetOpenEnrollment());
    EXPECT_EQ(received->m_strMachineId, "M1");
    EXPECT_EQ(received->m_strMachineName, u"Teacher\u00e9");
    EXPECT_EQ(received->m_strClassroomId, "C");
    EXPECT_EQ(received->m_strClassroomName, u"Room 4");
    EXPECT_EQ(received->m_strAppVersion, "1.0");
    EXPECT_EQ(received->m_nAppBuild, 7u);
    EXPECT_EQ(received->m_eAppType, orlune::eApplicationOrlune);
    EXPECT_EQ(received->m_nSessionId, 0xA1B2C3D4u);

    ASSERT_TRUE(teacher.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecSentBytes.size() == 1; }));
    EXPECT_EQ(teacher.m_spSink->m_vecSentBytes[0], size);
}

TEST_F(UdpSocket, AListeningSocketSendsToItsOwnPort) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto socket = Make();
    ASSERT_TRUE(socket.m_spSocket->Listen(port));
    ASSERT_TRUE(socket.m_spSocket->SendTo(OrluneTestStorage({9, 8, 7}), OrluneLoopbackIp()));
    ASSERT_TRUE(socket.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));
    EXPECT_EQ(socket.m_spSink->m_vecDatagrams[0].m_vecBytes, (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST_F(UdpSocket, LongDatagramIsCutTo1024BytesAndAnEmptyOneArrivesEmpty) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto receiver = Make();
    ASSERT_TRUE(receiver.m_spSocket->Listen(port));
    auto sender = Make();
    ASSERT_TRUE(sender.m_spSocket->Connect(0, port));

    const auto bytes = Pattern(1500);
    ASSERT_TRUE(sender.m_spSocket->SendTo(OrluneTestStorage(bytes), OrluneLoopbackIp()));
    ASSERT_TRUE(receiver.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));
    ASSERT_TRUE(sender.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecSentBytes.size() == 1; }));
    EXPECT_EQ(sender.m_spSink->m_vecSentBytes[0], 1500u);
    EXPECT_EQ(receiver.m_spSink->m_vecDatagrams[0].m_vecBytes,
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1024));

    ASSERT_TRUE(sender.m_spSocket->SendTo(OrluneTestStorage({}), OrluneLoopbackIp()));
    ASSERT_TRUE(receiver.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 2; }));
    EXPECT_TRUE(receiver.m_spSink->m_vecDatagrams[1].m_vecBytes.empty());
}

// Broadcasts with the routing table a school's computer has: no gateway on
// the classroom's network at all, or the default route on another link (a
// teacher's uplink). The socket is opened in host 0; its sends come from
// this thread, as the I/O threads' would.
class UdpBroadcast : public UdpSocket, public testing::WithParamInterface<bool> {};

TEST_P(UdpBroadcast, ReachesTheClassroomNetworkWithAStockRoutingTable) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    COrluneNetnsLab lab(2);
    if (!lab.IsReady()) {
        GTEST_SKIP() << lab.GetReason();
    }
    if (GetParam()) {
        ASSERT_TRUE(lab.AddUplink(0));
    }
    constexpr std::uint16_t kPort = 47411;  // inside the lab only
    COrluneTestDatagramPort listener;
    ASSERT_TRUE(lab.RunIn(1, [&] { return listener.Bind(kPort); }));
    // A send-only socket, as for Wake-on-LAN: the address given is not used.
    auto sender = Make();
    ASSERT_TRUE(lab.RunIn(0, [&] { return sender.m_spSocket->Connect(0x04030201, kPort); }));

    const auto bytes = Pattern(102);
    ASSERT_TRUE(sender.m_spSocket->Send(OrluneTestStorage(bytes)));
    auto datagram = listener.Receive(5s);
    ASSERT_TRUE(datagram) << "the broadcast never reached the classroom's network";
    EXPECT_EQ(datagram->bytes, bytes);
    EXPECT_EQ(datagram->nSender, COrluneNetnsLab::GetAddress(0));
    ASSERT_TRUE(sender.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecSentBytes.size() == 1; }));
    EXPECT_EQ(sender.m_spSink->m_vecSentBytes[0], 102u);
    EXPECT_EQ(sender.m_spSink->ErrorCount(), 0u);

    const auto later = Pattern(7);
    EXPECT_TRUE(sender.m_spSocket->SendSync(OrluneTestStorage(later)));
    datagram = listener.Receive(5s);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, later);
}

INSTANTIATE_TEST_SUITE_P(StockRouting, UdpBroadcast, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DefaultRouteOnAnotherLink" : "NoGateway");
                         });

TEST_F(UdpSocket, ABroadcastWithNoLinkThatCanCarryItFailsAndSaysSoOnce) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    COrluneNetnsLab lab(2);
    if (!lab.IsReady()) {
        GTEST_SKIP() << lab.GetReason();
    }
    const std::uint16_t port = OrluneFreeUdpPort();
    // Loopback alone (a namespace of its own: tests beside this one add links
    // that can broadcast to the suite's), and a host whose cable is out.
    const auto inNewNamespace = [](const std::function<bool()>& open) {
        bool opened = false;
        std::thread([&] { opened = ::unshare(CLONE_NEWNET) == 0 && open(); }).join();
        return opened;
    };
    ASSERT_TRUE(lab.SetCable(0, false));
    for (const bool inHost : {false, true}) {
        auto sender = Make();
        ASSERT_TRUE(inHost ? lab.RunIn(0, [&] { return sender.m_spSocket->Connect(0, port); })
                           : inNewNamespace([&] { return sender.m_spSocket->Connect(0, port); }));
        EXPECT_FALSE(sender.m_spSocket->SendSync(OrluneTestStorage(Pattern(5)))) << "in host " << inHost;
        ASSERT_TRUE(sender.m_spSocket->Send(OrluneTestStorage(Pattern(5))));
        ASSERT_TRUE(sender.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecErrors.size() == 1; }));
        EXPECT_EQ(sender.m_spSink->m_vecErrors[0].m_eCategory, orlune::eSend);
        EXPECT_EQ(sender.m_spSink->m_vecErrors[0].m_eCode, orlune::eNetworkUnreachable);
        EXPECT_EQ(sender.m_spSink->SentCount(), 0u);
    }
}

TEST_F(UdpSocket, SendsOnAClosedSocketFailSilently) {
    auto socket = Make();
    COrluneLogCapture log;
    const auto storage = OrluneTestStorage({1});
    EXPECT_FALSE(socket.m_spSocket->Send(storage));
    EXPECT_FALSE(socket.m_spSocket->SendTo(storage, OrluneLoopbackIp()));
    EXPECT_FALSE(socket.m_spSocket->SendSync(storage));
    EXPECT_EQ(socket.m_spSocket->GetIPAddress(true), 0u);
    EXPECT_EQ(log.Count("WARNING", "COrluneAsioUDPSocket::GetIPAddress - socket is closed."), 1u);
    // A marker sent once the socket is open is the first send it reports.
    const std::uint16_t port = OrluneFreeUdpPort();
    ASSERT_TRUE(socket.m_spSocket->Listen(port));
    const auto marker = Pattern(3);
    ASSERT_TRUE(socket.m_spSocket->SendTo(OrluneTestStorage(marker), OrluneLoopbackIp()));
    ASSERT_TRUE(socket.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));
    EXPECT_EQ(socket.m_spSink->m_vecDatagrams[0].m_vecBytes, marker);
    ASSERT_TRUE(socket.m_spSink->WaitFor([](const DatagramSink& s) { return !s.m_vecSentBytes.empty(); }));
    EXPECT_EQ(socket.m_spSink->m_vecSentBytes, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(socket.m_spSink->ErrorCount(), 0u);
}

TEST_F(UdpSocket, OpeningTwiceIsRefused) {
    auto socket = Make();
    ASSERT_TRUE(socket.m_spSocket->Connect(0, OrluneFreeUdpPort()));
    COrluneLogCapture log;
    EXPECT_FALSE(socket.m_spSocket->Connect(0, 1));
    EXPECT_FALSE(socket.m_spSocket->Listen(1));
    EXPECT_EQ(log.Count("ERROR", "COrluneAsioUDPSocket::Connect - socket should be in Closed state."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneAsioUDPSocket::Listen - socket should be in Closed state."), 1u);
}

TEST_F(UdpSocket, ListenWhileTheCloseIsPendingFailsAndSucceedsAfterIt) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto socket = Make();
    ASSERT_TRUE(socket.m_spSocket->Listen(port));
    {
        COrluneTestWorkerBlocker blocker;  // holds the posted close back
        COrluneLogCapture log;
        EXPECT_TRUE(socket.m_spSocket->Close());
        EXPECT_EQ(socket.m_spSocket->GetSocketState(), COrluneBaseSocket::eClosing);
        EXPECT_FALSE(socket.m_spSocket->IsOpen());
        EXPECT_TRUE(socket.m_spSocket->Close()) << "a second close does nothing";
        EXPECT_FALSE(socket.m_spSocket->Listen(port));
        EXPECT_EQ(log.Count("ERROR", "COrluneAsioUDPSocket::Listen - socket should be in Closed state."), 1u);
    }
    ASSERT_TRUE(WaitClosed(socket.m_spSocket));
    EXPECT_TRUE(socket.m_spSocket->Listen(port));
    // The aborted receive of the first opening reported nothing.
    EXPECT_EQ(socket.m_spSink->ErrorCount(), 0u);

    ASSERT_TRUE(socket.m_spSocket->SendTo(OrluneTestStorage({5}), OrluneLoopbackIp()));
    EXPECT_TRUE(socket.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));
}

// A program beside the product (a pupil's script) that binds the product's
// port after it, asking for sharing in each way Linux offers.
bool BindsAfterTheProduct(std::uint16_t port, bool reuseAddress, bool reusePort) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ADD_FAILURE() << "no socket";
        return false;
    }
    const int on = 1;
    if (reuseAddress) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    if (reusePort) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

TEST_F(UdpSocket, NoLaterSocketSharesAListeningPortAndARestartBindsItAtOnce) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto product = Make();
    ASSERT_TRUE(product.m_spSocket->Listen(port));
    for (const auto& [reuseAddress, reusePort] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        EXPECT_FALSE(BindsAfterTheProduct(port, reuseAddress, reusePort))
            << "SO_REUSEADDR " << reuseAddress << ", SO_REUSEPORT " << reusePort;
    }
    // Unicasts still reach the product.
    auto sender = Make();
    ASSERT_TRUE(sender.m_spSocket->Connect(0, port));
    ASSERT_TRUE(sender.m_spSocket->SendTo(OrluneTestStorage({9}), OrluneLoopbackIp()));
    ASSERT_TRUE(product.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecDatagrams.size() == 1; }));

    // The product started again right after it stopped gets its port back.
    ASSERT_TRUE(product.m_spSocket->Close());
    auto again = Make();
    EXPECT_TRUE(again.m_spSocket->Listen(port));
}

TEST_F(UdpSocket, BindFailureIsReportedWithoutTheLockAndClosesTheDescriptor) {
    // A socket bound without address reuse keeps the port from us.
    boost::asio::io_context io;
    boost::asio::ip::udp::socket holder(io, {boost::asio::ip::address_v4::any(), 0});
    const std::uint16_t taken = holder.local_endpoint().port();

    auto socket = Make();
    std::atomic<bool> calledBack{false};
    // The sink calls the socket from inside the report; under the socket's
    // own (non-recursive) lock this would hang.
    socket.m_spSink->SetOnError([&](const DatagramSink::Error&) { calledBack = !socket.m_spSocket->IsOpen(); });
    COrluneLogCapture log;
    EXPECT_FALSE(socket.m_spSocket->Listen(taken));
    EXPECT_TRUE(calledBack);
    ASSERT_EQ(socket.m_spSink->ErrorCount(), 1u);
    EXPECT_EQ(socket.m_spSink->m_vecErrors[0].m_eCategory, orlune::eBind);
    EXPECT_EQ(socket.m_spSink->m_vecErrors[0].m_eCode, orlune::eAddressInUse);
    EXPECT_EQ(socket.m_spSocket->GetSocketState(), COrluneBaseSocket::eClosed);
    // An owner that tries again while the port stays taken is told by the
    // report, not by another line each time.
    EXPECT_FALSE(socket.m_spSocket->Listen(taken));
    EXPECT_EQ(socket.m_spSink->ErrorCount(), 2u);

    EXPECT_EQ(log.CountContaining("INFO",
                                  "COrluneBaseSocket::HandleNetworkError on UDP socket[local address "
                                  "0.0.0.0:0] socket state [eClosed] for NetworkErrorCategory::eBind and "
                                  "ErrorCode::eAddressInUse ["),
              2u);
    EXPECT_EQ(log.Count("ERROR", "COrluneAsioUDPSocket::Listen - UDP port " + std::to_string(taken) +
                                     " is already taken by another program on this computer."),
              1u);

    // The descriptor was closed again: another port works.
    EXPECT_TRUE(socket.m_spSocket->Listen(OrluneFreeUdpPort()));
}

TEST_F(UdpSocket, SendWithoutARouteIsReportedAsSendError) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    const std::uint16_t port = OrluneFreeUdpPort();
    auto socket = Make();
    ASSERT_TRUE(socket.m_spSocket->Listen(port));
    COrluneLogCapture log;
    std::uint32_t unreachable = 0;
    inet_pton(AF_INET, "192.0.2.1", &unreachable);
    ASSERT_TRUE(socket.m_spSocket->SendTo(OrluneTestStorage({1, 2}), unreachable));
    ASSERT_TRUE(socket.m_spSink->WaitFor([](const DatagramSink& s) { return s.m_vecErrors.size() == 1; }));
    EXPECT_EQ(socket.m_spSink->m_vecErrors[0].m_eCategory, orlune::eSend);
    EXPECT_EQ(socket.m_spSink->m_vecErrors[0].m_eCode, orlune::eNetworkUnreachable);
    EXPECT_EQ(socket.m_spSink->SentCount(), 0u);
    // The report is logged after the sink returned, inside the completion;
    // the close runs on the same strand after it.
    socket.m_spSocket->Close();
    ASSERT_TRUE(WaitClosed(socket.m_spSocket));
    const std::string text = "UDP socket[local address 0.0.0.0:" + std::to_string(port) +
                             " - remote address 192.0.2.1:" + std::to_string(port) + "]";
    EXPECT_EQ(log.CountContaining("INFO", text), 1u) << text;
}

TEST_F(UdpSocket, EveryAcceptedSendEndsInSentOrAnErrorAcrossAClose) {
    const std::uint16_t port = OrluneFreeUdpPort();
    auto receiver = Make();
    ASSERT_TRUE(receiver.m_spSocket->Listen(port));
    auto sender = Make();
    ASSERT_TRUE(sender.m_spSocket->Connect(0, port));
    const auto storage = OrluneTestStorage(Pattern(64));

    std::atomic<std::size_t> accepted{0};
    std::atomic<bool> done{false};
    std::thread sending([&] {
        for (int i = 0; i < 300; ++i) {
            if (sender.m_spSocket->SendTo(storage, OrluneLoopbackIp())) {
                ++accepted;
            }
        }
        done = true;
    });
    // The close lands while the sends go on.
    while (accepted < 30 && !done) {
        std::this_thread::yield();
    }
    sender.m_spSocket->Close();
    sending.join();
    ASSERT_TRUE(WaitClosed(sender.m_spSocket));
    EXPECT_TRUE(sender.m_spSink->WaitFor(
        [&](const DatagramSink& s) { return s.m_vecSentBytes.size() + s.m_vecErrors.size() == accepted.load(); }));
    for (const auto& error : sender.m_spSink->m_vecErrors) {
        EXPECT_EQ(error.m_eCategory, orlune::eSend);
    }
}

}  // namespace
