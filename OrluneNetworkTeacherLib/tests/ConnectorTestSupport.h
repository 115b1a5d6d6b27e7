#pragma once

// Test helpers for the classroom connector: the controller's side (records
// what the connector hands up), students as real lower MCS nodes on
// loopback that join, report their identity and confirm commands the way a
// student's connector does, and the teacher's student objects.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneClassroomEvents.h"
#include "IOrluneEntityUser.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageBase.h"

namespace connector_test {

using MessagePtr = std::shared_ptr<COrluneMessageBase>;
using Messages = std::vector<MessagePtr>;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t kDomainId = 0x5250454D;
constexpr std::uint16_t kTeacherUser = 1001;
constexpr std::uint16_t kFirstChannel = 0x8000;
constexpr std::uint16_t kNoUser = 0xFFFF;

template <class T>
std::shared_ptr<T> As(const MessagePtr& message) {
    return std::dynamic_pointer_cast<T>(message);
}

// Messages recorded from several threads, and waits on them.
class CMessageLog {
public:
    void Add(const MessagePtr& message);
    bool WaitFor(const std::function<bool(const Messages&)>& predicate, milliseconds timeout = seconds(10)) const;
    Messages Snapshot() const;
    std::vector<int> Types() const;
    std::size_t Count(orlune::MessageType type) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Messages m_vecMessages;
};

// The teacher controller's side of the connector: records every message and
// event handed up, except the thumbnail receiver's frame requests.
class CRecordingController : public IOrluneClassroomEvents {
public:
    bool OnDiscoveryMessageReceived(const MessagePtr& message) override;
    bool OnClassroomMessageReceived(const MessagePtr& message) override;

    // Runs inside OnClassroomMessageReceived, before the message is recorded.
    void SetOnMessage(std::function<void(const MessagePtr&)> action);

    CMessageLog m_log;

private:
    std::mutex m_actionLock;
    std::function<void(const MessagePtr&)> m_onMessage;
};

// A lower node that records every message its link receives, in order.
class CWireNode : public COrluneMCSNodeController {
public:
    using COrluneMCSNodeController::COrluneMCSNodeController;
    void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection, const MessagePtr& message) override;

    CMessageLog m_wire;
};

// A student joining the teacher's domain on 127.0.0.1:port.
class CScriptedStudent {
public:
    struct Options {
        // Answers a dismissal by leaving, as a student's connector does.
        bool m_bLeaveOnDisconnect = true;
        // Confirms every private channel it joins.
        bool m_bConfirm = true;
        // The MCS id the identity report claims; 0 for its own.
        std::uint16_t m_nClaimedId = 0;
        // The machine the identity report names.
        std::string m_strMachineId;
        std::u16string m_strMachineName;
        // Runs inside the indication of every ChannelAdmit that names it.
        std::function<void()> m_onAdmit;
        // Sends its identity report on joining; otherwise other channel data
        // (a data container) to the teacher in its place.
        bool m_bIdentify = true;
    };

    explicit CScriptedStudent(std::uint16_t port) : CScriptedStudent(port, Options{}) {}
    CScriptedStudent(std::uint16_t port, Options options);
    ~CScriptedStudent();

    CScriptedStudent(const CScriptedStudent&) = delete;
    CScriptedStudent& operator=(const CScriptedStudent&) = delete;

    bool Started() const { return m_bStarted; }
    // Until its identity report has gone out.
    bool WaitJoined(milliseconds timeout = seconds(10)) const;
    std::uint16_t User() const;
    std::int64_t Node() const;

    // Another confirmation on the channel, as a presenter sends once its
    // screen sender listens.
    bool Confirm(std::uint16_t channel);
    bool Leave(std::uint32_t reason);
    // A data container to the teacher: it arrives after anything the link
    // sent before.
    bool SendMarker();
    // A data container to the teacher in the name of that node and user,
    // which a link may only send in its own.
    bool SendMarkerAs(std::int64_t sendingNode, std::uint16_t senderId);

    // Every message the link received, in order.
    CMessageLog& Wire() const { return m_spNode->m_wire; }
    // Every indication its MCS layer raised, in order.
    CMessageLog& Indications() const;
    // The command messages that arrived in channel data on a private
    // channel, with their channel, in order.
    Messages CommandsOn(std::uint16_t channel) const;
    // The user ids of every ChannelAdmit that named this student.
    std::vector<std::vector<std::uint16_t>> AdmitsNamingMe() const;
    // Join responses for the channel.
    std::size_t JoinsOf(std::uint16_t channel) const;
    // The reason of the DomainDisconnect the teacher sent, or 0.
    std::uint32_t DisconnectReason() const;

private:
    struct CState;
    class CSink;

    std::shared_ptr<CState> m_spState;
    std::shared_ptr<CSink> m_spSink;
    std::shared_ptr<CWireNode> m_spNode;
    bool m_bStarted = false;
};

// Teacher-side student objects with the given MCS ids.
std::vector<std::shared_ptr<IOrluneEntityUser>> MakeUsers(const std::vector<std::uint16_t>& mcsIds);
// A student object with the given MAC.
std::shared_ptr<IOrluneEntityUser> MakeUserWithMac(std::uint64_t mac);

}  // namespace connector_test
