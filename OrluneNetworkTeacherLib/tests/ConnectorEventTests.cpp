// Network errors as the connector judges them: which mean that a student is
// gone (a leave for the controller) and which are only logged.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ConnectorFixture.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTestUdp.h"

namespace connector_test {
namespace {

constexpr std::uint16_t kAbsent = 1777;

std::shared_ptr<COrluneEventNetworkError> Error(orlune::NetworkErrorSource source,
                                                orlune::NetworkErrorCategory category, std::uint16_t user) {
    auto error = std::make_shared<COrluneEventNetworkError>();
    error->m_eErrorSource = source;
    error->m_eErrorCategory = category;
    error->m_nGeneratorUserId = user;
    error->m_strErrorDescription = "test";
    return error;
}

struct ErrorCase {
    orlune::NetworkErrorSource source;
    orlune::NetworkErrorCategory category;
    // 0, kAbsent, or 1002 for the joined student.
    std::uint16_t user;
    bool leave;
};

using ConnectorErrors = ConnectorFixture;

TEST_F(ConnectorErrors, WhichErrorsBecomeLeaves) {
    const std::vector<ErrorCase> cases{
        {orlune::eMCSConnection, orlune::eSend, kAbsent, true},
        {orlune::eMCSConnection, orlune::eReceive, kAbsent, true},
        {orlune::eMCSConnection, orlune::eReceiveCompletion, kAbsent, true},
        {orlune::eMCSConnection, orlune::eConnect, kAbsent, true},
        {orlune::eMCSConnection, orlune::eSendTimedOut, kAbsent, true},
        {orlune::eMCSConnection, orlune::eReceiveTimedOut, kAbsent, true},
        {orlune::eMCSConnection, orlune::eReceiveTimedOut, 1002, false},
        {orlune::eMCSConnection, orlune::eOpen, kAbsent, false},
        {orlune::eMCSConnection, orlune::eClose, kAbsent, false},
        {orlune::eMCSConnection, orlune::eBind, kAbsent, false},
        {orlune::eMCSConnection, static_cast<orlune::NetworkErrorCategory>(42), kAbsent, false},
        {orlune::eMCSConnection, orlune::eReceive, 0, false},
        {orlune::eThumbnailsEngine, orlune::eSend, kAbsent, true},
        {orlune::eThumbnailsEngine, orlune::eReceiveTimedOut, kAbsent, true},
        {orlune::eThumbnailsEngine, orlune::eReceiveTimedOut, 0, false},
        {orlune::eThumbnailsEngine, orlune::eSend, 0, false},
        {orlune::eThumbnailsEngine, orlune::eBind, kAbsent, false},
        {orlune::eDemoEngine, orlune::eSend, kAbsent, false},
        {orlune::eDemoEngine, orlune::eReceive, 1002, false},
        {orlune::eDiscoveryEngine, orlune::eReceive, kAbsent, false},
        {orlune::eClassConnectorEngine, orlune::eReceive, kAbsent, false},
    };
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    ASSERT_EQ(Student(0).User(), 1002);
    // Asking after a student whose link is already gone, as at every leave,
    // is no error.
    COrluneLogCapture capture;
    // Only leaves count: the thumbnail receiver's requests and the MCS
    // layer's other indications may arrive meanwhile.
    const auto leaves = [this] {
        std::vector<std::shared_ptr<COrluneEventStudentLeave>> found;
        for (const auto& message : m_spController->m_log.Snapshot()) {
            if (const auto leave = As<COrluneEventStudentLeave>(message)) {
                found.push_back(leave);
            }
        }
        return found;
    };
    for (const ErrorCase& c : cases) {
        const std::size_t before = leaves().size();
        // Reported as the MCS layer and the engines report them; either
        // way the verdict is handed up on the calling thread.
        if (c.source == orlune::eMCSConnection) {
            m_spConnector->OnIndicationEvent(Error(c.source, c.category, c.user));
        } else {
            m_spConnector->OnGlobalEventReceived(Error(c.source, c.category, c.user));
        }
        const auto after = leaves();
        const std::string label = "source " + std::to_string(c.source) + ", category " + std::to_string(c.category) +
                                  ", user " + std::to_string(c.user);
        ASSERT_EQ(after.size(), before + (c.leave ? 1 : 0)) << label;
        if (c.leave) {
            EXPECT_EQ(after.back()->m_userId, c.user) << label;
            EXPECT_EQ(after.back()->m_nodeId, 0) << label;
        }
    }
    EXPECT_EQ(capture.CountContaining("ERROR", "IsOpen"), 0u);
}

// The student opens its picture connection again at the next request: the
// loss of one costs it neither its classroom link nor its place.
TEST_F(ConnectorErrors, ALostThumbnailConnectionLeavesTheStudentsClassroomLink) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    // From the student's own address, as its picture connection reports.
    auto error = Error(orlune::eThumbnailsEngine, orlune::eReceive, Student(0).User());
    error->m_nRemoteAddress = OrluneLoopbackIp();
    m_spConnector->OnGlobalEventReceived(error);
    // Data sent after it still reaches the student.
    const std::uint16_t user = Student(0).User();
    ASSERT_TRUE(m_spConnector->SendData(MakeUsers({user}), std::make_shared<COrluneMessageDataContainer>()));
    ASSERT_TRUE(
        Student(0).Indications().WaitFor([&](const Messages&) { return !Student(0).CommandsOn(user).empty(); }));
    EXPECT_EQ(m_spController->m_log.Count(orlune::eEventStudentLeave), 0u);
    EXPECT_EQ(Student(0).DisconnectReason(), 0u);
}

// A student's connection to the demo's screen sender that breaks while the
// student stays means that student no longer shows the demo: the error goes
// up to the controller, which names the student. One of an absent student,
// of no student, or a mere time-out, does not.
TEST_F(ConnectorErrors, AStudentsBrokenDemoConnectionGoesUpWhileTheStudentStays) {
    struct Case {
        orlune::NetworkErrorCategory category;
        std::uint16_t user;
        bool handedUp;
    };
    const std::vector<Case> cases{
        {orlune::eReceive, 1002, true},
        {orlune::eSend, 1002, true},
        {orlune::eReceiveCompletion, 1002, true},
        {orlune::eReceiveTimedOut, 1002, false},
        {orlune::eClose, 1002, false},
        {orlune::eReceive, kAbsent, false},
        {orlune::eReceive, 0, false},
    };
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AddStudents(1));
    ASSERT_EQ(Student(0).User(), 1002);
    const auto handedUp = [this] {
        std::size_t count = 0;
        for (const auto& message : m_spController->m_log.Snapshot()) {
            const auto error = As<COrluneEventNetworkError>(message);
            count += error && error->m_eErrorSource == orlune::eDemoEngine ? 1 : 0;
        }
        return count;
    };
    for (const Case& c : cases) {
        const std::size_t before = handedUp();
        m_spConnector->OnGlobalEventReceived(Error(orlune::eDemoEngine, c.category, c.user));
        EXPECT_EQ(handedUp(), before + (c.handedUp ? 1 : 0))
            << "category " << std::to_string(c.category) << ", user " << c.user;
    }
    for (const auto& message : m_spController->m_log.Snapshot()) {
        EXPECT_FALSE(As<COrluneEventStudentLeave>(message)) << "no student is dropped for it";
    }
}

}  // namespace
}  // namespace connector_test
