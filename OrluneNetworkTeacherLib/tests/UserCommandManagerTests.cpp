// User commands on a top provider's domain that no student has joined: what
// each operation keeps, admits, forgets and refuses. Channel ids show which
// channels are still convened: a new command takes the lowest free one.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageFactory.h"
#include "OrluneUserCommand.h"
#include "OrluneUserCommandManager.h"

namespace {

constexpr std::uint32_t kDomain = 0x5250454D;
constexpr std::uint16_t kFirstChannel = 0x8000;
using UserIds = std::vector<std::uint16_t>;

class CNoIndications : public IOrluneMCSIndicationEvents {
public:
    bool OnIndicationEvent(const std::shared_ptr<COrluneMessageBase>&) override { return true; }
};

std::shared_ptr<COrluneMessageBase> Message(orlune::MessageType type) {
    return COrluneMessageFactory::CreateMessage(type);
}

class UserCommandManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_spProvider->CreateDomain(kDomain));
        ASSERT_TRUE(m_spProvider->AttachUser(kDomain, m_nTeacher));
        ASSERT_TRUE(m_manager.Initialize(m_spProvider, kDomain, m_nTeacher, 42));
    }

    std::shared_ptr<COrluneUserCommand> Command(orlune::FeatureType type) const {
        std::shared_ptr<COrluneUserCommand> command;
        m_manager.FindCommand(type, command);
        return command;
    }

    UserIds Admitted(orlune::FeatureType type) const {
        UserIds admitted;
        Command(type)->GetAdmittedUsers(admitted);
        return admitted;
    }

    std::shared_ptr<CNoIndications> m_spSink = std::make_shared<CNoIndications>();
    std::shared_ptr<COrluneMCSNodeController> m_spProvider = std::make_shared<COrluneMCSNodeController>(m_spSink, true);
    std::uint16_t m_nTeacher = 0xFFFF;
    COrluneUserCommandManager m_manager;
};

TEST_F(UserCommandManager, AStartWithoutCommandConvenesNothing) {
    EXPECT_FALSE(m_manager.StartCommand(orlune::eFeatureBlankScreen));
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureBlankScreen, {}, Message(orlune::eBlankScreenImage), true));
    EXPECT_EQ(Command(orlune::eFeatureBlankScreen)->m_nChannelId, kFirstChannel);
    EXPECT_TRUE(m_manager.StartCommand(orlune::eFeatureBlankScreen));
}

TEST_F(UserCommandManager, EachStudentIsAdmittedOnce) {
    ASSERT_TRUE(
        m_manager.InitCommand(orlune::eFeatureBlankScreen, {1003, 1002}, Message(orlune::eBlankScreenImage), true));
    EXPECT_TRUE(Admitted(orlune::eFeatureBlankScreen).empty());
    ASSERT_TRUE(m_manager.StartCommand(orlune::eFeatureBlankScreen));
    EXPECT_EQ(Admitted(orlune::eFeatureBlankScreen), (UserIds{1002, 1003}));
    // More students for the running command: the same channel, and the new
    // one only is still to be admitted.
    ASSERT_TRUE(
        m_manager.InitCommand(orlune::eFeatureBlankScreen, {1002, 1004}, Message(orlune::eBlankScreenImage), true));
    EXPECT_EQ(Command(orlune::eFeatureBlankScreen)->m_nChannelId, kFirstChannel);
    UserIds fresh;
    Command(orlune::eFeatureBlankScreen)->TakeUnadmittedUsers(fresh);
    EXPECT_EQ(fresh, (UserIds{1004}));
}

TEST_F(UserCommandManager, ParametersAreReplacedOnlyWhenAsked) {
    const auto first = Message(orlune::eBlankScreenImage);
    const auto second = Message(orlune::eBlankScreenText);
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureBlankScreen, {1002}, first, true));
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureBlankScreen, {1003}, second, false));
    EXPECT_EQ(Command(orlune::eFeatureBlankScreen)->m_spParameters, first);
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureBlankScreen, {}, second, true));
    EXPECT_EQ(Command(orlune::eFeatureBlankScreen)->m_spParameters, second);
    EXPECT_EQ(m_manager.GetCommandCount(orlune::eFeatureBlankScreen), 2u);
}

