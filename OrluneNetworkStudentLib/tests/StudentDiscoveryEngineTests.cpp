#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "OrluneDiscoveryTestSupport.h"
#include "OrluneEventNetworkError.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "OrluneStudentDiscoveryEngine.h"
#include "OrluneTestDatagramPort.h"
#include "OrluneTestPorts.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 47321;  // inside the lab only

class StudentDiscoveryEngine : public testing::Test {
protected:
    void SetUp() override {
        m_spData->m_nDiscoveryPort = kPort;
        m_spEngine = std::make_shared<COrluneStudentDiscoveryEngine>(m_spData);
        m_spEngine->Advise(m_spSink);
    }
    void TearDown() override {
        if (m_spEngine && m_spEngine->IsConnectionActive()) {
            m_spEngine->Stop();
        }
    }

    bool MakeLab() {
        m_spLab = std::make_unique<COrluneNetnsLab>(1);
        return m_spLab->IsReady();
    }
    bool StartInLab() {
        return m_spLab->RunIn(0, [&] { return m_spEngine->Start(); });
    }

    std::shared_ptr<COrluneFakeStudentData> m_spData = std::make_shared<COrluneFakeStudentData>();
    std::shared_ptr<COrluneRecordingClassroomSink> m_spSink = std::make_shared<COrluneRecordingClassroomSink>();
    std::shared_ptr<COrluneStudentDiscoveryEngine> m_spEngine;
    std::unique_ptr<COrluneNetnsLab> m_spLab;
};

#define ORLUNE_NEED_LAB()                                                                                    \
    ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();                                                                     \
    if (!MakeLab()) {                                                                                        \
        GTEST_SKIP() << "namespace lab not available: " << (m_spLab ? m_spLab->GetReason() : std::string()); \
    }

TEST_F(StudentDiscoveryEngine, PortZeroIsRefusedAndNothingListens) {
    m_spData->m_nDiscoveryPort = 0;
    COrluneLogCapture capture;
    EXPECT_FALSE(m_spEngine->Start());
    EXPECT_FALSE(m_spEngine->IsConnectionActive());
    EXPECT_EQ(capture.Count("ERROR", "COrluneStudentDiscoveryEngine::Start - cannot start without a valid port."), 1u);
}

TEST_F(StudentDiscoveryEngine, RequestConnectionBeforeStartSendsNothing) {
    COrluneLogCapture capture;
    EXPECT_FALSE(m_spEngine->RequestConnection("A0AC7K12"));
    EXPECT_EQ(capture.Count("WARNING", "COrluneStudentDiscoveryEngine::RequestConnection - no running socket"), 1u);
}

struct ErrorCase {
    const char* name;
    orlune::NetworkErrorCategory category;
    orlune::ErrorCode code;
    bool reported;
};

class StudentNetworkErrors : public StudentDiscoveryEngine, public testing::WithParamInterface<ErrorCase> {};

