#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OrluneClassroomDispatcher.h"
#include "OrluneDemoDataImpl.h"
#include "OrluneMessageFactory.h"

namespace {

class CRecordingSink : public IOrluneClassroomEvents {
public:
    explicit CRecordingSink(bool answer) : m_bAnswer(answer) {}
    bool OnDiscoveryMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        m_vecDiscovery.push_back(message);
        return m_bAnswer;
    }
    bool OnClassroomMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        m_vecClassroom.push_back(message);
        return m_bAnswer;
    }
    bool m_bAnswer;
    std::vector<std::shared_ptr<COrluneMessageBase>> m_vecDiscovery;
    std::vector<std::shared_ptr<COrluneMessageBase>> m_vecClassroom;
};

struct DispatchCase {
    const char* name;
    std::vector<bool> answers;  // one sink per entry
    bool expected;
};

class DispatchTable : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, EverySinkIsCalledAndTheResultIsTheAndOfTheirAnswers) {
    COrluneClassroomDispatcher dispatcher;
    std::vector<std::shared_ptr<CRecordingSink>> sinks;
    for (bool answer : GetParam().answers) {
        sinks.push_back(std::make_shared<CRecordingSink>(answer));
        dispatcher.Advise(sinks.back());
    }
    const auto message = COrluneMessageFactory::CreateMessage(orlune::eStudentAnnounce);

    EXPECT_EQ(dispatcher.DispatchDiscoveryMessage(message), GetParam().expected);
    EXPECT_EQ(dispatcher.DispatchClassroomMessage(message), GetParam().expected);
    for (const auto& sink : sinks) {
        ASSERT_EQ(sink->m_vecDiscovery.size(), 1u);
        ASSERT_EQ(sink->m_vecClassroom.size(), 1u);
        EXPECT_EQ(sink->m_vecDiscovery[0], message);
        EXPECT_EQ(sink->m_vecClassroom[0], message);
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, DispatchTable,
                         testing::Values(DispatchCase{"none", {}, true}, DispatchCase{"one", {true}, true},
                                         DispatchCase{"two", {true, true}, true},
                                         DispatchCase{"firstOfTwoRefuses", {false, true}, false},
                                         DispatchCase{"secondOfTwoRefuses", {true, false}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassroomDispatcher, AnEmptyMessageReachesNobody) {
    COrluneClassroomDispatcher dispatcher;
    auto sink = std::make_shared<CRecordingSink>(true);
    dispatcher.Advise(sink);
    EXPECT_FALSE(dispatcher.DispatchDiscoveryMessage(nullptr));
    EXPECT_FALSE(dispatcher.DispatchClassroomMessage(nullptr));
    EXPECT_TRUE(sink->m_vecDiscovery.empty());
    EXPECT_TRUE(sink->m_vecClassroom.empty());
}

TEST(ClassroomDispatcher, AGoneSinkIsSkippedAndAnUnadvisedOneNotCalled) {
    COrluneClassroomDispatcher dispatcher;
    auto kept = std::make_shared<CRecordingSink>(true);
    auto removed = std::make_shared<CRecordingSink>(false);
    auto gone = std::make_shared<CRecordingSink>(false);
    dispatcher.Advise(gone);
    dispatcher.Advise(removed);
    dispatcher.Advise(kept);
    gone.reset();
    dispatcher.Unadvise(removed);

    EXPECT_TRUE(dispatcher.DispatchDiscoveryMessage(COrluneMessageFactory::CreateMessage(orlune::eTeacherLeaving)));
    EXPECT_EQ(kept->m_vecDiscovery.size(), 1u);
    EXPECT_TRUE(removed->m_vecDiscovery.empty());
}

// A sink that unadvises itself during its call: the list's mutex is not
// held while sinks run.
class CSelfRemovingSink : public CRecordingSink, public std::enable_shared_from_this<CSelfRemovingSink> {
public:
    explicit CSelfRemovingSink(COrluneClassroomDispatcher& dispatcher)
        : CRecordingSink(true), m_dispatcher(dispatcher) {}
    bool OnDiscoveryMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        m_dispatcher.Unadvise(shared_from_this());
        return CRecordingSink::OnDiscoveryMessageReceived(message);
    }
    COrluneClassroomDispatcher& m_dispatcher;
};

TEST(ClassroomDispatcher, ASinkMayUnadviseItselfDuringItsCall) {
    COrluneClassroomDispatcher dispatcher;
    auto sink = std::make_shared<CSelfRemovingSink>(dispatcher);
    dispatcher.Advise(sink);
    const auto message = COrluneMessageFactory::CreateMessage(orlune::eStudentAnnounce);
    EXPECT_TRUE(dispatcher.DispatchDiscoveryMessage(message));
    EXPECT_TRUE(dispatcher.DispatchDiscoveryMessage(message));
    EXPECT_EQ(sink->m_vecDiscovery.size(), 1u);
}

TEST(DemoDataImpl, CarriesTheDisplayOptionItWasMadeWith) {
    const std::shared_ptr<IDemoData> windowed = std::make_shared<CDemoDataImpl>(IDemoData::eWindow);
    const std::shared_ptr<IDemoData> unnamed =
        std::make_shared<CDemoDataImpl>(static_cast<IDemoData::eDisplayOption>(-7));
    EXPECT_EQ(windowed->GetDisplayOption(), IDemoData::eWindow);
    EXPECT_EQ(static_cast<int>(unnamed->GetDisplayOption()), -7);
}

}  // namespace
