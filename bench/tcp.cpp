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
    // consistent), and the wake-up cannot fall between its check and its
    // sleep.
    bool Count() {
        if (++m_nMessages == m_nAwaited) {
            std::lock_guard<std::mutex> lock(m_lock);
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
// loopback: a plain socket pair with a writer thread streaming 1 MiB writes
// without a pause and a reader taking up to 2 MiB a read. The stream runs in
// rounds before and after the framed messages, so both see the same
// machine; each round flows for a while before it is timed (a connection
// that was idle starts slowly), and the fastest round is the reference, so
// that no framed size can beat it. The counter framed_over_raw is the ratio
// of the two byte rates; raw_spread is the slowest round over the fastest.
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
                m_nReceived.fetch_add(got, std::memory_order_relaxed);
            }
        });
        m_writerThread = std::thread([this] {
            const std::vector<std::uint8_t> chunk(1024 * 1024, 0x5A);
            boost::system::error_code error;
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_changed.wait(lock, [&] { return m_bStreaming || m_bEnd; });
                    if (m_bEnd) {
                        return;
                    }
                }
                boost::asio::write(m_writer, boost::asio::buffer(chunk), error);
                if (error) {
                    return;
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

    // Streams for warmUp once the bytes flow, then for window; answers the
    // bytes per second the reader took in the window.
    double Stream(std::chrono::steady_clock::duration warmUp, std::chrono::steady_clock::duration window) {
        using Clock = std::chrono::steady_clock;
        const std::uint64_t before = m_nReceived.load(std::memory_order_relaxed);
        SetStreaming(true);
        // Timed once the stream is up to speed, so that waking the writer
        // and the connection's slow start do not count against it.
        while (m_nReceived.load(std::memory_order_relaxed) == before) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(warmUp);
        const std::uint64_t first = m_nReceived.load(std::memory_order_relaxed);
        const auto start = Clock::now();
        std::this_thread::sleep_until(start + window);
        const std::uint64_t last = m_nReceived.load(std::memory_order_relaxed);
        const auto end = Clock::now();
        SetStreaming(false);
        // What is still in flight drains before the framed round starts.
        std::uint64_t settled = m_nReceived.load(std::memory_order_relaxed);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::uint64_t now = m_nReceived.load(std::memory_order_relaxed);
            if (now == settled) {
                break;
            }
            settled = now;
        }
        return static_cast<double>(last - first) / std::chrono::duration<double>(end - start).count();
    }

private:
    void SetStreaming(bool streaming) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStreaming = streaming;
        }
        m_changed.notify_all();
    }

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::socket m_writer;
    boost::asio::ip::tcp::socket m_reader;
    std::thread m_readerThread;
    std::thread m_writerThread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bStreaming = false;
    bool m_bEnd = false;
    std::atomic<std::uint64_t> m_nReceived{0};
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
    constexpr int kRawRounds = 3;
    constexpr auto kRawWarmUp = std::chrono::milliseconds(50);
    constexpr auto kRawWindow = std::chrono::milliseconds(150);
    std::vector<double> rawRates;
    for (int i = 0; i < kRawRounds; ++i) {
        rawRates.push_back(raw.Stream(kRawWarmUp, kRawWindow));
    }

    auto storage = std::make_shared<COrluneMemStorage>();
    const auto message = FramedMessage(size);
    storage->WriteBytes(message.data(), size);

    Clock::duration framedTime{};
    std::uint64_t sent = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::uint64_t i = 0; i < perIteration; ++i) {
            sender->Send(storage);
        }
        sent += perIteration;
        receiver->m_spSink->WaitFor(sent);
        framedTime += Clock::now() - start;
    }
    for (int i = 0; i < kRawRounds; ++i) {
        rawRates.push_back(raw.Stream(kRawWarmUp, kRawWindow));
    }
    const double framedRate = static_cast<double>(sent * size) / std::chrono::duration<double>(framedTime).count();
    const double rawRate = *std::max_element(rawRates.begin(), rawRates.end());
    const double rawSlowest = *std::min_element(rawRates.begin(), rawRates.end());
    state.counters["framed_MBps"] = framedRate / 1e6;
    state.counters["raw_MBps"] = rawRate / 1e6;
    state.counters["raw_spread"] = rawRate > 0 ? rawSlowest / rawRate : 0;
    state.counters["framed_over_raw"] = framedRate / rawRate;
    // The aims are for small messages, where the per-message path is what
    // counts; large ones are reported beside them.
    const double aim = size == 100 ? 0.10 : size == 1024 ? 0.40 : 0;
    CBenchSummary::Get().RecordRatio(
        "framed_over_raw_" + std::to_string(size),
        "framed " + std::to_string(size) + " B messages: " + CBenchSummary::Value(framedRate / 1e6, "MB/s"),
        "a continuous plain stream on the same loopback, fastest of " + std::to_string(rawRates.size()) +
            " rounds: " + CBenchSummary::Value(rawRate / 1e6, "MB/s") + " (slowest " +
            CBenchSummary::Value(rawSlowest / 1e6, "MB/s") + ")",
        framedRate / rawRate, aim > 0 ? CBenchSummary::Aim::eAtLeast : CBenchSummary::Aim::eNone, aim);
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
