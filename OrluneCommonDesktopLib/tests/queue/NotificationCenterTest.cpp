#include <gtest/gtest.h>

#include <QStringList>

#include <future>
#include <memory>
#include <vector>

#include "queue/OrluneMainQueue.h"
#include "queue/OrluneNotificationCenter.h"
#include "OrluneQtTestLoop.h"

using orlune::COrluneNotification;
using orlune::COrluneNotificationCenter;
using orlune::COrluneObserverToken;

namespace {

int g_nFirstSender = 0;
int g_nSecondSender = 0;

}  // namespace

TEST(NotificationCenterTest, DeliversByNameAndSenderInRegistrationOrder) {
    auto spCenter = COrluneNotificationCenter::Create();
    QStringList log;
    auto record = [&log](const QString& strTag) {
        return [&log, strTag](const COrluneNotification& n) {
            log << strTag + ":" + n.strName + ":" + n.mapInfo.value("k").toString();
        };
    };
    auto tokenAny = spCenter->addObserver("A", nullptr, record("any"));
    auto tokenFirst = spCenter->addObserver("A", &g_nFirstSender, record("first"));
    auto tokenOther = spCenter->addObserver("B", nullptr, record("b"));

    EXPECT_TRUE(spCenter->post("A", &g_nFirstSender, {{"k", "1"}}));
    EXPECT_TRUE(spCenter->post("A", &g_nSecondSender, {{"k", "2"}}));
    EXPECT_TRUE(spCenter->post("A", nullptr, {{"k", "3"}}));
    EXPECT_TRUE(spCenter->post("C", nullptr));

    EXPECT_EQ(log, (QStringList{"any:A:1", "first:A:1", "any:A:2", "any:A:3"}));
}

TEST(NotificationCenterTest, AnObserverRemovedDuringADeliveryMissesIt) {
    auto spCenter = COrluneNotificationCenter::Create();
    std::vector<int> vecCalls;
    std::unique_ptr<COrluneObserverToken> tokenSecond;
    auto tokenFirst = spCenter->addObserver("A", nullptr, [&](const COrluneNotification&) {
        vecCalls.push_back(1);
        tokenSecond.reset();
    });
    tokenSecond = spCenter->addObserver("A", nullptr, [&](const COrluneNotification&) { vecCalls.push_back(2); });
    spCenter->post("A", nullptr);
    spCenter->post("A", nullptr);
    EXPECT_EQ(vecCalls, (std::vector<int>{1, 1}));
}

TEST(NotificationCenterTest, AnObserverAddedDuringADeliveryGetsOnlyTheNextOne) {
    auto spCenter = COrluneNotificationCenter::Create();
    int nLate = 0;
    std::unique_ptr<COrluneObserverToken> tokenLate;
    auto tokenFirst = spCenter->addObserver("A", nullptr, [&](const COrluneNotification&) {
        if (!tokenLate) {
            tokenLate = spCenter->addObserver("A", nullptr, [&](const COrluneNotification&) { ++nLate; });
        }
    });
    spCenter->post("A", nullptr);
    EXPECT_EQ(nLate, 0);
    spCenter->post("A", nullptr);
    EXPECT_EQ(nLate, 1);
}

TEST(NotificationCenterTest, ATokenOutlivingItsCentreIsHarmless) {
    auto spCenter = COrluneNotificationCenter::Create();
    auto token = spCenter->addObserver("A", nullptr, [](const COrluneNotification&) {});
    spCenter.reset();
    token.reset();
}

TEST(NotificationCenterTest, APostFromAnotherThreadIsRefused) {
    auto spCenter = COrluneNotificationCenter::Create();
    int nCalls = 0;
    auto token = spCenter->addObserver("A", nullptr, [&](const COrluneNotification&) { ++nCalls; });
    auto result = std::async(std::launch::async, [&] { return spCenter->post("A", nullptr); });
    EXPECT_FALSE(result.get());
    EXPECT_EQ(nCalls, 0);
}

TEST(NotificationCenterTest, APostHandedToTheMainQueueIsDeliveredThereWithItsInfo) {
    auto spCenter = COrluneNotificationCenter::Create();
    QStringList log;
    bool bOnMainThread = false;
    auto token = spCenter->addObserver("A", &g_nFirstSender, [&](const COrluneNotification& n) {
        bOnMainThread = orlune::COrluneMainQueue::IsMainThread();
        log << n.strName + ":" + n.mapInfo.value("k").toString();
    });
    auto result = std::async(std::launch::async, [&] {
        return spCenter->postOnMainQueue("A", &g_nFirstSender, {{"k", "1"}});
    });
    EXPECT_TRUE(result.get());
    ASSERT_TRUE(RunMainLoopUntil([&] { return !log.isEmpty(); }));
    EXPECT_TRUE(bOnMainThread);
    EXPECT_EQ(log, (QStringList{"A:1"}));
}
