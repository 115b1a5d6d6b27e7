#include <memory>

#include <gtest/gtest.h>

#include "OrluneMockSocket.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestStorage.h"
#include "OrluneTestSocketSink.h"

namespace {

class MockSocket : public ::testing::Test {
protected:
    void SetUp() override {
        m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
        ASSERT_TRUE(m_spSocket);
        m_spSocket->AdviseListener(m_spSink);
    }

    std::shared_ptr<COrluneTestSocketSink> m_spSink = std::make_shared<COrluneTestSocketSink>();
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};

TEST_F(MockSocket, ConnectOpensAndTellsTheSinkCloseCloses) {
    EXPECT_FALSE(m_spSocket->IsOpen());
    EXPECT_TRUE(m_spSocket->Connect(0x0100007F, 1234));
    EXPECT_TRUE(m_spSocket->IsOpen());
    EXPECT_EQ(m_spSink->m_nConnects, 1u);
    EXPECT_TRUE(m_spSocket->Close());
    EXPECT_FALSE(m_spSocket->IsOpen());
    // The mock never changes the base's state.
    EXPECT_EQ(m_spSocket->GetSocketState(), COrluneBaseSocket::eClosed);
}

TEST_F(MockSocket, ListenOpensWithoutEvents) {
    EXPECT_TRUE(m_spSocket->Listen(1234));
    EXPECT_TRUE(m_spSocket->IsOpen());
    EXPECT_EQ(m_spSink->m_nConnects, 0u);
}

TEST_F(MockSocket, SendReportsSentBeforeReturningOnlyWhenOpen) {
    const auto storage = OrluneTestStorage({1, 2, 3, 4, 5});
    EXPECT_FALSE(m_spSocket->Send(storage));
    EXPECT_TRUE(m_spSink->m_vecSentBytes.empty());

    m_spSocket->Listen(1);
    EXPECT_TRUE(m_spSocket->Send(storage));
    ASSERT_EQ(m_spSink->m_vecSentBytes.size(), 1u);
    EXPECT_EQ(m_spSink->m_vecSentBytes[0], 5u);
    EXPECT_EQ(m_spSink->m_vecSentStorages[0], storage);
}

TEST_F(MockSocket, TimerAndUnicastDoNothing) {
    m_spSocket->Listen(1);
    EXPECT_TRUE(m_spSocket->StartTimer(1));
    EXPECT_EQ(m_spSink->m_nTimers, 0u);
    EXPECT_FALSE(m_spSocket->SendTo(OrluneTestStorage({1}), 0x0100007F));
    EXPECT_FALSE(m_spSocket->SendSync(OrluneTestStorage({1})));
    EXPECT_EQ(m_spSocket->GetIPAddress(true), 0u);
}

TEST_F(MockSocket, WorksWithoutASink) {
    m_spSocket->AdviseListener(nullptr);
    EXPECT_TRUE(m_spSocket->Connect(0, 1));
    EXPECT_TRUE(m_spSocket->Send(OrluneTestStorage({1})));
}

}  // namespace
