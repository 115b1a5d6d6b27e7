// The teacher's resident memory after an attack: 64 links from each of
// eight addresses join the classroom's domain and then stop reading, while
// the teacher's side sends each of them blocks of 12 to 200 KiB until their
// queues reach the budget for all links together and fail; then every
// attacking link closes. The memory is read before the attack (the
// baseline), at its height, and after a settle of ten seconds (the memory
// goes back a few seconds after the closes, or not at all: a longer wait
// shows nothing more). The figure is what is still held above the baseline
// after the settle; the aim is below the 9 MB that the teacher held at the
// least a minute after such an attack before its memory was given back. The
// process starts as the teacher's program does
// (COrluneHeapTrim::SetUpAllocator) and runs the teacher's side of the
// multipoint layer on loopback.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "OrluneFileLimit.h"
#include "OrluneHeapTrim.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDomainConnectRequest.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneTestFrames.h"

namespace {

using orlune::test::FrameOf;
using MessagePtr = std::shared_ptr<COrluneMessageBase>;

constexpr std::uint32_t kDomainId = 0x5250454D;
constexpr std::uint32_t kTimeout = 10;
constexpr int kAddresses = 8;
constexpr int kLinksPerAddress = 64;
// Blocks of a demo frame's sizes, taken in turn.
constexpr std::uint32_t kBlockBytes[] = {12 * 1024, 40 * 1024, 96 * 1024, 200 * 1024};
// Blocks sent to each attacking link: far more than the budget holds.
constexpr int kBlocksPerLink = 24;
constexpr std::chrono::seconds kSettle{10};
// At most this much above the memory before the attack may still be held after the settle.
constexpr double kAimHeldMiB = 6.0;

class CSink : public IOrluneMCSIndicationEvents {
public:
    bool OnIndicationEvent(const MessagePtr&) override { return true; }
};

// An attacking link written by hand: it joins the domain with its user and
// that user's channel, as a student does, and then reads nothing more.
class CStalledMember {
public:
    explicit CStalledMember(boost::asio::io_context& io) : m_socket(io) {}

    bool Join(std::uint16_t port, const std::string& from, std::int64_t node) {
        boost::system::error_code error;
        m_socket.open(boost::asio::ip::tcp::v4(), error);
        // A small window: the kernel holds little, the top's queue the rest.
        m_socket.set_option(boost::asio::socket_base::receive_buffer_size(4096), error);
        m_socket.bind({boost::asio::ip::make_address_v4(from), 0}, error);
        m_socket.connect({boost::asio::ip::address_v4::loopback(), port}, error);
        if (error) {
            return false;
        }
        COrluneMessageDomainConnectRequest connect;
        connect.m_calling_node = node;
        connect.m_calling_domain = kDomainId;
        connect.m_called_domain = kDomainId;
        connect.m_up_connection = 1;
        connect.m_segmentation = 0xC0;
        if (!Write(FrameOf(connect)) || !std::dynamic_pointer_cast<COrluneMessageDomainConnectResponse>(Next())) {
            return false;
        }
        COrluneMessageUserIdRequest request;
        request.m_domain = kDomainId;
        request.m_requestingNode = node;
        const auto user =
            Write(FrameOf(request)) ? std::dynamic_pointer_cast<COrluneMessageUserIdResponse>(Next()) : nullptr;
        if (!user || user->m_userId == 0) {
            return false;
        }
        m_nUser = user->m_userId;
        COrluneMessageChannelJoinRequest join;
        join.m_nDomain = kDomainId;
        join.m_nNodeId = node;
        join.m_nUserId = m_nUser;
        join.m_nChannelId = m_nUser;
        return Write(FrameOf(join)) && std::dynamic_pointer_cast<COrluneMessageChannelJoinResponse>(Next());
    }

    std::uint16_t User() const { return m_nUser; }
    void Close() {
        boost::system::error_code ignored;
        m_socket.close(ignored);
    }

private:
    bool Write(const std::vector<std::uint8_t>& bytes) {
        boost::system::error_code error;
        boost::asio::write(m_socket, boost::asio::buffer(bytes), error);
        return !error && !bytes.empty();
    }
    MessagePtr Next() {
        std::vector<std::uint8_t> frame(11);
        boost::system::error_code error;
        boost::asio::read(m_socket, boost::asio::buffer(frame), error);
        if (error) {
            return nullptr;
        }
        const std::uint32_t size =
            frame[4] | (frame[5] << 8) | (frame[6] << 16) | (static_cast<std::uint32_t>(frame[7]) << 24);
        if (size < 11 || size > 65536) {
            return nullptr;
        }
        frame.resize(size);
        boost::asio::read(m_socket, boost::asio::buffer(frame.data() + 11, size - 11), error);
        return error ? nullptr : COrluneMessageFactory::CreateMessage(frame, size);
    }