TEST_F(UserCommandManager, AStopForSomeStudents) {
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureBlockWeb, {1002, 1003}, Message(orlune::eWebFilterStart), true));
    std::uint32_t remaining = 99;
    // Naming nobody it holds: nothing sent or removed.
    EXPECT_TRUE(m_manager.StopCommand(orlune::eFeatureBlockWeb, {1009}, Message(orlune::eWebFilterStop), remaining));
    EXPECT_EQ(remaining, 2u);
    // A named student without a link: the send fails, the removal holds.
    EXPECT_FALSE(m_manager.StopCommand(orlune::eFeatureBlockWeb, {1002}, Message(orlune::eWebFilterStop), remaining));
    EXPECT_EQ(remaining, 1u);
    EXPECT_FALSE(Command(orlune::eFeatureBlockWeb)->FindUser(1002));
    // The last one: the command is forgotten and its channel disbanded.
    m_manager.StopCommand(orlune::eFeatureBlockWeb, {1003}, Message(orlune::eWebFilterStop), remaining);
    EXPECT_EQ(remaining, 0u);
    EXPECT_FALSE(Command(orlune::eFeatureBlockWeb));
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureLiveView, {}, Message(orlune::eLiveViewStart), true));
    EXPECT_EQ(Command(orlune::eFeatureLiveView)->m_nChannelId, kFirstChannel);
    // No such command: refused, remaining untouched.
    remaining = 7;
    EXPECT_FALSE(m_manager.StopCommand(orlune::eFeatureBlockWeb, {1002}, Message(orlune::eWebFilterStop), remaining));
    EXPECT_EQ(remaining, 7u);
}

TEST_F(UserCommandManager, TheWholeCommandStopDisbandsItsChannel) {
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureShowcase, {}, Message(orlune::eShowcaseStart), true));
    EXPECT_TRUE(m_manager.StopCommand(orlune::eFeatureShowcase, Message(orlune::eShowcaseStop)));
    EXPECT_FALSE(Command(orlune::eFeatureShowcase));
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureShowcase, {}, Message(orlune::eShowcaseStart), true));
    EXPECT_EQ(Command(orlune::eFeatureShowcase)->m_nChannelId, kFirstChannel);
    EXPECT_FALSE(m_manager.StopCommand(orlune::eFeatureDemo, Message(orlune::eDemoStop)));
}

TEST_F(UserCommandManager, ALeaverLeavesEveryCommandAndEmptiedOnesEnd) {
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureDemo, {1002}, Message(orlune::eDemoStart), true));
    ASSERT_TRUE(
        m_manager.InitCommand(orlune::eFeatureBlankScreen, {1002, 1003}, Message(orlune::eBlankScreenImage), true));
    ASSERT_TRUE(m_manager.StartCommand(orlune::eFeatureBlankScreen));
    std::vector<orlune::FeatureType> emptied;
    EXPECT_TRUE(m_manager.RemoveUserFromCommands(1002, emptied));
    EXPECT_EQ(emptied, std::vector<orlune::FeatureType>{orlune::eFeatureDemo});
    EXPECT_FALSE(Command(orlune::eFeatureDemo));
    EXPECT_EQ(Admitted(orlune::eFeatureBlankScreen), (UserIds{1003}));
    // A student that comes back later is admitted again.
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureBlankScreen, {1002}, Message(orlune::eBlankScreenImage), true));
    UserIds fresh;
    Command(orlune::eFeatureBlankScreen)->TakeUnadmittedUsers(fresh);
    EXPECT_EQ(fresh, (UserIds{1002}));
}

TEST_F(UserCommandManager, ADroppedCommandIsForgotten) {
    EXPECT_TRUE(m_manager.DropCommand(orlune::eFeatureControl));
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureControl, {1002}, Message(orlune::eControl), true));
    EXPECT_TRUE(m_manager.DropCommand(orlune::eFeatureControl));
    EXPECT_FALSE(Command(orlune::eFeatureControl));
}

TEST_F(UserCommandManager, LookupsAndTheManagersOwnLifecycle) {
    std::shared_ptr<COrluneUserCommand> command;
    EXPECT_FALSE(m_manager.GetCommand(kFirstChannel, command));
    ASSERT_TRUE(m_manager.InitCommand(orlune::eFeatureLiveView, {1002}, Message(orlune::eLiveViewStart), true));
    EXPECT_TRUE(m_manager.GetCommand(kFirstChannel, command));
    EXPECT_EQ(command->m_eType, orlune::eFeatureLiveView);
    UserIds users;
    EXPECT_TRUE(m_manager.GetCommandUsers(orlune::eFeatureLiveView, users));
    EXPECT_EQ(users, UserIds{1002});
    EXPECT_FALSE(m_manager.GetCommandUsers(orlune::eFeatureDemo, users));
    EXPECT_EQ(m_manager.GetCommandCount(orlune::eFeatureDemo), 0u);
    EXPECT_FALSE(m_manager.EraseCommand(orlune::eFeatureDemo));

    EXPECT_FALSE(m_manager.Initialize(m_spProvider, kDomain, m_nTeacher, 42));
    EXPECT_TRUE(m_manager.Uninitialize());
    EXPECT_TRUE(m_manager.GetCommand(kFirstChannel, command));
    // Without a provider every MCS step is refused.
    EXPECT_FALSE(m_manager.InitCommand(orlune::eFeatureDemo, {1002}, Message(orlune::eDemoStart), true));
    EXPECT_FALSE(m_manager.StartCommand(orlune::eFeatureLiveView));
    EXPECT_TRUE(m_manager.Initialize(m_spProvider, kDomain, m_nTeacher, 42));
}

}  // namespace
