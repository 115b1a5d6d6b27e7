// The classroom connector on loopback with 100 joined student nodes: how
// long a blank screen takes from StartCommand until every node holds its
// parameters (one admit to every link, a join and a confirmation from each
// node, the parameters back to each), next to the same parameters sent to
// the same nodes directly on their own channels right afterwards, one
// message to each and nothing back. The counter command_over_direct is their
// ratio: the command's exchange costs a round trip per node (admit, join,
// confirmation, parameters) where the direct send costs one write.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "IOrluneClassroomEvents.h"
#include "IOrluneEntityInfo.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "RepositoryTransientManager.h"

namespace {

using MessagePtr = std::shared_ptr<COrluneMessageBase>;

constexpr std::uint32_t kDomainId = 0x5250454D;
constexpr std::uint16_t kNoUser = 0xFFFF;
constexpr std::uint16_t kTeacherUser = 1001;
constexpr int kNodes = 100;

// The thumbnail interval is long so that no picture request runs inside a
// measured command.
class CTeacherData : public COrluneFakeTeacherData {
public:
    CTeacherData() {
        m_nConnectorPort = FreePort();
        m_nThumbnailPort = FreePort();
        m_nDismissTime = 0;
    }
    std::uint8_t GetThumbnailInterval() const override { return 60; }
};

class CController : public IOrluneClassroomEvents {
public:
    bool OnDiscoveryMessageReceived(const MessagePtr&) override { return true; }
    bool OnClassroomMessageReceived(const MessagePtr& message) override {
        if (std::dynamic_pointer_cast<COrluneMessageStudentData>(message)) {
            ++m_nJoined;
        }
        return true;
    }
    std::atomic<int> m_nJoined{0};
};

struct CCounters {
    // Blank-screen messages on a private channel, and on the own channel.
    std::atomic<int> m_nCommanded{0};
    std::atomic<int> m_nDirect{0};
};

// A student node: joins, reports itself, confirms every private channel it
// joins, and counts the blank-screen messages it gets.
class CStudent : public IOrluneMCSIndicationEvents {
public:
    CStudent(std::shared_ptr<CCounters> counters) : m_spCounters(std::move(counters)) {}

    bool OnIndicationEvent(const MessagePtr& message) override {
        const auto node = m_wpNode.lock();
        if (!node) {
            return true;
        }
        const std::int64_t self = node->m_nNodeId;
        if (const auto data = std::dynamic_pointer_cast<COrluneEventMCSSendData>(message)) {
            if (std::dynamic_pointer_cast<COrluneMessageBlankScreenImage>(data->m_spDataMessage)) {
                ++(data->m_nChannelId == m_nUser ? m_spCounters->m_nDirect : m_spCounters->m_nCommanded);
            }
        } else if (std::dynamic_pointer_cast<COrluneMessageDomainConnectResponse>(message)) {
            node->AttachUser(kDomainId, self);
        } else if (const auto response = std::dynamic_pointer_cast<COrluneMessageUserIdResponse>(message)) {
            m_nUser = response->m_userId;
        } else if (const auto joined = std::dynamic_pointer_cast<COrluneMessageChannelJoinResponse>(message)) {
            if (joined->m_nChannelId == m_nUser) {
                auto identity = std::make_shared<COrluneMessageStudentData>();
                node->SendDataRequest(kDomainId, {self, kNoUser}, self, m_nUser, kTeacherUser, identity);
            } else {
                auto confirm = std::make_shared<COrluneMessageCommandConfirm>();
                node->SendDataRequest(kDomainId, {self, kNoUser}, self, m_nUser, joined->m_nChannelId, confirm);
            }
        }
        return true;
    }

