#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneReadOnlyMemStorage.h"
#include "StorageTestUtils.h"

namespace {

using orlune_test::Bytes;
using orlune_test::ReadPosition;
using orlune_test::WrittenCount;

TEST(ReadOnlyMemStorage, RefusesEveryWriteAndLeavesTheBytesInPlace) {
    const Bytes original = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Bytes bytes = original;
    {
        COrluneReadOnlyMemStorage view(bytes.data(), 10, 4096);
        EXPECT_EQ(WrittenCount(view), 10u);
        EXPECT_EQ(view.GetAsMemoryBuffer(), bytes.data());
        EXPECT_TRUE(view.IsSerializable());

        const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
            {"WriteBYTE", [&] { return view.WriteBYTE(1); }},
            {"WriteCHAR", [&] { return view.WriteCHAR(1); }},
            {"WriteWORD", [&] { return view.WriteWORD(1); }},
            {"WriteSHORT", [&] { return view.WriteSHORT(1); }},
            {"WriteLONG 32", [&] { return view.WriteLONG(std::int32_t{1}); }},
            {"WriteLONG 64", [&] { return view.WriteLONG(std::int64_t{1}); }},
            {"WriteDWORD", [&] { return view.WriteDWORD(1); }},
            {"WriteQWORD", [&] { return view.WriteQWORD(1); }},
            {"WriteFloat", [&] { return view.WriteFloat(1); }},
            {"WriteDouble", [&] { return view.WriteDouble(1); }},
            {"WriteBytes", [&] { return view.WriteBytes("ab", 2); }},
            {"WriteString", [&] { return view.WriteString("ab"); }},
            {"WriteWstring", [&] { return view.WriteWstring(u"ab"); }},
            {"WriteBool", [&] { return view.WriteBool(true); }},
            {"WriteItem uint8", [&] { return view.WriteItem(std::uint8_t{1}); }},
            {"WriteItem double", [&] { return view.WriteItem(1.0); }},
            {"WriteStrLen", [&] { return view.WriteStrLen(3); }},
            {"WritePair", [&] { return view.WritePair("k", std::int32_t{1}); }},
            {"SetWrittenBytesCount lower", [&] { return view.SetWrittenBytesCount(5); }},
            {"SetWrittenBytesCount higher", [&] { return view.SetWrittenBytesCount(20); }},
            {"GrowBuffer", [&] { return view.GrowBuffer(0); }},
            {"AllocBuffer", [&] { return view.AllocBuffer(8) != nullptr; }},
            {"ReallocBuffer", [&] { return view.ReallocBuffer(bytes.data(), 20) != nullptr; }},
        };
        for (const auto& [name, write] : writes) {
            EXPECT_FALSE(write()) << name;
        }
        view.FreeBuffer(bytes.data());
        EXPECT_EQ(WrittenCount(view), 10u);

        std::uint64_t qword = 0;
        std::uint16_t word = 0;
        std::uint8_t byte = 0;
        ASSERT_TRUE(view.ReadQWORD(qword));
        EXPECT_EQ(qword, 0x0807060504030201u);
        ASSERT_TRUE(view.ReadWORD(word));
        EXPECT_EQ(word, 0x0A09);
        EXPECT_FALSE(view.ReadBYTE(byte));
        EXPECT_EQ(ReadPosition(view), 10u);
    }
    // Destruction released nothing: freeing a vector's bytes would trip ASan.
    EXPECT_EQ(bytes, original);
}

TEST(ReadOnlyMemStorage, ParsesAndRewindsLikeTheMessageFactory) {
    const Bytes header = {0x4F, 0x52, 0x4C, 0x4D, 0x0B, 0x00, 0x00, 0x00, 0x22, 0x00, 0x01};
    COrluneReadOnlyMemStorage view(header.data(), 11, 4096);
    std::uint32_t magic = 0;
    std::uint32_t size = 0;
    std::uint16_t type = 0;
    ASSERT_TRUE(view.ReadDWORD(magic));
    ASSERT_TRUE(view.ReadDWORD(size));
    ASSERT_TRUE(view.ReadWORD(type));
    EXPECT_EQ(magic, 0x4D4C524Fu);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(type, 34);
    ASSERT_TRUE(view.SetReadBytesCount(0));
    ASSERT_TRUE(view.ReadDWORD(magic));
    EXPECT_EQ(magic, 0x4D4C524Fu);
}

TEST(ReadOnlyMemStorage, EmptyViewReadsNothing) {
    COrluneReadOnlyMemStorage view(nullptr, 0, 4096);
    std::uint8_t byte = 0;
    EXPECT_FALSE(view.ReadBYTE(byte));
    EXPECT_EQ(WrittenCount(view), 0u);
    EXPECT_EQ(view.GetAsMemoryBuffer(), nullptr);
}

}  // namespace
