// Round trips on loopback: a message and its answer through our TCP and UDP
// sockets and the I/O layer's worker threads, next to the same exchange
// written with plain blocking sockets (an echo thread and a caller). Each
// kind is timed in blocks of its own, a thousand round trips in a row, the
// blocks of the two kinds taken in turn and their order swapped every pair,
// so that both see the same machine and neither is timed while the other's
// threads are still settling (our four workers, woken by the trip before,
// would slow the plain trip right after it); the medians of the blocks are
// compared. Beside them: the 99th percentiles of the trips, the medians of
// our round trip's three legs (to_echo: from the caller's send to the
// echoing sink; back: from there to the caller's sink; wake: from there to
// the waiting caller) and the process's context switches per round trip for
// both, which count the hand-offs between threads.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "OrluneAcceptorEvents.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneBaseSocket.h"
#include "OrluneMemStorage.h"
#include "OrluneSocketEvents.h"
#include "OrluneSocketFactory.h"
#include "PlainTcpEcho.h"

namespace {

using Clock = std::chrono::steady_clock;

// A small command and its answer.
constexpr std::uint32_t kMessageSize = 100;
// The framing the layers above use: a fixed header whose bytes 4 to 7 hold
// the whole message's size, little-endian.
constexpr std::uint32_t kHeaderSize = 11;
// A round trip may take at most this many times the plain one: through
// TCP, where a command and its answer go, and through UDP. The floor is the
// I/O layer's design, one I/O service run by four worker threads: a trip
// through our sockets wakes a thread about five times as often as the
// plain pair's (ten context switches a trip through TCP against the plain
// pair's two, the echo thread and the caller; eleven through UDP), and a
// wake-up costs about the same either way, so about five times the plain
// trip is what the design reaches. The aims leave a fifth above that for
// the framing, the queues and a busy machine.
constexpr double kTcpAimRatio = 6.0;
constexpr double kUdpAimRatio = 7.0;
// The design's wake-ups of one trip, for the line that names the floor.
constexpr double kDesignWakeUps = 4.7;
// Round trips of one kind timed in a row.
constexpr int kBlockTrips = 1000;

std::vector<std::uint8_t> FramedMessage() {
    std::vector<std::uint8_t> bytes(kMessageSize, 0x5A);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(kMessageSize >> (8 * i));
    }
    return bytes;
}

std::shared_ptr<COrluneMemStorage> StorageOf(const std::vector<std::uint8_t>& bytes) {
    auto storage = std::make_shared<COrluneMemStorage>();
    storage->WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return storage;
}

// Where a sink notes the moment a message reached it, for the split of a
// round trip into its legs.
class CStamp {
public:
    void Note() { m_nTicks.store(Clock::now().time_since_epoch().count(), std::memory_order_release); }
    Clock::time_point Get() const {
        return Clock::time_point(Clock::duration(m_nTicks.load(std::memory_order_acquire)));
    }

private:
    std::atomic<Clock::rep> m_nTicks{0};
};

// The time of each round trip of one kind, for its median and tail.
class CRoundTrips {
public:
    void Add(Clock::duration elapsed) {
        m_vecMicroseconds.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    }

    // The value below which the share q of the round trips lie.
    double Quantile(double q) {
        if (m_vecMicroseconds.empty()) {
            return 0;
        }
        const auto rank = static_cast<std::size_t>(q * static_cast<double>(m_vecMicroseconds.size() - 1));
        std::nth_element(m_vecMicroseconds.begin(), m_vecMicroseconds.begin() + static_cast<std::ptrdiff_t>(rank),
                         m_vecMicroseconds.end());
        return m_vecMicroseconds[rank];
    }

private:
    std::vector<double> m_vecMicroseconds;
};

// Counts messages and lets one other thread wait for a count.
class CArrivals {
public:
    // The waiter is woken after the unlock: woken under the lock, it would
    // sleep on the mutex again at once, a hand-off that is this sink's and
    // not the sockets'.
    void Arrived() {
        m_stamp.Note();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nArrived;
        }
        m_changed.notify_one();
    }

    // False when the count was not reached within the watchdog's time.
    bool WaitFor(std::uint64_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nArrived >= count; });
    }

    // When the last message arrived.
    CStamp m_stamp;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nArrived = 0;
};

// A sink that frames messages by their header and hands each whole one on.
class CMessageSink : public IOrluneSocketEvents {
public:
    using Handler = std::function<void(const std::shared_ptr<COrluneBaseSocket>&)>;
    explicit CMessageSink(Handler handler) : m_handler(std::move(handler)) {}

