// The multipoint layer on loopback with the real TCP sockets: how long 100
// lower nodes take to join one domain (connect, domain connect, user id,
// joining the own channel), and channel data from the top to 30 joined
// nodes, next to the same bytes written to 30 plain blocking sockets. The
// ratio is what the layer costs on top of the kernel: one serialisation and
// two copies per message at the top, framing, rebuilding the envelope and
// the inner message, and the acceptance test at each node.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "PairedRounds.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneFileLimit.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageUserIdResponse.h"
#include "PlainTcpEcho.h"

namespace {

using MessagePtr = std::shared_ptr<COrluneMessageBase>;

constexpr std::uint32_t kDomainId = 0x5250454D;
constexpr std::uint16_t kNoUser = 0xFFFF;
constexpr std::uint32_t kTimeout = 10;
constexpr int kJoiningNodes = 100;
constexpr int kDataNodes = 30;
// About this many payload bytes cross per iteration, whatever the size.
constexpr std::size_t kBytesPerIteration = 8 * 1024 * 1024;

class CSink : public IOrluneMCSIndicationEvents {
public:
    explicit CSink(std::function<void(const MessagePtr&)> action = {}) : m_action(std::move(action)) {}
    bool OnIndicationEvent(const MessagePtr& message) override {
        if (m_action) {
            m_action(message);
        }
        return true;
    }

private:
    const std::function<void(const MessagePtr&)> m_action;
};

struct CCounters {
    std::atomic<std::uint64_t> m_nJoined{0};
    std::atomic<std::uint64_t> m_nJoinedElsewhere{0};
    std::atomic<std::uint64_t> m_nReceived{0};
};

// The top's controller, with the count of links that have not joined.
class CTopController : public COrluneMCSNodeController {
public:
    using COrluneMCSNodeController::COrluneMCSNodeController;
    using COrluneMCSProvider::GetNotAssignedCount;
};

// The teacher's side: listening, the domain, its own user 1001.
class CTop {
public:
    // action sees every indication of the top.
    explicit CTop(std::function<void(const MessagePtr&)> action = {},
                  std::size_t unjoined = orlune::limits::kUnjoinedLinks, std::size_t unjoinedPerAddress = kJoiningNodes)
        : m_spSink(std::make_shared<CSink>(std::move(action))),
          m_spController(std::make_shared<CTopController>(m_spSink, true, BenchLimits(unjoined, unjoinedPerAddress))) {
        m_nPort = FreePort();
        m_bStarted = m_spController->Initialize(m_nPort, kTimeout) && m_spController->CreateDomain(kDomainId) &&
                     m_spController->AttachUser(kDomainId, m_nUserId);
    }
    // Every node here comes from 127.0.0.1, where a classroom has one
    // address per student: with the usual per-address bound, a top that
    // falls behind on a loaded machine closes the links beyond it, and a
    // node here never connects again. Nor may they all be members with the
    // usual bound per address.
    static COrluneMCSNodeController::Limits BenchLimits(std::size_t unjoined, std::size_t unjoinedPerAddress) {
        COrluneMCSNodeController::Limits limits;
        limits.m_unjoined.m_nTotal = unjoined;
        limits.m_unjoined.m_nPerAddress = unjoinedPerAddress;
        limits.m_nMembersPerAddress = kJoiningNodes;
        return limits;
    }

    ~CTop() {
        m_spController->DeleteDomain(kDomainId);
        m_spController->Uninitialize();
    }

