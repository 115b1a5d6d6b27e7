// Loopback throughput of framed messages through the TCP socket and the
// listener (queued sends on one side, sink-paced framing on the other),
// next to a plain pair of blocking asio sockets moving the same bytes, one
// write per message and reads as large as the kernel gives. The ratio of the
// two is what the framing and the thread hops cost.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "PairedRounds.h"
#include "OrluneAcceptorEvents.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneBaseSocket.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageFactory.h"
#include "OrluneSocketEvents.h"
#include "OrluneSocketFactory.h"

namespace {

// About this many bytes cross per iteration, whatever the message size.
constexpr std::size_t kBytesPerIteration = 8 * 1024 * 1024;

std::vector<std::uint8_t> FramedMessage(std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size, 0x5A);
    const std::uint32_t signature = COrluneMessageBase::GetSignature();
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(signature >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    bytes[8] = 34;
    bytes[9] = 0;
    bytes[10] = 1;
    return bytes;
}

// Frames as the layers above do, from views of the socket's read buffer as
// the multipoint link does, and counts whole messages.
class CCountingSink : public IOrluneSocketEvents {
public:
    void OnConnect(bool&) override {}
    std::uint32_t OnReceiveCompletion(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer) override {
        return Needed(bytes, buffer);
    }
    bool OnDataReceived(std::uint32_t, const std::vector<std::uint8_t>&,
                        const std::shared_ptr<COrluneBaseSocket>&) override {
        return Count();
    }
    bool TakesViews() const override { return true; }
    std::uint32_t OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) override {
        return Needed(static_cast<std::uint32_t>(bytesSoFar.size()), bytesSoFar);
    }
    bool OnDataReceivedView(std::span<const std::uint8_t>, const std::shared_ptr<COrluneBaseSocket>&) override {
        return Count();
    }
    bool OnDataSent(std::uint32_t, const std::shared_ptr<COrluneBaseStorage>&) override { return true; }
    void OnTimer() override {}
    bool OnNetworkError(orlune::NetworkErrorCategory, orlune::ErrorCode, const std::string&) override { return true; }

    void WaitFor(std::uint64_t messages) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_nAwaited = messages;
        m_changed.wait(lock, [&] { return m_nMessages >= messages; });
    }

private:
    static std::uint32_t Needed(std::uint32_t bytes, std::span<const std::uint8_t> buffer) {
        const std::uint32_t header = COrluneMessageBase::GetSize();
        return bytes < header ? header - bytes : COrluneMessageFactory::GetMessageSize(buffer, bytes) - bytes;
    }

    // Counts without a lock, so that the figure is the socket's and not
    // this sink's; the lock is taken only to wake the waiter once the
    // awaited count is reached. Either this sees the awaited count stored or
    // the waiter sees this count before it sleeps (both are sequentially
    // consistent); passing through the lock puts the wake-up after the
    // waiter's check and sleep, and waking it after the unlock spares it
    // sleeping on the mutex again at once.
    bool Count() {
        if (++m_nMessages == m_nAwaited) {
            { std::lock_guard<std::mutex> lock(m_lock); }
            m_changed.notify_one();
        }
        return true;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<std::uint64_t> m_nMessages{0};
    std::atomic<std::uint64_t> m_nAwaited{0};
};

// Listens and attaches the counting sink to the one connection it accepts.
class CReceiver : public COrluneBaseListenerEngine,
                  public IOrluneAcceptorEvents,
                  public std::enable_shared_from_this<CReceiver> {
public:
    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override {
        socket->AdviseListener(m_spSink);
        std::lock_guard<std::mutex> lock(m_lock);
        m_spSocket = socket;
        m_changed.notify_one();
    }

    void WaitAccepted() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_spSocket != nullptr; });
    }

    const std::shared_ptr<CCountingSink> m_spSink = std::make_shared<CCountingSink>();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};

