// Throughput of the wire encoding for a typical message body (a few
// integers, an identifier, a user-visible name and a 4 KiB block), next to a
// plain memcpy of the same number of bytes: the physical limit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSummary.h"
#include "OrluneMemStorage.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

struct SBody {
    std::uint32_t id = 0x30201;
    std::uint16_t kind = 7;
    std::uint8_t flags = 3;
    std::uint64_t stamp = 0x0102030405060708;
    std::string guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    orlune::q_string name = u"Classroom 12 - Physics";
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(4096, 0x5A);
};

bool Save(const SBody& body, IOrluneStorage& storage) {
    bool ok = storage.WriteDWORD(body.id);
    ok &= storage.WriteWORD(body.kind);
    ok &= storage.WriteBYTE(body.flags);
    ok &= storage.WriteQWORD(body.stamp);
    ok &= storage.WriteString(body.guid);
    ok &= storage.WriteWstring(body.name);
    ok &= storage.WriteDWORD(static_cast<std::uint32_t>(body.block.size()));
    ok &= storage.WriteBytes(body.block.data(), static_cast<std::uint32_t>(body.block.size()));
    return ok;
}

bool Load(IOrluneStorage& storage, SBody& body, std::vector<std::uint8_t>& block) {
    std::uint32_t blockSize = 0;
    const std::uint8_t* blockData = nullptr;
    bool ok = storage.ReadDWORD(body.id);
    ok &= storage.ReadWORD(body.kind);
    ok &= storage.ReadBYTE(body.flags);
    ok &= storage.ReadQWORD(body.stamp);
    ok &= storage.ReadString(body.guid);
    ok &= storage.ReadWstring(body.name);
    ok &= storage.ReadDWORD(blockSize);
    ok &= storage.ReadBytes(&blockData, blockSize);
    if (ok) {
        block.assign(blockData, blockData + blockSize);
    }
    return ok;
}

std::vector<std::uint8_t> Encoded() {
    COrluneMemStorage storage;
    Save(SBody{}, storage);
    std::uint32_t count = 0;
    storage.GetWrittenBytesCount(count);
    return {storage.GetAsMemoryBuffer(), storage.GetAsMemoryBuffer() + count};
}

void BM_MemStorageWrite(benchmark::State& state) {
    const SBody body;
    const auto size = static_cast<std::int64_t>(Encoded().size());
    for (auto _ : state) {
        // A sender saves every message into a new storage.
        COrluneMemStorage storage;
        if (!Save(body, storage)) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(storage.GetAsMemoryBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["message_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_MemStorageWrite);

void BM_MemStorageRead(benchmark::State& state) {
    const std::vector<std::uint8_t> wire = Encoded();
    SBody body;
    std::vector<std::uint8_t> block;
    block.reserve(4096);
    for (auto _ : state) {
        COrluneReadOnlyMemStorage view(wire.data(), static_cast<std::uint32_t>(wire.size()), 4096);
        if (!Load(view, body, block)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
}
BENCHMARK(BM_MemStorageRead);

void BM_MemcpySameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> wire = Encoded();
    std::vector<std::uint8_t> target(wire.size());
    for (auto _ : state) {
        std::memcpy(target.data(), wire.data(), wire.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

int main(int argc, char** argv) {
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    summary.RecordTimes("write", "writing a message body", "BM_MemStorageWrite", "memcpy of the same bytes",
                        "BM_MemcpySameBytes", Aim::eNone, 0);
    summary.RecordTimes("read", "reading it back", "BM_MemStorageRead", "memcpy of the same bytes",
                        "BM_MemcpySameBytes", Aim::eNone, 0);
    return CBenchSummary::RunAndPrint(argc, argv, "bench_storage", "the wire encoding of a message body");
}
