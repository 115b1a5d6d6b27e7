#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MessageTestSupport.h"
#include "OrluneMessageFactory.h"

// The seed corpus of the message fuzzer holds one encoding per message type:
// the sample of each wire message and the bare header of each local event.
// Run with ORLUNE_WRITE_FUZZ_SEEDS=1 to write the files again; otherwise the
// test checks that the committed files still match.

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(ORLUNE_SOURCE_DIR) / "fuzz/corpus/fuzz_messages";

std::vector<std::uint8_t> SeedFor(orlune::MessageType type) {
    if (type < orlune::eEventGlobal) {
        return orlune::test::SaveToBytes(*orlune::test::MakeSampleMessage(type));
    }
    // Events have no encoding; their header alone reaches the factory's
    // refusal.
    std::vector<std::uint8_t> header = orlune::test::FromHex("4F 52 4C 4D 0B 00 00 00 00 00 00");
    header[8] = static_cast<std::uint8_t>(type);
    return header;
}

std::filesystem::path SeedPath(orlune::MessageType type) {
    char name[96];
    std::snprintf(name, sizeof(name), "%03u_%s", static_cast<unsigned>(type),
                  COrluneMessageFactory::CreateMessage(type)->GetMessageName().c_str());
    return kCorpus / name;
}

TEST(FuzzSeedTest, CorpusHoldsOneEncodingPerType) {
    const bool write = std::getenv("ORLUNE_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) {
        std::filesystem::create_directories(kCorpus);
    }
    for (orlune::MessageType type : orlune::test::AllMessageTypes()) {
        const std::vector<std::uint8_t> seed = SeedFor(type);
        ASSERT_FALSE(seed.empty()) << type;
        if (write) {
            std::ofstream out(SeedPath(type), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
            ASSERT_TRUE(out.good());
            continue;
        }
        std::ifstream in(SeedPath(type), std::ios::binary);
        ASSERT_TRUE(in.good()) << SeedPath(type) << " is missing; run with ORLUNE_WRITE_FUZZ_SEEDS=1";
        const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, seed) << SeedPath(type);
    }
}

}  // namespace