    std::shared_ptr<CSink> m_spSink = std::make_shared<CSink>();
    std::shared_ptr<CTopController> m_spController;
    std::uint16_t m_nPort = 0;
    std::uint16_t m_nUserId = 0;
    bool m_bStarted = false;
};

// A student's side: attaches its user once connected, counts itself joined
// once its own channel is, and counts the data containers it receives.
class CLower {
public:
    // With answerTo, every data message is sent back to that user.
    explicit CLower(const std::shared_ptr<CCounters>& counters, std::uint16_t answerTo = 0) {
        // The sink comes first, so it learns of its controller afterwards,
        // before anything can report.
        auto self = std::make_shared<std::weak_ptr<COrluneMCSNodeController>>();
        m_spSink = std::make_shared<CSink>([self, counters, user = m_spUser, answerTo](const MessagePtr& message) {
            if (const auto data = std::dynamic_pointer_cast<COrluneEventMCSSendData>(message)) {
                counters->m_nReceived.fetch_add(1, std::memory_order_relaxed);
                const auto controller = answerTo != 0 ? self->lock() : nullptr;
                if (controller) {
                    const std::int64_t node = controller->m_nNodeId.load();
                    controller->SendDataRequest(kDomainId, {node, kNoUser}, node, *user, answerTo,
                                                data->m_spDataMessage);
                }
            } else if (std::dynamic_pointer_cast<COrluneMessageDomainConnectResponse>(message)) {
                if (const auto controller = self->lock()) {
                    controller->AttachUser(kDomainId, controller->m_nNodeId.load());
                }
            } else if (const auto response = std::dynamic_pointer_cast<COrluneMessageUserIdResponse>(message)) {
                *user = response->m_userId;
            } else if (const auto joined = std::dynamic_pointer_cast<COrluneMessageChannelJoinResponse>(message)) {
                if (joined->m_nChannelId == *user) {
                    counters->m_nJoined.fetch_add(1);
                } else {
                    counters->m_nJoinedElsewhere.fetch_add(1);
                }
            }
        });
        m_spController = std::make_shared<COrluneMCSNodeController>(m_spSink, false);
        *self = m_spController;
    }
    ~CLower() {
        m_spController->DeleteDomain(kDomainId);
        m_spController->Uninitialize();
    }

