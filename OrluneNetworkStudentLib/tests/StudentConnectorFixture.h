#pragma once

// A scripted teacher on loopback for the student connector's tests: the real
// MCS top provider holding the classroom's domain and its own user 1001, and
// the real thumbnail receiver; a recording controller; a synthetic screen.

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "IOrluneClassroomEvents.h"
#include "OrluneEventConnectionState.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageStudentData.h"
#include "OrluneStudentClassConnectorManager.h"
#include "OrluneTestIndicationSink.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "SyntheticScreenFixture.h"

namespace orlune::test {

using MessagePtr = std::shared_ptr<COrluneMessageBase>;
using Messages = std::vector<MessagePtr>;

constexpr std::uint32_t kDomain = COrluneStudentClassConnectorManager::kDomainId;
constexpr std::uint16_t kTeacherUser = 1001;

template <class T>
std::shared_ptr<T> Cast(const MessagePtr& message) {
    return std::dynamic_pointer_cast<T>(message);
}

// The student data of the tests, with a nickname of choice.
class CStudentData : public COrluneFakeStudentData {
public:
    orlune::q_string GetNickname() const override { return m_strNickname; }
    orlune::q_string GetUsername() const override { return u"Ada Lovelace"; }
    orlune::q_string m_strNickname;
};

// The controller's side: records what the connector hands on, answering
// with m_bAccept.
class CRecordingController : public IOrluneClassroomEvents {
public:
    bool OnDiscoveryMessageReceived(const MessagePtr&) override { return true; }
    bool OnClassroomMessageReceived(const MessagePtr& message) override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_messages.push_back(message);
        m_changed.notify_all();
        if (message && m_bHold && message->GetMsgType() == m_eHoldType) {
            m_bHolding = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return !m_bHold; });
            m_bHolding = false;
        }
        return m_bAccept.load();
    }

    // The next message of that type keeps the connector's queue thread
    // waiting in the call until Release.
    void HoldAt(orlune::MessageType type) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_eHoldType = type;
        m_bHold = true;
    }
    bool WaitHolding() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_bHolding; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHold = false;
        m_changed.notify_all();
    }

    bool WaitFor(const std::function<bool(const Messages&)>& holds,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return holds(m_messages); });
    }
    bool WaitForType(orlune::MessageType type, std::size_t count = 1) {
        return WaitFor([&](const Messages& m) { return CountOf(m, type) >= count; });
    }
    Messages Snapshot() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }
    // The connection states handed on, in order.
    std::vector<std::uint32_t> States() {
        std::vector<std::uint32_t> states;
        for (const auto& message : Snapshot()) {
            if (auto state = Cast<COrluneEventConnectionState>(message)) {
                states.push_back(state->nState);
            }
        }
        return states;
    }
    static std::size_t CountOf(const Messages& messages, orlune::MessageType type) {
        std::size_t count = 0;
        for (const auto& message : messages) {
            count += message && message->GetMsgType() == type ? 1 : 0;
        }
        return count;
    }

    std::atomic<bool> m_bAccept{true};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    Messages m_messages;
    orlune::MessageType m_eHoldType{};
    bool m_bHold = false;
    bool m_bHolding = false;
};

// How many of the messages are of the type.
inline std::size_t CountOf(const Messages& messages, orlune::MessageType type) {
    return CRecordingController::CountOf(messages, type);
}

// The confirmations (91) the teacher received, as (channel, command).
inline std::vector<std::pair<std::uint16_t, std::uint32_t>> Confirmations(const Messages& indications) {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> found;
    for (const auto& message : indications) {
        auto data = Cast<COrluneEventMCSSendData>(message);
        if (!data) {
            continue;
        }
        if (auto confirm = Cast<COrluneMessageCommandConfirm>(data->m_spDataMessage)) {
            found.emplace_back(data->m_nChannelId, confirm->m_nCommandId);
        }
    }
    return found;
}

class StudentConnectorTest : public SyntheticScreenFixture {
protected:
    static constexpr Platform::DisplayId kScreen = 1;

    void SetUp() override {
        SyntheticScreenFixture::SetUp();
        m_spScreen->AddDisplay(kScreen, 0, 0, 1920, 1080, true);
        // The teacher: MCS top provider and thumbnail receiver on free ports.
        m_spTeacher = std::make_shared<COrluneMCSNodeController>(m_spTeacherSink, true);
        const std::uint16_t mcsPort = OrluneFreeTcpPort();
        ASSERT_TRUE(m_spTeacher->Initialize(mcsPort, 10));
        ASSERT_TRUE(m_spTeacher->CreateDomain(kDomain));
        std::uint16_t user = 0;
        ASSERT_TRUE(m_spTeacher->AttachUser(kDomain, user));
        ASSERT_EQ(user, kTeacherUser);
        m_spThumbnails =
            std::make_shared<COrluneThumbnailReceiverEngine>(kTeacherUser, OrluneFreeTcpPort(), std::chrono::hours(1));
        m_spThumbnailSink = std::make_shared<CThumbnailSink>();
        m_spThumbnails->Advise(m_spThumbnailSink);
        ASSERT_TRUE(m_spThumbnails->Start());
        ASSERT_TRUE(OrluneWaitUntil([&] { return m_spThumbnails->GetConnectionState() == orlune::eConnected; },
                                    std::chrono::seconds(60)));

        m_spData = std::make_shared<CStudentData>();
        m_spData->m_nConnectorPort = mcsPort;
        m_spData->m_nThumbnailPort = m_spThumbnails->GetPort();
        m_spController = std::make_shared<CRecordingController>();
        m_spConnector = std::make_shared<COrluneStudentClassConnectorManager>(m_spData);
        m_spConnector->Advise(m_spController);
    }