    void OnConnect(bool&) override {}
    std::uint32_t OnReceiveCompletion(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer) override {
        if (bytes < kHeaderSize) {
            return kHeaderSize - bytes;
        }
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i) {
            size |= static_cast<std::uint32_t>(buffer[4 + i]) << (8 * i);
        }
        return size > bytes ? size - bytes : 0;
    }
    bool OnDataReceived(std::uint32_t, const std::vector<std::uint8_t>&,
                        const std::shared_ptr<COrluneBaseSocket>& socket) override {
        m_handler(socket);
        return true;
    }
    bool OnDataSent(std::uint32_t, const std::shared_ptr<COrluneBaseStorage>&) override { return true; }
    void OnTimer() override {}
    bool OnNetworkError(orlune::NetworkErrorCategory, orlune::ErrorCode, const std::string&) override { return true; }

private:
    Handler m_handler;
};

// Accepts one connection and gives it the echoing sink.
class CEchoServer : public COrluneBaseListenerEngine,
                    public IOrluneAcceptorEvents,
                    public std::enable_shared_from_this<CEchoServer> {
public:
    CEchoServer(std::shared_ptr<COrluneBaseStorage> spAnswer, std::shared_ptr<CStamp> spStamp)
        : m_spSink(std::make_shared<CMessageSink>([spAnswer = std::move(spAnswer), spStamp = std::move(spStamp)](
                                                      const std::shared_ptr<COrluneBaseSocket>& socket) {
              spStamp->Note();
              socket->Send(spAnswer);
          })) {}

    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override {
        socket->AdviseListener(m_spSink);
        std::lock_guard<std::mutex> lock(m_lock);
        m_spSocket = socket;
        m_changed.notify_one();
    }

    bool WaitAccepted() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_spSocket != nullptr; });
    }

private:
    std::shared_ptr<CMessageSink> m_spSink;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};

// The context switches of the whole process (each thread that sleeps and
// is woken counts one) per round trip, over count round trips.
double SwitchesPer(const std::function<bool()>& roundTrip, int count) {
    const auto switches = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
    };
    const double before = switches();
    for (int i = 0; i < count; ++i) {
        if (!roundTrip()) {
            return 0;
        }
    }
    return (switches() - before) / count;
}

// A round trip through our sockets in its three legs: from the caller's
// send to the echoing sink, from there to the caller's sink, and from there
// to the waiting caller.
struct CLegs {
    CRoundTrips m_there;
    CRoundTrips m_back;
    CRoundTrips m_wake;

    void Add(Clock::time_point start, const CStamp& echoed, const CStamp& answered, Clock::time_point woken) {
        m_there.Add(echoed.Get() - start);
        m_back.Add(answered.Get() - echoed.Get());
        m_wake.Add(woken - answered.Get());
    }
};

