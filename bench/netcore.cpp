// Datagram round trips on loopback through the UDP socket and its I/O layer,
// next to the same round trips with plain blocking sockets on one thread:
// the ratio is what the asynchronous path (a hop to a worker thread and back
// per datagram) costs on top of the kernel's own work.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "BenchSummary.h"
#include "OrluneBaseSocket.h"
#include "OrluneMemStorage.h"
#include "OrluneSocketEvents.h"
#include "OrluneSocketFactory.h"

namespace {

constexpr std::size_t kDatagramSize = 512;

// Counts received datagrams and lets the sending thread wait for the next.
class CCountingSink : public IOrluneSocketEvents {
public:
    void OnConnect(bool&) override {}
    std::uint32_t OnReceiveCompletion(std::uint32_t, const std::vector<std::uint8_t>&) override { return 0; }
    bool OnDataReceived(std::uint32_t, const std::vector<std::uint8_t>&,
                        const std::shared_ptr<COrluneBaseSocket>&) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nReceived;
        m_changed.notify_one();
        return true;
    }
    bool OnDataSent(std::uint32_t, const std::shared_ptr<COrluneBaseStorage>&) override { return true; }
    void OnTimer() override {}
    bool OnNetworkError(orlune::NetworkErrorCategory, orlune::ErrorCode, const std::string&) override { return true; }

    void WaitFor(std::uint64_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_nReceived >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nReceived = 0;
};

std::uint16_t FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket probe(io, {boost::asio::ip::address_v4::any(), 0});
    return probe.local_endpoint().port();
}

void BM_OrluneUdpRoundTrip(benchmark::State& state) {
    const std::uint16_t port = FreePort();
    auto sink = std::make_shared<CCountingSink>();
    auto receiver = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
    auto sender = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
    receiver->AdviseListener(sink);
    if (!receiver->Listen(port) || !sender->Connect(0, port)) {
        state.SkipWithError("cannot open the UDP sockets");
        return;
    }
    auto storage = std::make_shared<COrluneMemStorage>();
    const std::vector<std::uint8_t> payload(kDatagramSize, 0x5A);
    storage->WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);

    std::uint64_t sent = 0;
    for (auto _ : state) {
        sender->SendTo(storage, loopback);
        sink->WaitFor(++sent);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * kDatagramSize));
    receiver->Close();
    sender->Close();
}
BENCHMARK(BM_OrluneUdpRoundTrip)->UseRealTime();

// The same datagrams with blocking sockets and no thread hop.
void BM_PlainUdpRoundTrip(benchmark::State& state) {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket receiver(io, {boost::asio::ip::address_v4::loopback(), 0});
    boost::asio::ip::udp::socket sender(io, {boost::asio::ip::address_v4::loopback(), 0});
    const auto target = receiver.local_endpoint();
    std::vector<std::uint8_t> payload(kDatagramSize, 0x5A);
    std::vector<std::uint8_t> buffer(1024);
    boost::asio::ip::udp::endpoint from;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        sender.send_to(boost::asio::buffer(payload), target);
        receiver.receive_from(boost::asio::buffer(buffer), from);
        ++sent;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * kDatagramSize));
}
BENCHMARK(BM_PlainUdpRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    CBenchSummary::Get().RecordTimes("udp_round_trip", "datagram round trip through the UDP socket",
                                     "BM_OrluneUdpRoundTrip/real_time", "plain blocking sockets on one thread",
                                     "BM_PlainUdpRoundTrip/real_time", CBenchSummary::Aim::eNone, 0);
    return CBenchSummary::RunAndPrint(argc, argv, "bench_netcore", "UDP round trips on loopback");
}