    bool Connect(std::uint16_t port) {
        return m_spController->Initialize(port, kTimeout) && m_spController->CreateDomain(kDomainId) &&
               m_spController->ConnectProvider(kDomainId, htonl(INADDR_LOOPBACK), port, kTimeout);
    }
    std::uint16_t User() const { return *m_spUser; }

private:
    std::shared_ptr<std::atomic<std::uint16_t>> m_spUser = std::make_shared<std::atomic<std::uint16_t>>(0);
    std::shared_ptr<CSink> m_spSink;
    std::shared_ptr<COrluneMCSNodeController> m_spController;
};

void BM_MCSJoinDomain(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CTop top;
        if (!top.m_bStarted) {
            state.SkipWithError("the top does not start");
            return;
        }
        auto counters = std::make_shared<CCounters>();
        std::vector<std::unique_ptr<CLower>> lowers;
        for (int n = 0; n < nodes; ++n) {
            lowers.push_back(std::make_unique<CLower>(counters));
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto& lower : lowers) {
            if (!lower->Connect(top.m_nPort)) {
                state.SkipWithError("a node does not connect");
                return;
            }
        }
        if (!WaitUntil([&] { return counters->m_nJoined.load() == static_cast<std::uint64_t>(nodes); })) {
            state.SkipWithError("not every node joined");
            return;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_MCSJoinDomain)->Arg(kJoiningNodes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MCSChannelData(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    CTop top;
    auto counters = std::make_shared<CCounters>();
    std::vector<std::unique_ptr<CLower>> lowers;
    for (int n = 0; n < kDataNodes; ++n) {
        lowers.push_back(std::make_unique<CLower>(counters));
        if (!top.m_bStarted || !lowers.back()->Connect(top.m_nPort)) {
            state.SkipWithError("cannot set up the domain");
            return;
        }
    }
    if (!WaitUntil([&] { return counters->m_nJoined.load() == kDataNodes; })) {
        state.SkipWithError("not every node joined");
        return;
    }
    std::vector<std::uint8_t> payload(size, 0x5A);
    auto container = std::make_shared<COrluneMessageDataContainer>();
    container->SetData(size, payload.data());
    const std::int64_t topNode = top.m_spController->m_nNodeId;
    const std::uint64_t rounds = std::max<std::uint64_t>(1, kBytesPerIteration / size / kDataNodes);

    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (std::uint64_t round = 0; round < rounds; ++round) {
            for (const auto& lower : lowers) {
                // On the node's own channel, as data for one student goes.
                top.m_spController->SendDataRequest(kDomainId, {0, lower->User()}, topNode, top.m_nUserId,
                                                    lower->User(), container);
            }
        }
        sent += rounds * kDataNodes;
        if (!WaitUntil([&] { return counters->m_nReceived.load(std::memory_order_relaxed) >= sent; })) {
            state.SkipWithError("data was lost");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * size));
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
}
BENCHMARK(BM_MCSChannelData)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// The bytes the layer puts on the wire for one payload: the data container
// inside a channel send, both with their headers.
std::uint32_t WireSize(std::uint32_t payload) {
    std::vector<std::uint8_t> bytes(payload, 0x5A);
    COrluneMessageDataContainer container;
    container.SetData(payload, bytes.data());
    COrluneMemStorage inner;
    container.Save(inner);
    std::uint32_t innerSize = 0;
    inner.GetWrittenBytesCount(innerSize);
    COrluneMessageChannelSend send;
    send.m_Data.WriteBytes(inner.GetAsMemoryBuffer(), innerSize);
    COrluneMemStorage outer;
    send.Save(outer);
    std::uint32_t outerSize = 0;
    outer.GetWrittenBytesCount(outerSize);
    return outerSize;
}

// The same wire bytes written in turn to 30 plain blocking sockets, one
// write per message, each drained by its own reader thread.
void BM_PlainTcpFanOut(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t wire = WireSize(size);
    const std::uint64_t rounds = std::max<std::uint64_t>(1, kBytesPerIteration / size / kDataNodes);

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> writers;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> readers;
    for (int n = 0; n < kDataNodes; ++n) {
        writers.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        writers.back()->connect(acceptor.local_endpoint());
        readers.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        acceptor.accept(*readers.back());
    }
    std::atomic<std::uint64_t> received{0};
    std::vector<std::thread> readerThreads;
    for (auto& reader : readers) {
        readerThreads.emplace_back([&received, socket = reader.get()] {
            std::vector<std::uint8_t> buffer(2 * 1024 * 1024);
            boost::system::error_code error;
            for (;;) {
                const std::size_t got = socket->read_some(boost::asio::buffer(buffer), error);
                if (error) {
                    return;
                }
                received.fetch_add(got, std::memory_order_release);
            }
        });
    }

    const std::vector<std::uint8_t> message(wire, 0x5A);
    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (std::uint64_t round = 0; round < rounds; ++round) {
            for (auto& writer : writers) {
                boost::asio::write(*writer, boost::asio::buffer(message));
            }
        }
        sent += rounds * kDataNodes;
        while (received.load(std::memory_order_acquire) < sent * wire) {
            std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * size));
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    for (auto& writer : writers) {
        writer->close();
    }
    for (auto& thread : readerThreads) {
        thread.join();
    }
}
BENCHMARK(BM_PlainTcpFanOut)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writes every message of the batch to the socket in one gathered write.
void WriteBatch(boost::asio::ip::tcp::socket& socket, const std::vector<boost::asio::const_buffer>& batch) {
    boost::asio::write(socket, batch);
}

// Channel data of one size to 30 joined nodes on a private channel they all
// joined, sent as one request for all of them, against the same wire bytes
// written to 30 plain blocking sockets in batches as large as our socket's
// gathered writes. Both run in turn within each iteration; the counter
// layer_over_plain is the ratio of their rates.
void BM_ChannelFanOutOverPlain(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto size = static_cast<std::uint32_t>(state.range(0));
    CTop top;
    auto counters = std::make_shared<CCounters>();
    std::vector<std::unique_ptr<CLower>> lowers;
    for (int n = 0; n < kDataNodes; ++n) {
        lowers.push_back(std::make_unique<CLower>(counters));
        if (!top.m_bStarted || !lowers.back()->Connect(top.m_nPort)) {
            state.SkipWithError("cannot set up the domain");
            return;
        }
    }
    if (!WaitUntil([&] { return counters->m_nJoined.load() == kDataNodes; })) {
        state.SkipWithError("not every node joined");
        return;
    }
    std::uint16_t channel = 0;
    std::vector<std::uint16_t> users;
    std::vector<orlune::_q_mcs_Connection> targets;
    for (const auto& lower : lowers) {
        users.push_back(lower->User());
        targets.push_back({0, lower->User()});
    }
    if (!top.m_spController->ChannelConvene(kDomainId, top.m_nUserId, channel) ||
        !top.m_spController->AdmitUsers(kDomainId, top.m_nUserId, channel, users) ||
        !WaitUntil([&] { return counters->m_nJoinedElsewhere.load() == kDataNodes; })) {
        state.SkipWithError("the nodes do not join the channel");
        return;
    }
    std::vector<std::uint8_t> payload(size, 0x5A);
    auto container = std::make_shared<COrluneMessageDataContainer>();
    container->SetData(size, payload.data());
    const std::int64_t topNode = top.m_spController->m_nNodeId;
    const std::uint64_t rounds = std::max<std::uint64_t>(1, kBytesPerIteration / size / kDataNodes);

    // The plain side.
    const std::uint32_t wire = WireSize(size);
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> writers;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> readers;
    for (int n = 0; n < kDataNodes; ++n) {
        writers.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        writers.back()->connect(acceptor.local_endpoint());
        readers.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        acceptor.accept(*readers.back());
    }
    std::atomic<std::uint64_t> plainReceived{0};
    std::atomic<int> readersReady{0};
    std::vector<std::thread> readerThreads;
    for (auto& reader : readers) {
        readerThreads.emplace_back([&plainReceived, &readersReady, socket = reader.get()] {
            std::vector<std::uint8_t> buffer(2 * 1024 * 1024);
            readersReady.fetch_add(1);
            boost::system::error_code error;
            for (;;) {
                const std::size_t got = socket->read_some(boost::asio::buffer(buffer), error);
                if (error) {
                    return;
                }
                plainReceived.fetch_add(got, std::memory_order_release);
            }
        });
    }
    const std::vector<std::uint8_t> message(wire, 0x5A);
    const std::size_t perBatch = std::max<std::size_t>(1, std::min<std::size_t>(64, 65536 / wire));
    // The readers' buffers are in place before anything is timed.
    if (!WaitUntil([&] { return readersReady.load() == kDataNodes; })) {
        state.SkipWithError("the plain readers do not start");
        return;
    }

    Clock::duration layerTime{};
    Clock::duration plainTime{};
    std::uint64_t sent = 0;
    std::uint64_t plainSent = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::uint64_t round = 0; round < rounds; ++round) {
            top.m_spController->SendDataRequest(kDomainId, targets, topNode, top.m_nUserId, channel, container);
        }
        sent += rounds * kDataNodes;
        if (!WaitUntil([&] { return counters->m_nReceived.load(std::memory_order_relaxed) >= sent; })) {
            state.SkipWithError("data was lost");
            return;
        }
        const auto middle = Clock::now();
        for (std::uint64_t done = 0; done < rounds;) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(perBatch, rounds - done));
            const std::vector<boost::asio::const_buffer> batch(count, boost::asio::buffer(message));
            for (auto& writer : writers) {
                WriteBatch(*writer, batch);
            }
            done += count;
        }
        plainSent += rounds * kDataNodes;
        while (plainReceived.load(std::memory_order_acquire) < plainSent * wire) {
            std::this_thread::yield();
        }
        const auto end = Clock::now();
        layerTime += middle - start;
        plainTime += end - middle;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * size));
    state.counters["layer_over_plain"] =
        std::chrono::duration<double>(plainTime).count() / std::chrono::duration<double>(layerTime).count();
    for (auto& writer : writers) {
        writer->close();
    }
    for (auto& thread : readerThreads) {
        thread.join();
    }
}
BENCHMARK(BM_ChannelFanOutOverPlain)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);