void BM_OrluneTcpMessages(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const std::uint64_t perIteration = kBytesPerIteration / size;

    auto receiver = std::make_shared<CReceiver>();
    const std::uint16_t port = FreePort();
    if (!receiver->StartListening(receiver, port, 0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    auto senderSink = std::make_shared<CCountingSink>();
    auto sender = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    sender->AdviseListener(senderSink);
    sender->Connect(htonl(INADDR_LOOPBACK), port);
    receiver->WaitAccepted();
    while (!sender->IsOpen()) {
        std::this_thread::yield();
    }

    auto storage = std::make_shared<COrluneMemStorage>();
    const auto message = FramedMessage(size);
    storage->WriteBytes(message.data(), size);

    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < perIteration; ++i) {
            sender->Send(storage);
        }
        sent += perIteration;
        receiver->m_spSink->WaitFor(sent);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * size));
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    sender->Close();
    receiver->StopListening();
}
BENCHMARK(BM_OrluneTcpMessages)->Arg(100)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bytes through plain blocking sockets: one write per message, and
// a reader thread that takes whatever has arrived, up to 2 MiB at a time.
void BM_PlainTcpMessages(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::uint64_t perIteration = kBytesPerIteration / size;

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    boost::asio::ip::tcp::socket writer(io);
    writer.connect(acceptor.local_endpoint());
    boost::asio::ip::tcp::socket reader(io);
    acceptor.accept(reader);

    std::atomic<std::uint64_t> received{0};
    std::thread readerThread([&] {
        std::vector<std::uint8_t> buffer(2 * 1024 * 1024);
        boost::system::error_code error;
        for (;;) {
            const std::size_t got = reader.read_some(boost::asio::buffer(buffer), error);
            if (error) {
                return;
            }
            received.fetch_add(got, std::memory_order_release);
        }
    });

    const auto message = FramedMessage(static_cast<std::uint32_t>(size));
    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < perIteration; ++i) {
            boost::asio::write(writer, boost::asio::buffer(message));
        }
        sent += perIteration;
        while (received.load(std::memory_order_acquire) < sent * size) {
            std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * size));
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    writer.close();
    readerThread.join();
}
BENCHMARK(BM_PlainTcpMessages)->Arg(100)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// Framed messages through our sockets against the raw byte rate of the same
// loopback: a plain socket pair with a writer thread that moves the same
// bytes in writes of up to 1 MiB and a reader taking up to 2 MiB a read.
// Each round moves one iteration's bytes both ways in turn, the order
// swapped every round, so that both see the same machine; the counter
// framed_over_raw is the median of the rounds' ratios of the two byte rates,
// and raw_spread is the slowest plain round over the median one.
class CRawStream {
public:
    CRawStream() : m_acceptor(m_io, {boost::asio::ip::address_v4::loopback(), 0}), m_writer(m_io), m_reader(m_io) {
        m_writer.connect(m_acceptor.local_endpoint());
        m_acceptor.accept(m_reader);
        m_readerThread = std::thread([this] {
            std::vector<std::uint8_t> buffer(2 * 1024 * 1024);
            boost::system::error_code error;
            for (;;) {
                const std::size_t got = m_reader.read_some(boost::asio::buffer(buffer), error);
                if (error) {
                    return;
                }
                std::lock_guard<std::mutex> lock(m_lock);
                m_nReceived += got;
                if (m_nReceived >= m_nTarget) {
                    m_changed.notify_all();
                }
            }
        });
        m_writerThread = std::thread([this] {
            const std::vector<std::uint8_t> chunk(1024 * 1024, 0x5A);
            boost::system::error_code error;
            for (;;) {
                std::uint64_t bytes = 0;
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_changed.wait(lock, [&] { return m_nToWrite > 0 || m_bEnd; });
                    if (m_bEnd) {
                        return;
                    }
                    bytes = m_nToWrite;
                    m_nToWrite = 0;
                }
                while (bytes > 0) {
                    const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, chunk.size()));
                    boost::asio::write(m_writer, boost::asio::buffer(chunk.data(), now), error);
                    if (error) {
                        return;
                    }
                    bytes -= now;
                }
            }
        });
    }
    ~CRawStream() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bEnd = true;
        }
        m_changed.notify_all();
        m_writerThread.join();
        boost::system::error_code ignored;
        m_writer.shutdown(boost::asio::socket_base::shutdown_both, ignored);
        m_writer.close(ignored);
        m_readerThread.join();
    }

    // Moves bytes from the writer to the reader; answers how long it took,
    // from handing them to the writer until the reader has them all.
    std::chrono::steady_clock::duration Move(std::uint64_t bytes) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_lock);
        m_nTarget = m_nReceived + bytes;
        m_nToWrite = bytes;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_nReceived >= m_nTarget; });
        return std::chrono::steady_clock::now() - start;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::socket m_writer;
    boost::asio::ip::tcp::socket m_reader;
    std::thread m_readerThread;
    std::thread m_writerThread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nToWrite = 0;
    std::uint64_t m_nReceived = 0;
    std::uint64_t m_nTarget = 0;
    bool m_bEnd = false;
};