// The time per round trip of each block of one kind, for their median.
class CBlocks {
public:
    void Add(Clock::duration elapsed, int trips) {
        m_vecMicroseconds.push_back(std::chrono::duration<double, std::micro>(elapsed).count() / trips);
    }
    double Median() const {
        if (m_vecMicroseconds.empty()) {
            return 0;
        }
        std::vector<double> sorted = m_vecMicroseconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    std::size_t Count() const { return m_vecMicroseconds.size(); }

private:
    std::vector<double> m_vecMicroseconds;
};

struct CTimings {
    CBlocks m_ourBlocks;
    CBlocks m_plainBlocks;
    CRoundTrips m_ours;
    CRoundTrips m_plain;
    CLegs m_legs;
};

void ReportRoundTrips(benchmark::State& state, double aim, const std::string& strKey, const std::string& strWhat,
                      const std::string& strPlain, CTimings& timings, const std::function<bool()>& ourTrip,
                      const std::function<bool()>& plainTrip) {
    constexpr int kCounted = 2000;
    const double switches = SwitchesPer(ourTrip, kCounted);
    const double plainSwitches = SwitchesPer(plainTrip, kCounted);
    state.counters["switches"] = switches;
    state.counters["plain_switches"] = plainSwitches;
    state.counters["to_echo_us"] = timings.m_legs.m_there.Quantile(0.5);
    state.counters["back_us"] = timings.m_legs.m_back.Quantile(0.5);
    state.counters["wake_us"] = timings.m_legs.m_wake.Quantile(0.5);
    const double ourMedian = timings.m_ourBlocks.Median();
    const double plainMedian = timings.m_plainBlocks.Median();
    const double ourTail = timings.m_ours.Quantile(0.99);
    const double plainTail = timings.m_plain.Quantile(0.99);
    const double ratio = plainMedian > 0 ? ourMedian / plainMedian : 0;
    state.counters["blocks"] = static_cast<double>(timings.m_ourBlocks.Count());
    state.counters["median_us"] = ourMedian;
    state.counters["p99_us"] = ourTail;
    state.counters["plain_median_us"] = plainMedian;
    state.counters["plain_p99_us"] = plainTail;
    state.counters["ratio"] = ratio;
    const std::string blocks =
        std::to_string(timings.m_ourBlocks.Count()) + " blocks of " + std::to_string(kBlockTrips) + " trips each";
    CBenchSummary::Get().RecordRatio(
        strKey,
        strWhat + ": " + CBenchSummary::Value(ourMedian, "us") + " a trip (median of " + blocks + "), p99 " +
            CBenchSummary::Value(ourTail, "us"),
        strPlain + ", timed in blocks of its own alternated with ours: " + CBenchSummary::Value(plainMedian, "us") +
            " a trip against our " + CBenchSummary::Value(ourMedian, "us") + ", p99 " +
            CBenchSummary::Value(plainTail, "us") +
            "; ratio of the blocks' medians, its aim the floor of the I/O layer's design (one I/O service, four "
            "worker threads)",
        ratio, CBenchSummary::Aim::eAtMost, aim);
    CBenchSummary::Get().RecordRatio(
        strKey + "_floor",
        "the floor of that trip is the I/O layer's design, one I/O service run by four worker threads: about " +
            CBenchSummary::Decimal(kDesignWakeUps) + " wake-ups a trip between its threads; measured " +
            CBenchSummary::Decimal(switches) + " context switches a trip",
        "the plain pair's: " + CBenchSummary::Decimal(plainSwitches) + "; ratio of the switches",
        plainSwitches > 0 ? switches / plainSwitches : 0, CBenchSummary::Aim::eNone, 0);
}

// Each iteration: a block of round trips through our sockets and a block
// through the plain pair, the order swapped every iteration; then the
// report. Each trip of ours is also timed alone, for the tail and the legs:
// echoed and answered are stamped by the echoing sink and the caller's sink.
void MeasureRoundTrips(benchmark::State& state, double aim, const std::string& strKey, const std::string& strWhat,
                       const std::string& strPlain, const std::function<bool()>& ourTrip,
                       const std::function<bool()>& plainTrip, const CStamp& echoed, const CStamp& answered) {
    CTimings timings;
    bool oursFirst = true;
    const auto plainBlock = [&] {
        const auto blockStart = Clock::now();
        auto start = blockStart;
        for (int i = 0; i < kBlockTrips; ++i) {
            if (!plainTrip()) {
                state.SkipWithError("no answer through the plain sockets");
                return false;
            }
            const auto end = Clock::now();
            timings.m_plain.Add(end - start);
            start = end;
        }
        timings.m_plainBlocks.Add(start - blockStart, kBlockTrips);
        return true;
    };
    const auto ourBlock = [&] {
        const auto blockStart = Clock::now();
        auto start = blockStart;
        for (int i = 0; i < kBlockTrips; ++i) {
            if (!ourTrip()) {
                state.SkipWithError("no answer through our sockets");
                return false;
            }
            const auto end = Clock::now();
            timings.m_ours.Add(end - start);
            timings.m_legs.Add(start, echoed, answered, end);
            start = end;
        }
        timings.m_ourBlocks.Add(start - blockStart, kBlockTrips);
        return true;
    };
    for (auto _ : state) {
        if (oursFirst ? !(ourBlock() && plainBlock()) : !(plainBlock() && ourBlock())) {
            break;
        }
        oursFirst = !oursFirst;
    }
    ReportRoundTrips(state, aim, strKey, strWhat, strPlain, timings, ourTrip, plainTrip);
}

void BM_TcpRoundTrip(benchmark::State& state) {
    const auto message = FramedMessage();
    auto arrivals = std::make_shared<CArrivals>();
    auto echoed = std::make_shared<CStamp>();
    auto server = std::make_shared<CEchoServer>(StorageOf(message), echoed);
    const std::uint16_t port = FreePort();
    if (!server->StartListening(server, port, 0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    auto clientSink = std::make_shared<CMessageSink>([arrivals](const auto&) { arrivals->Arrived(); });
    auto client = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    client->AdviseListener(clientSink);
    if (!client->Connect(htonl(INADDR_LOOPBACK), port) || !server->WaitAccepted() ||
        !WaitUntil([&] { return client->IsOpen(); })) {
        state.SkipWithError("cannot connect");
        return;
    }
    const auto storage = StorageOf(message);
    orlune::bench::CPlainTcpEcho plainPair(kMessageSize);
    std::vector<std::uint8_t> answer(kMessageSize);
    std::uint64_t answered = 0;
    const auto ourTrip = [&] { return client->Send(storage) && arrivals->WaitFor(++answered); };
    const auto plainTrip = [&] { return plainPair.RoundTrip(message, answer); };
    MeasureRoundTrips(state, kTcpAimRatio, "tcp_round_trip",
                      "100 B message and answer through two TCP sockets of ours and their I/O threads",
                      "plain blocking write and read, echo thread", ourTrip, plainTrip, *echoed, arrivals->m_stamp);
    client->Close();
    server->StopListening();
}
BENCHMARK(BM_TcpRoundTrip)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

std::uint16_t FreeUdpPort() {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket probe(io, {boost::asio::ip::address_v4::any(), 0});
    return probe.local_endpoint().port();
}

// Our UDP sockets send to the port they were opened on, so each side has a
// socket to receive on its own port and one to send to the other's.
struct CUdpSide {
    std::shared_ptr<COrluneBaseSocket> m_spReceiver =
        COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
    std::shared_ptr<COrluneBaseSocket> m_spSender =
        COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);

    bool Open(std::uint16_t own, std::uint16_t other, const std::shared_ptr<IOrluneSocketEvents>& sink) {
        m_spReceiver->AdviseListener(sink);
        return m_spReceiver->Listen(own) && m_spSender->Connect(0, other);
    }
    ~CUdpSide() {
        m_spReceiver->Close();
        m_spSender->Close();
    }
};

// Plain UDP: an echo thread answering each datagram to its sender.
class CPlainUdpPair {
public:
    CPlainUdpPair()
        : m_client(m_io, {boost::asio::ip::address_v4::loopback(), 0}),
          m_server(m_io, {boost::asio::ip::address_v4::loopback(), 0}) {
        m_echo = std::thread([this] {
            std::vector<std::uint8_t> buffer(1024);
            boost::asio::ip::udp::endpoint from;
            boost::system::error_code error;
            for (;;) {
                const std::size_t got = m_server.receive_from(boost::asio::buffer(buffer), from, 0, error);
                if (error || got == 0) {
                    return;
                }
                m_server.send_to(boost::asio::buffer(buffer.data(), got), from, 0, error);
            }
        });
    }
    ~CPlainUdpPair() {
        // An empty datagram ends the echo thread.
        boost::system::error_code ignored;
        m_client.send_to(boost::asio::buffer(m_client.local_endpoint().data(), 0), m_server.local_endpoint(), 0,
                         ignored);
        m_echo.join();
    }

    bool RoundTrip(const std::vector<std::uint8_t>& message, std::vector<std::uint8_t>& answer) {
        boost::system::error_code error;
        m_client.send_to(boost::asio::buffer(message), m_server.local_endpoint(), 0, error);
        if (!error) {
            boost::asio::ip::udp::endpoint from;
            m_client.receive_from(boost::asio::buffer(answer), from, 0, error);
        }
        return !error;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_client;
    boost::asio::ip::udp::socket m_server;
    std::thread m_echo;
};

void BM_UdpRoundTrip(benchmark::State& state) {
    const auto message = FramedMessage();
    const auto storage = StorageOf(message);
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    const std::uint16_t clientPort = FreeUdpPort();
    std::uint16_t serverPort = FreeUdpPort();
    while (serverPort == clientPort) {
        serverPort = FreeUdpPort();
    }
    auto arrivals = std::make_shared<CArrivals>();
    auto echoed = std::make_shared<CStamp>();
    CUdpSide client;
    CUdpSide server;
    auto clientSink = std::make_shared<CMessageSink>([arrivals](const auto&) { arrivals->Arrived(); });
    auto serverSink = std::make_shared<CMessageSink>([&server, storage, loopback, echoed](const auto&) {
        echoed->Note();
        server.m_spSender->SendTo(storage, loopback);
    });
    if (!client.Open(clientPort, serverPort, clientSink) || !server.Open(serverPort, clientPort, serverSink)) {
        state.SkipWithError("cannot open the UDP sockets");
        return;
    }
    CPlainUdpPair plainPair;
    std::vector<std::uint8_t> answer(1024);
    std::uint64_t answered = 0;
    const auto ourTrip = [&] { return client.m_spSender->SendTo(storage, loopback) && arrivals->WaitFor(++answered); };
    const auto plainTrip = [&] { return plainPair.RoundTrip(message, answer); };
    MeasureRoundTrips(state, kUdpAimRatio, "udp_round_trip",
                      "100 B datagram and answer through four UDP sockets of ours and their I/O threads",
                      "plain blocking send and receive, echo thread", ourTrip, plainTrip, *echoed, arrivals->m_stamp);
}
BENCHMARK(BM_UdpRoundTrip)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return CBenchSummary::RunAndPrint(argc, argv, "bench_netcore", "round trips on loopback");
}
