// Wake-on-LAN: the magic packet's bytes, and the datagrams a command sends
// to port 9, caught by a computer on the teacher's network in a namespace lab
// with a stock routing table.

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConnectorTestSupport.h"
#include "IOrluneEntityUser.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneNetnsLab.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneTestDatagramPort.h"
#include "OrluneTestNetns.h"
#include "OrluneTestUdp.h"

namespace {

using Packet = std::vector<std::uint8_t>;
using connector_test::MakeUserWithMac;

// 00:1A:2B:3C:4D:5E as a student reports it: first octet lowest.
constexpr std::uint64_t kMac = 0x00005E4D3C2B1A00ULL;

Packet Expected(const Packet& mac) {
    Packet packet(6, 0xFF);
    for (int i = 0; i < 16; ++i) {
        packet.insert(packet.end(), mac.begin(), mac.end());
    }
    return packet;
}

// A student object that has no machine facts.
class CUserWithoutInfo : public IOrluneEntityUser {
public:
    std::string GetId() const override { return "no-info"; }
    void SetId(const std::string&) override {}
    bool GetSelected() const override { return false; }
    void SetSelected(bool) override {}
    bool GetPersistent() const override { return false; }
    void SetPersistent(bool) override {}
    bool GetConnected() const override { return false; }
    void SetConnected(bool) override {}
    bool GetDismissed() const override { return false; }
    void SetDismissed(bool) override {}
    orlune::q_string GetUsername() const override { return {}; }
    void SetUsername(const orlune::q_string&) override {}
    orlune::q_string GetFirstname() const override { return {}; }
    void SetFirstname(const orlune::q_string&) override {}
    orlune::q_string GetLastname() const override { return {}; }
    void SetLastname(const orlune::q_string&) override {}
    orlune::q_string GetNickname() const override { return {}; }
    void SetNickname(const orlune::q_string&) override {}
    orlune::q_string GetEmail() const override { return {}; }
    void SetEmail(const orlune::q_string&) override {}
    orlune::q_string GetPassword() const override { return {}; }
    void SetPassword(const orlune::q_string&) override {}
};

TEST(WakeOnLANPacket, SixFFsThenTheAddressSixteenTimesInItsUsualOrder) {
    const Packet packet = COrluneTeacherClassConnectorManager::MakeWakeOnLANPacket(kMac);
    ASSERT_EQ(packet.size(), 102u);
    EXPECT_EQ(packet, Expected({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(COrluneTeacherClassConnectorManager::MakeWakeOnLANPacket(0), Expected({0, 0, 0, 0, 0, 0}));
    // The two top bytes are no part of the address.
    EXPECT_EQ(COrluneTeacherClassConnectorManager::MakeWakeOnLANPacket(0xFFFF000000000001ULL),
              Expected({0x01, 0, 0, 0, 0, 0}));
}

// With no gateway on the classroom's network, and with the default route on
// another link (the teacher's uplink).
class WakeOnLANCommand : public testing::TestWithParam<bool> {};

TEST_P(WakeOnLANCommand, OnePacketPerStudentWithMachineFactsReachesTheClassroomTwiceInARow) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    COrluneNetnsLab lab(2);
    if (!lab.IsReady()) {
        GTEST_SKIP() << lab.GetReason();
    }
    if (GetParam()) {
        ASSERT_TRUE(lab.AddUplink(0));
    }
    COrluneTestDatagramPort port9;
    ASSERT_TRUE(lab.RunIn(1, [&] { return port9.Bind(9); }));
    // No classroom needs to run for Wake-on-LAN.
    auto connector = std::make_shared<COrluneTeacherClassConnectorManager>(std::make_shared<COrluneFakeTeacherData>());
    const COrluneTeacherClassConnectorManager::Users users{MakeUserWithMac(kMac), std::make_shared<CUserWithoutInfo>(),
                                                           MakeUserWithMac(0)};
    COrluneTestDatagramPort marker;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(lab.RunIn(0, [&] { return connector->StartCommand(orlune::eFeatureWakeOnLAN, users, nullptr); }))
            << "run " << run;
        const auto first = port9.Receive(std::chrono::seconds(10));
        const auto second = port9.Receive(std::chrono::seconds(10));
        ASSERT_TRUE(first && second) << "run " << run;
        EXPECT_EQ(first->bytes, Expected({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})) << "run " << run;
        EXPECT_EQ(second->bytes, Expected({0, 0, 0, 0, 0, 0})) << "run " << run;
        EXPECT_EQ(first->nSender, COrluneNetnsLab::GetAddress(0));
        ASSERT_TRUE(lab.RunIn(0, [&] { return marker.SendTo({'M'}, COrluneNetnsLab::GetAddress(1), 9); }));
        const auto next = port9.Receive(std::chrono::seconds(10));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->bytes, Packet{'M'}) << "run " << run;
    }
    // An empty list opens and closes a socket and sends nothing.
    EXPECT_TRUE(lab.RunIn(0, [&] { return connector->StartCommand(orlune::eFeatureWakeOnLAN, {}, nullptr); }));
    EXPECT_TRUE(connector->StopCommand(orlune::eFeatureWakeOnLAN, users));
}

INSTANTIATE_TEST_SUITE_P(StockRouting, WakeOnLANCommand, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DefaultRouteOnAnotherLink" : "NoGateway");
                         });

// The answer says whether a packet left, not whether it was queued: with
// loopback alone nothing can carry it. The command runs in a namespace of
// its own, since tests beside it add links that can broadcast to the
// suite's namespace.
TEST(WakeOnLANAnswer, FalseWhenNoNetworkCanCarryThePacket) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    auto connector = std::make_shared<COrluneTeacherClassConnectorManager>(std::make_shared<COrluneFakeTeacherData>());
    bool alone = false;
    bool answer = true;
    std::thread([&] {
        alone = ::unshare(CLONE_NEWNET) == 0;
        if (alone) {
            answer = connector->StartCommand(orlune::eFeatureWakeOnLAN, {MakeUserWithMac(kMac)}, nullptr);
        }
    }).join();
    ASSERT_TRUE(alone) << "no network namespace of its own";
    EXPECT_FALSE(answer);
}

}  // namespace