// 100 nodes joining the domain against 100 plain TCP connects to a plain
// server, each with one round trip of one byte. The counter
// join_over_connect is the ratio of the two times.
void BM_JoinOverConnect(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int nodes = static_cast<int>(state.range(0));
    Clock::duration joinTime{};
    Clock::duration connectTime{};
    for (auto _ : state) {
        {
            CTop top;
            auto counters = std::make_shared<CCounters>();
            std::vector<std::unique_ptr<CLower>> lowers;
            for (int n = 0; n < nodes; ++n) {
                lowers.push_back(std::make_unique<CLower>(counters));
            }
            const auto start = Clock::now();
            for (auto& lower : lowers) {
                if (!top.m_bStarted || !lower->Connect(top.m_nPort)) {
                    state.SkipWithError("a node does not connect");
                    return;
                }
            }
            if (!WaitUntil([&] { return counters->m_nJoined.load() == static_cast<std::uint64_t>(nodes); })) {
                state.SkipWithError("not every node joined");
                return;
            }
            joinTime += Clock::now() - start;
        }
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
        std::thread server([&] {
            for (int n = 0; n < nodes; ++n) {
                boost::asio::ip::tcp::socket peer(io);
                acceptor.accept(peer);
                std::uint8_t byte = 0;
                boost::asio::read(peer, boost::asio::buffer(&byte, 1));
                boost::asio::write(peer, boost::asio::buffer(&byte, 1));
            }
        });
        const auto start = Clock::now();
        std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> clients;
        for (int n = 0; n < nodes; ++n) {
            clients.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
            clients.back()->connect(acceptor.local_endpoint());
            std::uint8_t byte = 1;
            boost::asio::write(*clients.back(), boost::asio::buffer(&byte, 1));
            boost::asio::read(*clients.back(), boost::asio::buffer(&byte, 1));
        }
        connectTime += Clock::now() - start;
        server.join();
    }
    state.counters["join_ms"] =
        std::chrono::duration<double, std::milli>(joinTime).count() / static_cast<double>(state.iterations());
    state.counters["connect_ms"] =
        std::chrono::duration<double, std::milli>(connectTime).count() / static_cast<double>(state.iterations());
    state.counters["join_over_connect"] =
        std::chrono::duration<double>(joinTime).count() / std::chrono::duration<double>(connectTime).count();
}
BENCHMARK(BM_JoinOverConnect)->Arg(kJoiningNodes)->Iterations(5)->Unit(benchmark::kMillisecond);