    bool Connect(std::uint16_t port, const std::shared_ptr<CStudent>& self) {
        m_spNode = std::make_shared<COrluneMCSNodeController>(self, false);
        m_wpNode = m_spNode;
        return m_spNode->Initialize(port, 10) && m_spNode->CreateDomain(kDomainId) &&
               m_spNode->ConnectProvider(kDomainId, htonl(INADDR_LOOPBACK), port, 10);
    }
    void Close() {
        m_wpNode.reset();
        if (m_spNode) {
            m_spNode->DeleteDomain(kDomainId);
            m_spNode->Uninitialize();
        }
    }
    std::uint16_t User() const { return m_nUser; }

private:
    std::shared_ptr<CCounters> m_spCounters;
    std::shared_ptr<COrluneMCSNodeController> m_spNode;
    std::weak_ptr<COrluneMCSNodeController> m_wpNode;
    std::atomic<std::uint16_t> m_nUser{0};
};

void BM_BlankScreenForAClass(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto data = std::make_shared<CTeacherData>();
    auto controller = std::make_shared<CController>();
    // Every student here comes from 127.0.0.1; a classroom has one address
    // per student.
    auto limits = COrluneTeacherClassConnectorManager::DefaultLimits();
    limits.m_nMembersPerAddress = kNodes;
    auto connector = std::make_shared<COrluneTeacherClassConnectorManager>(data, limits);
    connector->Advise(controller);
    if (!connector->Connect()) {
        state.SkipWithError("the connector does not connect");
        return;
    }
    auto counters = std::make_shared<CCounters>();
    std::vector<std::shared_ptr<CStudent>> students;
    for (int n = 0; n < kNodes; ++n) {
        students.push_back(std::make_shared<CStudent>(counters));
        if (!students.back()->Connect(data->m_nConnectorPort, students.back())) {
            state.SkipWithError("a student does not connect");
            return;
        }
    }
    if (!WaitUntil([&] { return controller->m_nJoined.load() == kNodes; })) {
        state.SkipWithError("not every student joined");
        return;
    }
    CRepositoryTransientManager repository;
    COrluneTeacherClassConnectorManager::Users users;
    for (const auto& student : students) {
        std::shared_ptr<IOrluneEntityUser> user;
        repository.CreateUser(user);
        std::dynamic_pointer_cast<IOrluneEntityInfo>(user)->SetMCSId(student->User());
        users.push_back(user);
    }
    const auto blank = std::make_shared<COrluneMessageBlankScreenImage>();

    Clock::duration commandTime{};
    Clock::duration directTime{};
    int rounds = 0;
    for (auto _ : state) {
        ++rounds;
        const auto start = Clock::now();
        connector->StartCommand(orlune::eFeatureBlankScreen, users, blank);
        if (!WaitUntil([&] { return counters->m_nCommanded.load() == rounds * kNodes; })) {
            state.SkipWithError("not every student got its parameters");
            break;
        }
        const auto commanded = Clock::now();
        connector->SendData(users, blank);
        if (!WaitUntil([&] { return counters->m_nDirect.load() == rounds * kNodes; })) {
            state.SkipWithError("not every student got the direct message");
            break;
        }
        const auto direct = Clock::now();
        commandTime += commanded - start;
        directTime += direct - commanded;
        state.SetIterationTime(std::chrono::duration<double>(commanded - start).count());
        state.PauseTiming();
        connector->StopCommand(orlune::eFeatureBlankScreen, users);
        state.ResumeTiming();
    }
    if (rounds > 0 && directTime.count() > 0) {
        state.counters["command_ms"] = std::chrono::duration<double, std::milli>(commandTime).count() / rounds;
        state.counters["direct_ms"] = std::chrono::duration<double, std::milli>(directTime).count() / rounds;
        state.counters["command_over_direct"] =
            static_cast<double>(commandTime.count()) / static_cast<double>(directTime.count());
    }
    connector->Disconnect(true);
    for (auto& student : students) {
        student->Close();
    }
}
BENCHMARK(BM_BlankScreenForAClass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    summary.RecordCounters("blank_screen", {"blank screen to every node by command", "BM_BlankScreenForAClass",
                                            "command_ms", "the same parameters sent to each node directly", "direct_ms",
                                            "command_over_direct", "ms", Aim::eNone, 0, false});
    return CBenchSummary::RunAndPrint(argc, argv, "bench_connector", "the classroom connector with 100 nodes");
}