    void TearDown() override {
        m_spConnector.reset();
        m_spThumbnails->Stop();
        m_spTeacher->DeleteDomain(kDomain);
        m_spTeacher->Uninitialize();
        SyntheticScreenFixture::TearDown();
    }

    // Joins and waits until the controller heard Connected and the teacher
    // has the student's identity; the student's user id.
    std::uint16_t Join() {
        const auto connectedCount = [](const Messages& m) {
            std::size_t count = 0;
            for (const auto& message : m) {
                auto state = Cast<COrluneEventConnectionState>(message);
                count += state && state->nState == orlune::eConnected ? 1 : 0;
            }
            return count;
        };
        const std::size_t before = connectedCount(m_spController->Snapshot());
        const std::size_t identities = IdentityCount(m_spTeacherSink->Snapshot());
        EXPECT_TRUE(m_spConnector->ConnectClassroom(htonl(INADDR_LOOPBACK), u"Physics"));
        EXPECT_TRUE(m_spController->WaitFor([&](const Messages& m) { return connectedCount(m) > before; }));
        EXPECT_TRUE(m_spTeacherSink->WaitFor([&](const Messages& m) { return IdentityCount(m) > identities; }));
        const auto identity = Identity(m_spTeacherSink->Snapshot());
        return identity ? identity->m_nMCSId : 0;
    }

    static std::size_t IdentityCount(const Messages& indications) {
        std::size_t count = 0;
        for (const auto& message : indications) {
            auto data = Cast<COrluneEventMCSSendData>(message);
            count += data && Cast<COrluneMessageStudentData>(data->m_spDataMessage) ? 1 : 0;
        }
        return count;
    }

    // The last identity (90) the teacher received, with its channel in
    // channel.
    static std::shared_ptr<COrluneMessageStudentData> Identity(const Messages& indications,
                                                               std::uint16_t* channel = nullptr) {
        for (auto it = indications.rbegin(); it != indications.rend(); ++it) {
            const auto& message = *it;
            auto data = Cast<COrluneEventMCSSendData>(message);
            if (!data) {
                continue;
            }
            if (auto identity = Cast<COrluneMessageStudentData>(data->m_spDataMessage)) {
                if (channel) {
                    *channel = data->m_nChannelId;
                }
                return identity;
            }
        }
        return nullptr;
    }

    // The teacher sends message to the student on channel.
    bool Send(std::uint16_t student, std::uint16_t channel, const MessagePtr& message) {
        return m_spTeacher->SendDataRequest(kDomain, {0, student}, m_spTeacher->m_nNodeId.load(), kTeacherUser, channel,
                                            message);
    }

    // A marker the controller gets unconfirmed: once it is there, whatever
    // was sent before it has been handled.
    void SendMarker(std::uint16_t student);
    bool WaitForMarker();

    class CThumbnailSink : public IOrluneGlobalEvents {
    public:
        bool OnGlobalEventReceived(const MessagePtr& message) override {
            std::lock_guard<std::mutex> lock(m_lock);
            m_messages.push_back(message);
            m_changed.notify_all();
            return true;
        }
        bool WaitFor(const std::function<bool(const Messages&)>& holds) {
            std::unique_lock<std::mutex> lock(m_lock);
            return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return holds(m_messages); });
        }
        Messages Snapshot() {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_messages;
        }

    private:
        std::mutex m_lock;
        std::condition_variable m_changed;
        Messages m_messages;
    };

    std::shared_ptr<COrluneTestIndicationSink> m_spTeacherSink = std::make_shared<COrluneTestIndicationSink>();
    std::shared_ptr<COrluneMCSNodeController> m_spTeacher;
    std::shared_ptr<COrluneThumbnailReceiverEngine> m_spThumbnails;
    std::shared_ptr<CThumbnailSink> m_spThumbnailSink;
    std::shared_ptr<CStudentData> m_spData;
    std::shared_ptr<CRecordingController> m_spController;
    std::shared_ptr<COrluneStudentClassConnectorManager> m_spConnector;
    std::uint32_t m_nMarkers = 0;
};

}  // namespace orlune::test
