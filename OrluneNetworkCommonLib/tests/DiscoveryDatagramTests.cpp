#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OrluneDiscoveryDatagram.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrlunePacketParser.h"

namespace {

std::vector<std::uint8_t> Saved(const COrluneMessageBase& message) {
    COrluneMemStorage storage;
    EXPECT_TRUE(message.Save(storage));
    std::uint32_t count = 0;
    storage.GetWrittenBytesCount(count);
    const std::uint8_t* data = storage.GetAsMemoryBuffer();
    return std::vector<std::uint8_t>(data, data + count);
}

COrluneMessageTeacherAnnounce Announce(const orlune::q_string& machineName, const orlune::q_string& classroomName) {
    COrluneMessageTeacherAnnounce announce;
    announce.m_strMachineId = "7A0C6E2B-0000-4000-8000-000000000001";
    announce.m_strClassroomId = "7A0C6E2B-0000-4000-8000-000000000002";
    announce.m_strMachineName = machineName;
    announce.m_strClassroomName = classroomName;
    announce.m_strAppVersion = "1.0.7";
    return announce;
}

TEST(DiscoveryDatagram, AMessageThatFitsIsLeftAsItIs) {
    auto announce = Announce(u"teacher", u"Room 12");
    bool shortened = true;
    ASSERT_TRUE(COrluneDiscoveryDatagram::FitNames(announce, {&announce.m_strMachineName, &announce.m_strClassroomName},
                                                   shortened));
    EXPECT_FALSE(shortened);
    EXPECT_EQ(announce.m_strMachineName, u"teacher");
    EXPECT_EQ(announce.m_strClassroomName, u"Room 12");
}

TEST(DiscoveryDatagram, ATwoThousandCharacterNameIsShortenedUntilTheDatagramParses) {
    auto announce = Announce(orlune::q_string(2000, u'n'), u"Room 12");
    bool shortened = false;
    ASSERT_TRUE(COrluneDiscoveryDatagram::FitNames(announce, {&announce.m_strMachineName, &announce.m_strClassroomName},
                                                   shortened));
    EXPECT_TRUE(shortened);
    EXPECT_EQ(announce.m_strClassroomName, u"Room 12");

    std::vector<std::uint8_t> bytes = Saved(announce);
    EXPECT_LE(bytes.size(), 1024u);
    // Only just: no more was cut than needed.
    EXPECT_GT(bytes.size(), 1024u - 4);

    std::shared_ptr<COrluneMessageBase> parsed;
    ASSERT_TRUE(COrlunePacketParser::ParsePacket(parsed, 0x0100007F, static_cast<std::uint32_t>(bytes.size()), bytes));
    auto* received = dynamic_cast<COrluneMessageTeacherAnnounce*>(parsed.get());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->m_strMachineName, announce.m_strMachineName);
}

TEST(DiscoveryDatagram, TheLongestNameGivesWayAndASurrogatePairIsNeverSplit) {
    // 600 pairs (1200 units): any cut that lands inside a pair must back off.
    orlune::q_string pairs;
    for (int i = 0; i < 600; ++i) {
        pairs += u"\U0001F600";
    }
    auto announce = Announce(u"teacher", pairs);
    bool shortened = false;
    ASSERT_TRUE(COrluneDiscoveryDatagram::FitNames(announce, {&announce.m_strMachineName, &announce.m_strClassroomName},
                                                   shortened));
    EXPECT_TRUE(shortened);
    EXPECT_EQ(announce.m_strMachineName, u"teacher");
    ASSERT_FALSE(announce.m_strClassroomName.empty());
    EXPECT_EQ(announce.m_strClassroomName.size() % 2, 0u);
    EXPECT_EQ(announce.m_strClassroomName, pairs.substr(0, announce.m_strClassroomName.size()));
    EXPECT_LE(Saved(announce).size(), 1024u);
}

TEST(DiscoveryDatagram, FailsWhenTheFixedFieldsAloneDoNotFit) {
    auto announce = Announce(u"teacher", u"Room 12");
    announce.m_strClassroomId = std::string(1100, 'x');
    bool shortened = false;
    EXPECT_FALSE(COrluneDiscoveryDatagram::FitNames(
        announce, {&announce.m_strMachineName, &announce.m_strClassroomName}, shortened));
}

}  // namespace