// Counts the answers that reach the top and lets the caller wait for a
// count; the waiter is woken after the unlock.
class CAnswers {
public:
    void Arrived() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nArrived;
        }
        m_changed.notify_one();
    }
    bool WaitFor(std::uint64_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nArrived >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nArrived = 0;
};

// A small command from the top to one joined node on its own channel and
// the node's answer to the top's user, against a plain echo thread moving
// messages of the same wire size; one of each per round, the order swapped
// every round. The figure is the ratio of the median round trips.
void BM_MCSCommandRoundTrip(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto size = static_cast<std::uint32_t>(state.range(0));
    auto answers = std::make_shared<CAnswers>();
    CTop top([answers](const MessagePtr& message) {
        if (std::dynamic_pointer_cast<COrluneEventMCSSendData>(message)) {
            answers->Arrived();
        }
    });
    auto counters = std::make_shared<CCounters>();
    CLower lower(counters, top.m_nUserId);
    if (!top.m_bStarted || !lower.Connect(top.m_nPort) || !WaitUntil([&] { return counters->m_nJoined.load() == 1; })) {
        state.SkipWithError("cannot set up the domain");
        return;
    }
    std::vector<std::uint8_t> payload(size, 0x5A);
    auto command = std::make_shared<COrluneMessageDataContainer>();
    command->SetData(size, payload.data());
    const std::int64_t topNode = top.m_spController->m_nNodeId;
    orlune::bench::CPlainTcpEcho plain(WireSize(size));
    const std::vector<std::uint8_t> message(WireSize(size), 0x5A);
    std::vector<std::uint8_t> answer(message.size());
    std::uint64_t answered = 0;
    bool failed = false;
    CPairedRounds rounds;
    for (auto _ : state) {
        rounds.Round(
            [&] {
                const auto start = Clock::now();
                if (!top.m_spController->SendDataRequest(kDomainId, {0, lower.User()}, topNode, top.m_nUserId,
                                                         lower.User(), command) ||
                    !answers->WaitFor(++answered)) {
                    failed = true;
                }
                return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            },
            [&] {
                const auto start = Clock::now();
                failed = !plain.RoundTrip(message, answer) || failed;
                return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            });
        if (failed) {
            state.SkipWithError("a round trip failed");
            return;
        }
    }
    const double ours = CPairedRounds::Median(rounds.ProductTimes());
    const double plainMedian = CPairedRounds::Median(rounds.BaselineTimes());
    state.counters["median_us"] = ours;
    state.counters["plain_median_us"] = plainMedian;
    state.counters["ratio"] = plainMedian > 0 ? ours / plainMedian : 0;
}
BENCHMARK(BM_MCSCommandRoundTrip)->Arg(64)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// The top's resident memory with 1,000 idle connections that never join
// (the bounds on such links raised out of the way), and after they closed.
void BM_UnjoinedConnectionsMemory(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto limit = static_cast<std::size_t>(connections) * 2;
        CTop top({}, limit, limit);
        if (!top.m_bStarted) {
            state.SkipWithError("the top does not start");
            return;
        }
        const double start = ResidentMiB();
        boost::asio::io_context io;
        const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), top.m_nPort);
        std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> clients;
        for (int n = 0; n < connections; ++n) {
            clients.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
            boost::system::error_code error;
            clients.back()->connect(endpoint, error);
            if (error) {
                state.SkipWithError(("connection " + std::to_string(n + 1) + " fails: " + error.message()).c_str());
                return;
            }
        }
        if (!WaitUntil([&] { return top.m_spController->GetNotAssignedCount() == clients.size(); })) {
            state.SkipWithError("not every connection was accepted");
            return;
        }
        const double open = ResidentMiB();
        clients.clear();
        if (!WaitUntil([&] { return top.m_spController->GetNotAssignedCount() == 0; })) {
            state.SkipWithError("the connections were not let go");
            return;
        }
        const double after = ResidentMiB();
        state.counters["rss_start_MiB"] = start;
        state.counters["rss_open_MiB"] = open;
        state.counters["rss_after_MiB"] = after;
        state.counters["open_growth_MiB"] = open - start;
        state.counters["after_over_start"] = after / start;
    }
}
BENCHMARK(BM_UnjoinedConnectionsMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A thousand connections and their accepted ends need more descriptors
    // than the default soft limit, as they do in the teacher's program.
    orlune::RaiseFileLimit();
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    summary.RecordCounters("fan_out", {"channel data to 30 nodes through the layer, share of the plain byte rate",
                                       "BM_ChannelFanOutOverPlain/1024", "", "the same bytes to 30 plain sockets", "",
                                       "layer_over_plain", "", Aim::eNone, 0, false});
    summary.RecordCounters(
        "command_round_trip",
        {"64 B command from the top to a node and its answer, median", "BM_MCSCommandRoundTrip/64", "median_us",
         "the same wire bytes through a plain echo thread", "plain_median_us", "ratio", "us", Aim::eNone, 0, false});
    summary.RecordCounters(
        "join", {"100 nodes joining the domain", "BM_JoinOverConnect", "join_ms", "the same nodes only connecting",
                 "connect_ms", "join_over_connect", "ms", Aim::eNone, 0, false});
    summary.RecordCounters("unjoined_memory",
                           {"resident memory with 1000 connections open, not joined", "BM_UnjoinedConnectionsMemory",
                            "rss_open_MiB", "at the start", "rss_start_MiB", "", "MiB", Aim::eNone, 0, false});
    return CBenchSummary::RunAndPrint(argc, argv, "bench_mcs", "the multipoint layer on loopback");
}
