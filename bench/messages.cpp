// Save and load throughput of representative messages, next to memcpy of the
// same bytes. A save measures the message in the byte counter first and then
// writes it; SaveTwiceOverOnce reports what that costs against a save that
// skips the measuring pass. That ratio sets the product's code against
// itself, so it is reported without an aim.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSummary.h"
#include "OrluneMemStorage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneTile.h"

namespace {

using MessagePtr = std::shared_ptr<COrluneMessageBase>;

// A memory storage that reports no bytes kept, so that a message writes its
// header without measuring itself first: one pass only.
class CSinglePassStorage : public COrluneMemStorage {
public:
    bool IsSerializable() override { return false; }
};

MessagePtr ChannelSend64K() {
    auto message = std::make_shared<COrluneMessageChannelSend>();
    message->m_nSendingNode = 7;
    message->m_nDomain = 0x5250454D;
    message->m_nSenderId = 1001;
    message->m_nChannelId = 1002;
    message->m_nSegmentation = 0xC0;
    std::vector<std::uint8_t> payload(64 * 1024);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(i * 31);
    }
    message->m_Data.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
    return message;
}

MessagePtr Tile() {
    auto message = std::make_shared<COrluneMessageDemoTile>();
    auto tile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    tile->SetGridRow(4);
    tile->SetGridCol(9);
    tile->SetWidth(64);
    tile->SetHeight(64);
    tile->SetPixelDepth(32);
    // About the size of one encoded 64 x 64 tile.
    std::vector<std::uint8_t> jpeg(1100, 0x5A);
    tile->SetPixelData(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()));
    message->SetTile(tile);
    return message;
}

MessagePtr TeacherAnnounce() {
    auto message = std::make_shared<COrluneMessageTeacherAnnounce>();
    message->SetOpenEnrollment(true);
    message->m_strMachineId = "6F1C2B7A-9D34-4E21-A0B8-3C55D9E01F42";
    message->m_strMachineName = u"Physics Lab Teacher";
    message->m_strClassroomId = "0D8E4F21-7B6A-4C39-9E05-A1B2C3D4E5F6";
    message->m_strClassroomName = u"Year 10 Physics";
    message->m_strAppVersion = "1.0.0";
    message->m_nAppBuild = 100;
    message->m_eAppType = orlune::eApplicationOrlune;
    return message;
}

std::vector<std::uint8_t> Encode(const COrluneMessageBase& message) {
    COrluneMemStorage storage;
    message.Save(storage);
    std::uint32_t written = 0;
    storage.GetWrittenBytesCount(written);
    return std::vector<std::uint8_t>(storage.GetAsMemoryBuffer(), storage.GetAsMemoryBuffer() + written);
}

void Save(benchmark::State& state, const std::function<MessagePtr()>& make) {
    const MessagePtr message = make();
    const std::size_t size = Encode(*message).size();
    for (auto _ : state) {
        COrluneMemStorage storage;
        benchmark::DoNotOptimize(message->Save(storage));
        benchmark::DoNotOptimize(storage.GetAsMemoryBuffer());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void SaveSinglePass(benchmark::State& state, const std::function<MessagePtr()>& make) {
    const MessagePtr message = make();
    const std::size_t size = Encode(*message).size();
    for (auto _ : state) {
        CSinglePassStorage storage;
        benchmark::DoNotOptimize(message->Save(storage));
        benchmark::DoNotOptimize(storage.GetAsMemoryBuffer());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Load(benchmark::State& state, const std::function<MessagePtr()>& make) {
    const std::vector<std::uint8_t> bytes = Encode(*make());
    for (auto _ : state) {
        auto message = COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(message.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Memcpy(benchmark::State& state, const std::function<MessagePtr()>& make) {
    const std::vector<std::uint8_t> bytes = Encode(*make());
    std::vector<std::uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Times the real save and the single-pass save alternately and reports their
// ratio, so that both see the same caches and clock.
void SaveTwiceOverOnce(benchmark::State& state, const std::function<MessagePtr()>& make, const std::string& name) {
    using Clock = std::chrono::steady_clock;
    const MessagePtr message = make();
    Clock::duration twoPass{};
    Clock::duration onePass{};
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            COrluneMemStorage storage;
            benchmark::DoNotOptimize(message->Save(storage));
        }
        const auto middle = Clock::now();
        {
            CSinglePassStorage storage;
            benchmark::DoNotOptimize(message->Save(storage));
        }
        const auto end = Clock::now();
        twoPass += middle - start;
        onePass += end - middle;
    }
    const double twoPassSeconds = std::chrono::duration<double>(twoPass).count();
    const double onePassSeconds = std::chrono::duration<double>(onePass).count();
    state.counters["two_pass_over_one"] = twoPassSeconds / onePassSeconds;
    const double iterations = static_cast<double>(state.iterations());
    CBenchSummary::Get().RecordRatio(
        "two_pass_" + name,
        name + " saved with its measuring pass: " + CBenchSummary::Value(twoPassSeconds / iterations * 1e6, "us"),
        "saved in one pass: " + CBenchSummary::Value(onePassSeconds / iterations * 1e6, "us"),
        twoPassSeconds / onePassSeconds, CBenchSummary::Aim::eNone, 0);
}

}  // namespace

BENCHMARK_CAPTURE(Save, ChannelSend64K, ChannelSend64K);
BENCHMARK_CAPTURE(SaveSinglePass, ChannelSend64K, ChannelSend64K);
BENCHMARK_CAPTURE(Load, ChannelSend64K, ChannelSend64K);
BENCHMARK_CAPTURE(Memcpy, ChannelSend64K, ChannelSend64K);
BENCHMARK_CAPTURE(SaveTwiceOverOnce, ChannelSend64K, ChannelSend64K, "ChannelSend64K");

BENCHMARK_CAPTURE(Save, Tile, Tile);
BENCHMARK_CAPTURE(SaveSinglePass, Tile, Tile);
BENCHMARK_CAPTURE(Load, Tile, Tile);
BENCHMARK_CAPTURE(Memcpy, Tile, Tile);
BENCHMARK_CAPTURE(SaveTwiceOverOnce, Tile, Tile, "Tile");

BENCHMARK_CAPTURE(Save, TeacherAnnounce, TeacherAnnounce);
BENCHMARK_CAPTURE(SaveSinglePass, TeacherAnnounce, TeacherAnnounce);
BENCHMARK_CAPTURE(Load, TeacherAnnounce, TeacherAnnounce);
BENCHMARK_CAPTURE(Memcpy, TeacherAnnounce, TeacherAnnounce);
BENCHMARK_CAPTURE(SaveTwiceOverOnce, TeacherAnnounce, TeacherAnnounce, "TeacherAnnounce");

int main(int argc, char** argv) {
    using Aim = CBenchSummary::Aim;
    for (const char* name : {"ChannelSend64K", "Tile", "TeacherAnnounce"}) {
        const std::string message(name);
        CBenchSummary::Get().RecordTimes("save_" + message, "saving " + message, "Save/" + message,
                                         "memcpy of the same bytes", "Memcpy/" + message, Aim::eNone, 0);
        CBenchSummary::Get().RecordTimes("load_" + message, "loading " + message, "Load/" + message,
                                         "memcpy of the same bytes", "Memcpy/" + message, Aim::eNone, 0);
    }
    return CBenchSummary::RunAndPrint(argc, argv, "bench_messages", "saving and loading messages");
}