TEST_P(StudentNetworkErrors, OnlyAnUnreachableHostOnSendBecomesOneEvent) {
    EXPECT_EQ(m_spEngine->OnNetworkError(GetParam().category, GetParam().code, "no route"), GetParam().reported);
    const auto messages = m_spSink->Discovery();
    if (!GetParam().reported) {
        EXPECT_TRUE(messages.empty());
        return;
    }
    ASSERT_EQ(messages.size(), 1u);
    auto* event = dynamic_cast<COrluneEventNetworkError*>(messages[0].get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->m_eErrorSource, orlune::eDiscoveryEngine);
    EXPECT_EQ(event->m_eErrorCategory, orlune::eSend);
    EXPECT_EQ(event->m_nErrorCode, orlune::eHostUnreachable);
    EXPECT_EQ(event->m_strErrorDescription, "no route");
    EXPECT_EQ(event->m_nGeneratorUserId, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StudentNetworkErrors,
    testing::Values(ErrorCase{"sendUnreachable", orlune::eSend, orlune::eHostUnreachable, true},
                    ErrorCase{"sendNetworkUnreachable", orlune::eSend, orlune::eNetworkUnreachable, false},
                    ErrorCase{"sendRefused", orlune::eSend, orlune::eConnectionRefused, false},
                    ErrorCase{"receiveUnreachable", orlune::eReceive, orlune::eHostUnreachable, false},
                    ErrorCase{"bindUnreachable", orlune::eBind, orlune::eHostUnreachable, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudentDiscoveryEngine, ASecondStartAndASecondStopAreRefused) {
    ORLUNE_NEED_LAB();
    ASSERT_TRUE(StartInLab());
    COrluneLogCapture capture;
    EXPECT_FALSE(StartInLab());
    EXPECT_TRUE(m_spEngine->IsConnectionActive());
    EXPECT_TRUE(m_spEngine->Stop());
    EXPECT_FALSE(m_spEngine->Stop());
    EXPECT_EQ(
        capture.Count("WARNING", "COrluneStudentDiscoveryEngine::Start - connection is still alive; stop it first"),
        1u);
    EXPECT_EQ(capture.Count("WARNING", "COrluneStudentDiscoveryEngine::Stop - no running socket"), 1u);
}

// Once Stop returns no socket of the engine holds the port, not even when
// the engine then goes at once as the last user of the I/O layer, whose
// workers stop with whatever is still queued for them: a socket bound
// without address reuse gets the port.
TEST_F(StudentDiscoveryEngine, StopLeavesNoSocketOnThePort) {
    ORLUNE_NEED_LAB();
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "engine released after the stop" : "engine kept");
        ASSERT_TRUE(StartInLab());
        ASSERT_TRUE(m_spEngine->Stop());
        if (released) {
            m_spEngine.reset();
        }
        COrluneTestDatagramPort exclusive;
        EXPECT_TRUE(m_spLab->RunIn(0, [&] { return exclusive.Bind(kPort, false); }));
    }
}

// A teacher's announce, sent at a teacher's pace to the engine's port on
// loopback until the engine hands it on, or the watchdog ends.
bool HeardOnceAnnounced(COrluneRecordingClassroomSink& sink, std::uint16_t port) {
    const auto bytes = COrluneWireBytes()
                           .U32(0)
                           .Str("TEACHER")
                           .WStr(u"teacher")
                           .Str("physics")
                           .WStr(u"Physics")
                           .AppInfo("1.0.7", 7, 2, 0)
                           .Message(1, 1);
    const auto watchdog = std::chrono::steady_clock::now() + 90s;
    COrluneTestDatagramPort teacher;
    while (std::chrono::steady_clock::now() < watchdog) {
        if (!teacher.SendTo(bytes, htonl(INADDR_LOOPBACK), port)) {
            return false;
        }
        if (sink.WaitForDiscovery(
                [](const COrluneMessageBase& m) { return m.GetMsgType() == orlune::eTeacherAnnounce; }, 2s)) {
            return true;
        }
    }
    return false;
}

// The ticks that try the port again run on the I/O layer's threads, so these
// cases use the test's own namespace and a port of their own.
class StudentDiscoveryEngineHeldPort : public StudentDiscoveryEngine {
protected:
    void SetUp() override {
        ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
        StudentDiscoveryEngine::SetUp();
        m_nPort = OrluneFreeUdpPort();
        m_spData->m_nDiscoveryPort = m_nPort;
        ASSERT_TRUE(m_blocker.Bind(m_nPort, false));
    }
    void TearDown() override {
        if (m_spEngine) {
            m_spEngine->Stop();
        }
    }

    std::uint16_t m_nPort = 0;
    // Another program on the computer that holds the discovery port.
    COrluneTestDatagramPort m_blocker;
};

TEST_F(StudentDiscoveryEngineHeldPort, APortHeldAtStartIsListenedOnOnceTheOtherProgramLetsItGo) {
    COrluneLogCapture capture;
    ASSERT_TRUE(m_spEngine->Start());
    EXPECT_FALSE(m_spEngine->IsConnectionActive());
    // A second start while it waits is refused like one while it listens.
    EXPECT_FALSE(m_spEngine->Start());

    m_blocker.Close();
    EXPECT_TRUE(HeardOnceAnnounced(*m_spSink, m_nPort));
    EXPECT_TRUE(m_spEngine->IsConnectionActive());
    EXPECT_TRUE(m_spEngine->Stop());

    const std::string port = std::to_string(m_nPort);
    EXPECT_EQ(capture.Count("WARNING", "COrluneStudentDiscoveryEngine::Start - the discovery port " + port +
                                           " is taken; it is tried again every 5 s, and classrooms are heard "
                                           "once it is free."),
              1u);
    EXPECT_EQ(capture.Count("WARNING", "COrluneStudentDiscoveryEngine - the discovery port " + port +
                                           " is free now: classrooms are heard on it."),
              1u);
    EXPECT_EQ(capture.CountContaining("ERROR", "COrluneStudentDiscoveryEngine"), 0u);
    // The tries said the port was taken once, not at every tick.
    EXPECT_EQ(capture.CountContaining("ERROR", "COrluneAsioUDPSocket::Listen - UDP port " + port), 1u);
}

TEST_F(StudentDiscoveryEngineHeldPort, AStopWhileThePortIsHeldEndsTheWaitAndAStartBeginsAfresh) {
    ASSERT_TRUE(m_spEngine->Start());
    COrluneLogCapture capture;
    EXPECT_TRUE(m_spEngine->Stop());
    EXPECT_FALSE(m_spEngine->Stop());
    EXPECT_EQ(capture.Count("WARNING", "COrluneStudentDiscoveryEngine::Stop - no running socket"), 1u);

    m_blocker.Close();
    ASSERT_TRUE(m_spEngine->Start());
    EXPECT_TRUE(m_spEngine->IsConnectionActive());
    EXPECT_TRUE(HeardOnceAnnounced(*m_spSink, m_nPort));
}

TEST_F(StudentDiscoveryEngine, CodesThatGiveNoAddressAreRefused) {
    ORLUNE_NEED_LAB();
    ASSERT_TRUE(StartInLab());
    for (const std::string code : {"", "A1B2C3D", "X0000000", "Q!!!!!!!"}) {
        COrluneLogCapture capture;
        EXPECT_FALSE(m_spEngine->RequestConnection(code)) << code;
        EXPECT_EQ(
            capture.Count(
                "ERROR", "COrluneStudentDiscoveryEngine::RequestConnection - failed to decode IP address from " + code),
            1u)
            << code;
    }
}

}  // namespace
