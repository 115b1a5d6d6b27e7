#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneFakeStorage.h"
#include "OrluneMemStorage.h"
#include "OrluneReadOnlyMemStorage.h"
#include "StorageTestUtils.h"

namespace {

using orlune_test::Bytes;
using orlune_test::Concat;
using orlune_test::CTracingMemStorage;
using orlune_test::ReadPosition;
using orlune_test::WrittenBytes;
using orlune_test::WrittenCount;

// ---- Encoding: one table drives the memory storage, the byte counter and
// ---- the read-only view.

struct SEncodingCase {
    std::string name;
    std::function<bool(IOrluneStorage&)> write;
    Bytes expected;
    // Reads the value back and compares it with what was written.
    std::function<bool(IOrluneStorage&)> readBack;
};

template <typename T>
SEncodingCase FixedCase(std::string name, T value, Bytes expected) {
    return {std::move(name), [value](IOrluneStorage& s) { return s.WriteItem(value); }, std::move(expected),
            [value](IOrluneStorage& s) {
                T read{};
                return s.ReadItem(read) && read == value;
            }};
}

SEncodingCase StringCase(std::string name, std::string value, const Bytes& prefix) {
    Bytes expected = Concat(prefix, Bytes(value.begin(), value.end()));
    return {std::move(name), [value](IOrluneStorage& s) { return s.WriteString(value); }, expected,
            [value](IOrluneStorage& s) {
                std::string read;
                return s.ReadString(read) && read == value;
            }};
}

SEncodingCase WstringCase(std::string name, orlune::q_string value, const Bytes& prefix) {
    Bytes expected = prefix;
    for (char16_t unit : value) {
        expected.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        expected.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return {std::move(name), [value](IOrluneStorage& s) { return s.WriteWstring(value); }, expected,
            [value](IOrluneStorage& s) {
                orlune::q_string read;
                return s.ReadWstring(read) && read == value;
            }};
}

std::vector<SEncodingCase> EncodingCases() {
    std::vector<SEncodingCase> cases = {
        FixedCase("BYTE", std::uint8_t{0xAB}, {0xAB}),
        FixedCase("CHAR", std::int8_t{-2}, {0xFE}),
        FixedCase("WORD", std::uint16_t{0x1234}, {0x34, 0x12}),
        FixedCase("SHORT", std::int16_t{-2}, {0xFE, 0xFF}),
        FixedCase("LONG 32", std::int32_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF}),
        FixedCase("DWORD", std::uint32_t{0x30201}, {0x01, 0x02, 0x03, 0x00}),
        FixedCase("LONG 64", std::int64_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        FixedCase("QWORD", std::uint64_t{0x0807060504030201}, {1, 2, 3, 4, 5, 6, 7, 8}),
        FixedCase("Float", 1.0f, {0x00, 0x00, 0x80, 0x3F}),
        FixedCase("Double", -2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}),
        FixedCase("Bool true", true, {0x01}),
        FixedCase("Bool false", false, {0x00}),
        {"Bytes",
         [](IOrluneStorage& s) { return s.WriteBytes("\x01\x02\x03", 3); },
         {1, 2, 3},
         [](IOrluneStorage& s) {
             std::uint8_t read[3] = {};
             return s.ReadBytes(static_cast<void*>(read), 3) && read[0] == 1 && read[2] == 3;
         }},
        StringCase("String abc", "abc", {0x03}),
        StringCase("String empty", "", {0x00}),
        StringCase("String with zero byte", std::string("a\0b", 3), {0x03}),
        WstringCase("Wstring ab", u"ab", {0x02}),
        WstringCase("Wstring empty", u"", {0x00}),
        WstringCase("Wstring above Latin-1", u"\u0141\u20AC", {0x02}),
    };
    // Length prefix thresholds, counted in bytes for 8-bit strings and in
    // units for UTF-16 strings.
    const struct {
        std::uint32_t length;
        Bytes prefix;
    } prefixes[] = {
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {65534, {0xFF, 0xFE, 0xFF}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& p : prefixes) {
        cases.push_back(StringCase("String " + std::to_string(p.length), std::string(p.length, 'x'), p.prefix));
        cases.push_back(
            WstringCase("Wstring " + std::to_string(p.length), orlune::q_string(p.length, u'\u0141'), p.prefix));
    }
    return cases;
}

TEST(MemStorageEncoding, WritesTheExpectedBytesAndReadsThemBack) {
    for (const auto& c : EncodingCases()) {
        SCOPED_TRACE(c.name);
        COrluneMemStorage storage;
        ASSERT_TRUE(c.write(storage));
        EXPECT_EQ(WrittenBytes(storage), c.expected);

        EXPECT_TRUE(c.readBack(storage));
        EXPECT_EQ(ReadPosition(storage), c.expected.size());
        std::uint8_t extra = 0;
        EXPECT_FALSE(storage.ReadBYTE(extra));
    }
}

TEST(MemStorageEncoding, ByteCounterCountsExactlyWhatTheMemoryStorageWrites) {
    for (const auto& c : EncodingCases()) {
        SCOPED_TRACE(c.name);
        COrluneFakeStorage fake;
        ASSERT_TRUE(c.write(fake));
        EXPECT_EQ(WrittenCount(fake), c.expected.size());
    }
}

TEST(MemStorageEncoding, ReadOnlyViewReadsReceivedBytesAndNothingMore) {
    for (const auto& c : EncodingCases()) {
        SCOPED_TRACE(c.name);
        COrluneReadOnlyMemStorage view(c.expected.data(), static_cast<std::uint32_t>(c.expected.size()), 4096);
        EXPECT_TRUE(c.readBack(view));
        EXPECT_EQ(ReadPosition(view), c.expected.size());
        std::uint8_t extra = 0;
        EXPECT_FALSE(view.ReadBYTE(extra));
    }
}

TEST(MemStorageEncoding, ReaderAcceptsLongerPrefixForms) {
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    for (const Bytes& prefix : {Bytes{0xFF, 0x05, 0x00}, Bytes{0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00}}) {
        const Bytes wire = Concat(prefix, hello);
        COrluneReadOnlyMemStorage view(wire.data(), static_cast<std::uint32_t>(wire.size()), 4096);
        std::uint32_t length = 0;
        ASSERT_TRUE(view.ReadStrLen(length));
        EXPECT_EQ(length, 5u);
        ASSERT_TRUE(view.SetReadBytesCount(0));
        std::string text;
        EXPECT_TRUE(view.ReadString(text));
        EXPECT_EQ(text, "hello");
    }
}

// ---- Buffer growth ------------------------------------------------------

TEST(MemStorage, NewStorageIsEmptyAndItsFirstWriteAllocatesOneStep) {
    CTracingMemStorage storage;
    EXPECT_EQ(WrittenCount(storage), 0u);
    EXPECT_EQ(storage.GetAsMemoryBuffer(), nullptr);
    std::uint8_t byte = 0;
    std::uint32_t dword = 0;
    std::string text = "x";
    std::uint8_t block[1] = {};
    EXPECT_FALSE(storage.ReadBYTE(byte));
    EXPECT_FALSE(storage.ReadDWORD(dword));
    EXPECT_FALSE(storage.ReadString(text));
    EXPECT_FALSE(storage.ReadBytes(static_cast<void*>(block), 1));
    EXPECT_TRUE(storage.IsSerializable());

    ASSERT_TRUE(storage.WriteBYTE(7));
    EXPECT_EQ(storage.allocs, std::vector<std::uint32_t>{4096});
    EXPECT_NE(storage.GetAsMemoryBuffer(), nullptr);
}

TEST(MemStorage, StepBelowTheMinimumIsRaised) {
    CTracingMemStorage storage(16);
    ASSERT_TRUE(storage.WriteBYTE(1));
    EXPECT_EQ(storage.allocs, std::vector<std::uint32_t>{128});

    // Over someone else's 4 bytes with step 1, the next DWORD still fits in
    // one growth.
    CTracingMemStorage over(orlune_test::MallocCopy({1, 2, 3, 4}), 4, 1);
    ASSERT_TRUE(over.WriteDWORD(0x08070605));
    EXPECT_EQ(over.reallocs, std::vector<std::uint32_t>{4 + 128});
    EXPECT_EQ(WrittenBytes(over), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(MemStorage, ByteBlockGrowsTheBufferByExactlyItsLength) {
    CTracingMemStorage storage;
    const std::string block(5000, 'b');
    ASSERT_TRUE(storage.WriteBytes(block.data(), 5000));
    EXPECT_EQ(storage.allocs, std::vector<std::uint32_t>{5000});
    ASSERT_TRUE(storage.WriteBYTE(1));
    EXPECT_EQ(storage.reallocs, std::vector<std::uint32_t>{5000 + 4096});
    EXPECT_EQ(WrittenCount(storage), 5001u);
}

TEST(MemStorage, NullByteBlockFailsEvenWhenEmpty) {
    CTracingMemStorage storage;
    EXPECT_FALSE(storage.WriteBytes(nullptr, 0));
    EXPECT_FALSE(storage.WriteBytes(nullptr, 4));
    EXPECT_TRUE(storage.WriteBytes("", 0));
    EXPECT_EQ(WrittenCount(storage), 0u);
    EXPECT_TRUE(storage.allocs.empty());
}

class CBlockCountingStorage : public COrluneMemStorage {
public:
    int blocks = 0;
    bool WriteBytes(const void* data, std::uint32_t length) noexcept override {
        ++blocks;
        return COrluneMemStorage::WriteBytes(data, length);
    }
};

TEST(MemStorage, EmptyStringsWriteOneZeroByteAndNoBlock) {
    CBlockCountingStorage storage;
    ASSERT_TRUE(storage.WriteString(""));
    ASSERT_TRUE(storage.WriteWstring(u""));
    EXPECT_EQ(WrittenBytes(storage), (Bytes{0x00, 0x00}));
    EXPECT_EQ(storage.blocks, 0);
}

// Fails the chosen part of a length prefix.
class CFailingPartStorage : public COrluneMemStorage {
public:
    bool failWord = false;
    bool failDword = false;
    bool failBlock = false;
    bool WriteWORD(std::uint16_t value) noexcept override { return !failWord && COrluneMemStorage::WriteWORD(value); }
    bool WriteDWORD(std::uint32_t value) noexcept override {
        return !failDword && COrluneMemStorage::WriteDWORD(value);
    }
    bool WriteBytes(const void* data, std::uint32_t length) noexcept override {
        return !failBlock && COrluneMemStorage::WriteBytes(data, length);
    }
};

TEST(MemStorage, FailedLengthPrefixIsTakenBackButAFailedBlockLeavesThePrefix) {
    const struct {
        const char* name;
        bool failWord, failDword, failBlock;
        std::uint32_t length;
        std::uint32_t writtenAfter;  // after one BYTE already in the storage
    } cases[] = {
        {"word of a 3-byte prefix", true, false, false, 300, 1},
        {"word of a 7-byte prefix", true, false, false, 70000, 1},
        {"dword of a 7-byte prefix", false, true, false, 70000, 1},
        {"block after a 3-byte prefix", false, false, true, 300, 1 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFailingPartStorage storage;
        ASSERT_TRUE(storage.WriteBYTE(0x55));
        storage.failWord = c.failWord;
        storage.failDword = c.failDword;
        storage.failBlock = c.failBlock;
        EXPECT_FALSE(storage.WriteString(std::string(c.length, 'x')));
        EXPECT_EQ(WrittenCount(storage), c.writtenAfter);
    }
}

TEST(MemStorage, SizeArithmeticNeverWrapsAround) {
    // A storage whose claimed capacity sits just below the largest 32-bit
    // count; only its first 16 bytes are real, and no write may touch them.
    CTracingMemStorage storage;
    auto* real = static_cast<std::uint8_t*>(std::malloc(16));
    ASSERT_TRUE(storage.Attach(real, 0xFFFFFF80u, 256));
    ASSERT_TRUE(storage.SetWrittenBytesCount(0xFFFFFF80u));

    const std::string block(0x80, 'b');
    EXPECT_FALSE(storage.WriteBYTE(1));
    EXPECT_FALSE(storage.WriteQWORD(1));
    EXPECT_FALSE(storage.WriteBytes(block.data(), 0x80));
    EXPECT_FALSE(storage.WriteString(block));
    EXPECT_FALSE(storage.SetWrittenBytesCount(0xFFFFFFFFu));
    EXPECT_FALSE(storage.GrowBuffer(0x80));
    EXPECT_TRUE(storage.reallocs.empty());
    EXPECT_EQ(WrittenCount(storage), 0xFFFFFF80u);

    std::free(storage.Detach());
}

// ---- Reading ------------------------------------------------------------

TEST(MemStorage, ReadsStopAtTheWrittenBytesNotAtTheCapacity) {
    CTracingMemStorage storage;
    ASSERT_TRUE(storage.WriteDWORD(0x30201));
    std::uint32_t dword = 0;
    ASSERT_TRUE(storage.ReadDWORD(dword));
    EXPECT_EQ(dword, 0x30201u);
    EXPECT_EQ(ReadPosition(storage), 4u);

    // 4092 allocated bytes follow, never written.
    std::uint8_t byte = 0x77;
    std::uint8_t block[2] = {0x77, 0x77};
    const std::uint8_t* pointer = block;
    std::string text = "keep";
    EXPECT_FALSE(storage.ReadBYTE(byte));
    EXPECT_FALSE(storage.ReadBytes(static_cast<void*>(block), 1));
    EXPECT_FALSE(storage.ReadBytes(&pointer, 1));
    EXPECT_EQ(pointer, nullptr);
    EXPECT_FALSE(storage.ReadString(text));
    EXPECT_EQ(byte, 0x77);
    EXPECT_EQ(block[0], 0x77);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(ReadPosition(storage), 4u);
    EXPECT_EQ(storage.GetAvailableDataSize(), 0u);

    // Moving the written count back shortens what can be read.
    ASSERT_TRUE(storage.SetReadBytesCount(0));
    ASSERT_TRUE(storage.SetWrittenBytesCount(2));
    EXPECT_EQ(storage.GetAvailableDataSize(), 2u);
    EXPECT_FALSE(storage.ReadDWORD(dword));
    std::uint16_t word = 0;
    EXPECT_TRUE(storage.ReadWORD(word));
    EXPECT_EQ(word, 0x0201);
}

TEST(MemStorage, ReadsAStringThenAByteThenNothing) {
    COrluneMemStorage storage(orlune_test::MallocCopy({0x03, 0x61, 0x62, 0x63, 0x99}), 5, 4096);
    std::string text;
    ASSERT_TRUE(storage.ReadString(text));
    EXPECT_EQ(text, "abc");
    std::uint8_t byte = 0;
    ASSERT_TRUE(storage.ReadBYTE(byte));
    EXPECT_EQ(byte, 0x99);
    bool flag = false;
    orlune::q_string wide;
    EXPECT_FALSE(storage.ReadBYTE(byte));
    EXPECT_FALSE(storage.ReadBool(flag));
    EXPECT_FALSE(storage.ReadString(text));
    EXPECT_FALSE(storage.ReadWstring(wide));
    EXPECT_EQ(ReadPosition(storage), 5u);
}

TEST(MemStorage, ZeroLengthStringLeavesTheTargetAsItWas) {
    const Bytes wire = {0x00, 0x00};
    COrluneReadOnlyMemStorage view(wire.data(), 2, 4096);
    std::string text = "x";
    orlune::q_string wide = u"x";
    EXPECT_TRUE(view.ReadString(text));
    EXPECT_TRUE(view.ReadWstring(wide));
    EXPECT_EQ(text, "x");
    EXPECT_EQ(wide, u"x");
}

TEST(MemStorage, AnyNonZeroByteReadsAsTrue) {
    const Bytes wire = {0x00, 0x01, 0x02, 0xFF};
    COrluneReadOnlyMemStorage view(wire.data(), 4, 4096);
    const bool expected[] = {false, true, true, true};
    for (bool e : expected) {
        bool value = !e;
        ASSERT_TRUE(view.ReadBool(value));
        EXPECT_EQ(value, e);
    }
}

TEST(MemStorage, HostileLengthsFailAtOnceWithoutAllocating) {
    const struct {
        const char* name;
        Bytes wire;
    } cases[] = {
        {"0xFFFFFFF0 bytes, 3 present", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}},
        {"65534 bytes, 3 present", {0xFF, 0xFE, 0xFF, 'a', 'b', 'c'}},
        {"200 bytes, 3 present", {0xC8, 'a', 'b', 'c'}},
        // Twice 0x80000002 units is 4 in 32-bit arithmetic.
        {"0x80000002 units, 4 bytes present", {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x80, 'a', 0, 'b', 0}},
        {"prefix cut short", {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<std::uint32_t>(c.wire.size());
        {
            COrluneReadOnlyMemStorage view(c.wire.data(), size, 4096);
            std::string text = "keep";
            const auto capacity = text.capacity();
            EXPECT_FALSE(view.ReadString(text));
            EXPECT_EQ(text, "keep");
            EXPECT_EQ(text.capacity(), capacity);
        }
        {
            COrluneReadOnlyMemStorage view(c.wire.data(), size, 4096);
            orlune::q_string wide = u"keep";
            const auto capacity = wide.capacity();
            EXPECT_FALSE(view.ReadWstring(wide));
            EXPECT_EQ(wide, u"keep");
            EXPECT_EQ(wide.capacity(), capacity);
        }
    }
    COrluneReadOnlyMemStorage view(cases[0].wire.data(), 10, 4096);
    const std::uint8_t* pointer = nullptr;
    EXPECT_FALSE(view.ReadBytes(&pointer, 0xFFFFFFF0u));
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(ReadPosition(view), 0u);
}

TEST(MemStorage, PointingReadExposesTheBytesInPlace) {
    const Bytes wire = {1, 2, 3, 4};
    COrluneReadOnlyMemStorage view(wire.data(), 4, 4096);
    const std::uint8_t* pointer = nullptr;
    ASSERT_TRUE(view.ReadBytes(&pointer, 3));
    EXPECT_EQ(pointer, wire.data());
    ASSERT_TRUE(view.ReadBytes(&pointer, 1));
    EXPECT_EQ(pointer, wire.data() + 3);
    EXPECT_FALSE(view.ReadBytes(static_cast<const std::uint8_t**>(nullptr), 0));
}

// ---- Counters -----------------------------------------------------------

TEST(MemStorage, ReadPositionMayReachTheCapacityButNotPassIt) {
    const Bytes wire(10, 0x11);
    COrluneReadOnlyMemStorage view(wire.data(), 10, 4096);
    EXPECT_TRUE(view.SetReadBytesCount(10));
    EXPECT_EQ(ReadPosition(view), 10u);
    EXPECT_FALSE(view.SetReadBytesCount(11));
    EXPECT_EQ(ReadPosition(view), 10u);
}

TEST(MemStorage, RaisedWrittenCountNeverExposesBytesNobodyWrote) {
    CTracingMemStorage storage;
    ASSERT_TRUE(storage.WriteBYTE(0x11));
    ASSERT_TRUE(storage.SetWrittenBytesCount(100));
    Bytes expected(100, 0x00);
    expected[0] = 0x11;
    EXPECT_EQ(WrittenBytes(storage), expected);

    // Past the capacity the buffer grows to count + 1, zero-filled as well.
    ASSERT_TRUE(storage.SetWrittenBytesCount(5000));
    EXPECT_EQ(storage.reallocs, std::vector<std::uint32_t>{5001});
    expected.resize(5000, 0x00);
    EXPECT_EQ(WrittenBytes(storage), expected);
}

TEST(MemStorage, WrittenBytesSurviveMovingTheCountBackAndForth) {
    CTracingMemStorage storage;
    ASSERT_TRUE(storage.WriteQWORD(0x0807060504030201));
    ASSERT_TRUE(storage.SetWrittenBytesCount(2));
    ASSERT_TRUE(storage.SetWrittenBytesCount(8));
    EXPECT_EQ(WrittenBytes(storage), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- Attach and Detach --------------------------------------------------

TEST(MemStorage, AttachReplacesTheBufferAndClampsTheStep) {
    CTracingMemStorage storage;
    ASSERT_TRUE(storage.WriteDWORD(1));
    auto* attached = static_cast<std::uint8_t*>(std::malloc(8));
    ASSERT_TRUE(storage.Attach(attached, 8, 1));
    storage.SetKnownSize(8);
    EXPECT_EQ(storage.frees, 1);
    EXPECT_EQ(storage.GetAsMemoryBuffer(), attached);
    EXPECT_EQ(WrittenCount(storage), 0u);
    EXPECT_EQ(ReadPosition(storage), 0u);
    EXPECT_TRUE(storage.SetReadBytesCount(8));
    EXPECT_FALSE(storage.SetReadBytesCount(9));
    ASSERT_TRUE(storage.SetReadBytesCount(0));

    ASSERT_TRUE(storage.WriteQWORD(0x0807060504030201));
    EXPECT_TRUE(storage.reallocs.empty());
    ASSERT_TRUE(storage.WriteQWORD(0x100F0E0D0C0B0A09));
    EXPECT_EQ(storage.reallocs, std::vector<std::uint32_t>{8 + 128});
    EXPECT_EQ(WrittenBytes(storage), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    // Attaching the buffer the storage already holds must not free it.
    std::uint8_t* current = storage.GetAsMemoryBuffer();
    ASSERT_TRUE(storage.Attach(current, 16, 256));
    EXPECT_EQ(storage.frees, 1);
    EXPECT_EQ(storage.GetAsMemoryBuffer(), current);
}

TEST(MemStorage, DetachHandsOverTheBufferAndLeavesAnEmptyStorage) {
    CTracingMemStorage storage(8192);
    ASSERT_TRUE(storage.WriteString("abc"));
    std::uint8_t* data = storage.Detach();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 0x03);
    EXPECT_EQ(storage.GetAsMemoryBuffer(), nullptr);
    EXPECT_EQ(WrittenCount(storage), 0u);
    EXPECT_EQ(ReadPosition(storage), 0u);
    EXPECT_FALSE(storage.SetReadBytesCount(1));
    std::free(data);

    // The step is back to the minimum.
    ASSERT_TRUE(storage.WriteBYTE(1));
    EXPECT_EQ(storage.allocs, (std::vector<std::uint32_t>{8192, 128}));
}

TEST(MemStorage, ConstructedOverBytesTakesThemAsWritten) {
    COrluneMemStorage storage(orlune_test::MallocCopy({0x34, 0x12}), 2, 4096);
    EXPECT_EQ(WrittenCount(storage), 2u);
    EXPECT_EQ(storage.GetAvailableDataSize(), 2u);
    ASSERT_TRUE(storage.WriteBYTE(0x56));
    std::uint16_t word = 0;
    ASSERT_TRUE(storage.ReadWORD(word));
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(storage.GetAvailableDataSize(), 1u);

    // No bytes means nothing to read, whatever size is claimed.
    COrluneMemStorage none(nullptr, 100, 4096);
    EXPECT_EQ(WrittenCount(none), 0u);
    EXPECT_FALSE(none.SetReadBytesCount(1));
}

}  // namespace
