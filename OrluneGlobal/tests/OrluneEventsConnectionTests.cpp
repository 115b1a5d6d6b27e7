#include "OrluneEventsConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct ISink {
    virtual ~ISink() = default;
    virtual int Id() const = 0;
};
struct Sink : ISink {
    explicit Sink(int id) : m_id(id) {}
    int Id() const override { return m_id; }
    int m_id;
};

std::vector<int> Ids(const std::vector<std::shared_ptr<ISink>>& sinks) {
    std::vector<int> ids;
    for (const auto& sink : sinks) {
        ids.push_back(sink->Id());
    }
    return ids;
}

template <typename List>
class EventsConnection : public ::testing::Test {};
using ListTypes = ::testing::Types<CEventsConnectionLock<ISink>, CEventsConnectionNolock<ISink>>;
TYPED_TEST_SUITE(EventsConnection, ListTypes);

TYPED_TEST(EventsConnection, AdvisedTwiceIsReturnedTwiceAndNeedsTwoUnadvises) {
    TypeParam list;
    auto a = std::make_shared<Sink>(1);
    auto b = std::make_shared<Sink>(2);
    list.Advise(a);
    list.Advise(b);
    list.Advise(a);
    std::vector<std::shared_ptr<ISink>> sinks;
    list.Get(sinks);
    EXPECT_EQ(Ids(sinks), (std::vector<int>{1, 2, 1}));

    list.Unadvise(a);
    sinks.clear();
    list.Get(sinks);
    EXPECT_EQ(Ids(sinks), (std::vector<int>{2, 1}));

    list.Unadvise(a);
    sinks.clear();
    list.Get(sinks);
    EXPECT_EQ(Ids(sinks), (std::vector<int>{2}));
}

TYPED_TEST(EventsConnection, ADestroyedSinkDisappearsAndGetAppends) {
    TypeParam list;
    auto a = std::make_shared<Sink>(1);
    auto b = std::make_shared<Sink>(2);
    list.Advise(a);
    list.Advise(b);
    list.Advise(nullptr);
    a.reset();

    std::vector<std::shared_ptr<ISink>> sinks{std::make_shared<Sink>(7)};
    list.Get(sinks);
    EXPECT_EQ(Ids(sinks), (std::vector<int>{7, 2}));
}

TYPED_TEST(EventsConnection, UnadviseOfAnUnlistedSinkChangesNothingLive) {
    TypeParam list;
    auto a = std::make_shared<Sink>(1);
    auto stranger = std::make_shared<Sink>(3);
    list.Advise(a);
    list.Unadvise(stranger);
    std::vector<std::shared_ptr<ISink>> sinks;
    list.Get(sinks);
    EXPECT_EQ(Ids(sinks), (std::vector<int>{1}));
}

TEST(EventsConnectionLock, ASinkMayUnadviseItselfWhileASnapshotIsCalled) {
    CEventsConnectionLock<ISink> list;
    auto a = std::make_shared<Sink>(1);
    list.Advise(a);
    std::vector<std::shared_ptr<ISink>> sinks;
    list.Get(sinks);
    for (const auto& sink : sinks) {
        list.Unadvise(std::static_pointer_cast<ISink>(a));  // no deadlock: Get has released the lock
        EXPECT_EQ(sink->Id(), 1);
    }
    sinks.clear();
    list.Get(sinks);
    EXPECT_TRUE(sinks.empty());
}

}  // namespace