void BM_FramedOverRaw(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const std::uint64_t perIteration = kBytesPerIteration / size;

    auto receiver = std::make_shared<CReceiver>();
    const std::uint16_t port = FreePort();
    if (!receiver->StartListening(receiver, port, 0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    auto senderSink = std::make_shared<CCountingSink>();
    auto sender = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    sender->AdviseListener(senderSink);
    sender->Connect(htonl(INADDR_LOOPBACK), port);
    receiver->WaitAccepted();
    while (!sender->IsOpen()) {
        std::this_thread::yield();
    }
    CRawStream raw;
    // One untimed plain round: a connection that was idle starts slowly.
    raw.Move(perIteration * size);

    auto storage = std::make_shared<COrluneMemStorage>();
    const auto message = FramedMessage(size);
    storage->WriteBytes(message.data(), size);

    std::uint64_t sent = 0;
    const auto framedRound = [&] {
        const auto start = Clock::now();
        for (std::uint64_t i = 0; i < perIteration; ++i) {
            sender->Send(storage);
        }
        sent += perIteration;
        receiver->m_spSink->WaitFor(sent);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto rawRound = [&] { return std::chrono::duration<double>(raw.Move(perIteration * size)).count(); };
    const double bytes = static_cast<double>(perIteration * size);
    CPairedRounds rounds;
    for (auto _ : state) {
        rounds.Round(framedRound, rawRound);
    }
    // Byte rates: the median round's time is the median rate's.
    const double framedTime = CPairedRounds::Median(rounds.ProductTimes());
    const double rawTime = CPairedRounds::Median(rounds.BaselineTimes());
    const auto& rawTimes = rounds.BaselineTimes();
    const double rawLongest = rawTimes.empty() ? 0 : *std::max_element(rawTimes.begin(), rawTimes.end());
    const double framedRate = framedTime > 0 ? bytes / framedTime : 0;
    const double rawRate = rawTime > 0 ? bytes / rawTime : 0;
    const double rawSlowest = rawLongest > 0 ? bytes / rawLongest : 0;
    const double ratio = rounds.Ratio();
    state.counters["framed_MBps"] = framedRate / 1e6;
    state.counters["raw_MBps"] = rawRate / 1e6;
    state.counters["raw_spread"] = rawRate > 0 ? rawSlowest / rawRate : 0;
    state.counters["framed_over_raw"] = ratio;
    // The aims are for small messages, where the per-message path is what
    // counts; large ones are reported beside them.
    const double aim = size == 100 ? 0.15 : size == 1024 ? 0.40 : 0;
    CBenchSummary::Get().RecordRatio(
        "framed_over_raw_" + std::to_string(size),
        "framed " + std::to_string(size) + " B messages, median of " + std::to_string(rounds.Count()) +
            " rounds: " + CBenchSummary::Value(framedRate / 1e6, "MB/s"),
        "the same bytes streamed plainly on the same loopback in writes of up to 1 MiB, round for round, the "
        "order swapped each round, median of the rounds' ratios; median plain round: " +
            CBenchSummary::Value(rawRate / 1e6, "MB/s") + " (slowest " +
            CBenchSummary::Value(rawSlowest / 1e6, "MB/s") + ")",
        ratio, aim > 0 ? CBenchSummary::Aim::eAtLeast : CBenchSummary::Aim::eNone, aim);
    sender->Close();
    receiver->StopListening();
}
BENCHMARK(BM_FramedOverRaw)
    ->Arg(100)
    ->Arg(1024)
    ->Arg(65536)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return CBenchSummary::RunAndPrint(argc, argv, "bench_tcp", "framed messages over loopback");
}