    boost::asio::ip::tcp::socket m_socket;
    std::uint16_t m_nUser = 0;
};

void BM_MemoryAfterAnAttack(benchmark::State& state) {
    for (auto _ : state) {
        auto sink = std::make_shared<CSink>();
        auto top = std::make_shared<COrluneMCSNodeController>(sink, true);
        const std::uint16_t port = FreePort();
        std::uint16_t topUser = 0;
        if (!top->Initialize(port, kTimeout) || !top->CreateDomain(kDomainId) || !top->AttachUser(kDomainId, topUser)) {
            state.SkipWithError("the top does not start");
            return;
        }
        const double start = ResidentMiB();
        boost::asio::io_context io;
        std::vector<std::unique_ptr<CStalledMember>> members;
        std::int64_t node = 0x0000004400000001LL;
        for (int address = 0; address < kAddresses; ++address) {
            const std::string from = "127.0.9." + std::to_string(address + 1);
            for (int link = 0; link < kLinksPerAddress; ++link) {
                members.push_back(std::make_unique<CStalledMember>(io));
                if (!members.back()->Join(port, from, node++)) {
                    state.SkipWithError(("link " + std::to_string(members.size()) + " does not join").c_str());
                    return;
                }
            }
        }
        std::vector<std::shared_ptr<COrluneMessageDataContainer>> blocks;
        for (const std::uint32_t bytes : kBlockBytes) {
            std::vector<std::uint8_t> payload(bytes, 0x5A);
            blocks.push_back(std::make_shared<COrluneMessageDataContainer>());
            blocks.back()->SetData(bytes, payload.data());
        }
        const std::int64_t topNode = top->m_nNodeId;
        double peak = ResidentMiB();
        for (int round = 0; round < kBlocksPerLink; ++round) {
            for (std::size_t m = 0; m < members.size(); ++m) {
                const auto& block = blocks[(m + static_cast<std::size_t>(round)) % blocks.size()];
                top->SendDataRequest(kDomainId, {0, members[m]->User()}, topNode, topUser, members[m]->User(), block);
            }
            peak = std::max(peak, ResidentMiB());
        }
        // What the I/O threads still write out.
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            peak = std::max(peak, ResidentMiB());
        }
        for (auto& member : members) {
            member->Close();
        }
        members.clear();
        std::this_thread::sleep_for(kSettle);
        const double after = ResidentMiB();
        top->DetachUser(kDomainId, topUser);
        top->DeleteDomain(kDomainId);
        top->Uninitialize();

        const double held = after - start;
        state.counters["rss_start_MiB"] = start;
        state.counters["rss_peak_MiB"] = peak;
        state.counters["rss_after_MiB"] = after;
        state.counters["held_MiB"] = held;
        CBenchSummary::Get().RecordValue(
            "memory_after_attack",
            "teacher's resident memory " + std::to_string(kSettle.count()) + " s after " +
                std::to_string(kAddresses * kLinksPerAddress) + " attacking links from " + std::to_string(kAddresses) +
                " addresses that stopped reading closed: " + CBenchSummary::Value(after, "MiB") + ", " +
                CBenchSummary::Value(held, "MiB") + " above the memory before the attack",
            "before the attack: " + CBenchSummary::Value(start, "MiB") + ", at its height " +
                CBenchSummary::Value(peak, "MiB"),
            start > 0 ? after / start : 0, held, "MiB", CBenchSummary::Aim::eAtMost, kAimHeldMiB);
    }
}
BENCHMARK(BM_MemoryAfterAnAttack)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // As the teacher's program starts.
    COrluneHeapTrim::SetUpAllocator();
    orlune::RaiseFileLimit();
    return CBenchSummary::RunAndPrint(argc, argv, "bench_teacher_memory", "the teacher's memory after an attack");
}
