#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneBaseStorage.h"

namespace {

struct SBaseCase {
    const char* name;
    std::function<bool(COrluneBaseStorage&)> call;
};

// Every operation with a bool result; the out-parameters start at sentinels
// and must keep them.
std::vector<SBaseCase> BaseOperations() {
    return {
        {"WritePair bool", [](COrluneBaseStorage& s) { return s.WritePair("k", true); }},
        {"WritePair int8", [](COrluneBaseStorage& s) { return s.WritePair("k", std::int8_t{1}); }},
        {"WritePair uint8", [](COrluneBaseStorage& s) { return s.WritePair("k", std::uint8_t{1}); }},
        {"WritePair int16", [](COrluneBaseStorage& s) { return s.WritePair("k", std::int16_t{1}); }},
        {"WritePair uint16", [](COrluneBaseStorage& s) { return s.WritePair("k", std::uint16_t{1}); }},
        {"WritePair int32", [](COrluneBaseStorage& s) { return s.WritePair("k", std::int32_t{1}); }},
        {"WritePair uint32", [](COrluneBaseStorage& s) { return s.WritePair("k", std::uint32_t{1}); }},
        {"WritePair int64", [](COrluneBaseStorage& s) { return s.WritePair("k", std::int64_t{1}); }},
        {"WritePair uint64", [](COrluneBaseStorage& s) { return s.WritePair("k", std::uint64_t{1}); }},
        {"WritePair float", [](COrluneBaseStorage& s) { return s.WritePair("k", 1.0f); }},
        {"WritePair double", [](COrluneBaseStorage& s) { return s.WritePair("k", 1.0); }},
        {"WritePair string", [](COrluneBaseStorage& s) { return s.WritePair("k", std::string("v")); }},
        {"WritePair q_string", [](COrluneBaseStorage& s) { return s.WritePair("k", orlune::q_string(u"v")); }},
        {"HasPair", [](COrluneBaseStorage& s) { return s.HasPair("k"); }},
        {"ReadPair bool",
         [](COrluneBaseStorage& s) {
             bool v = true;
             return s.ReadPair("k", v) || !v;
         }},
        {"ReadPair int8",
         [](COrluneBaseStorage& s) {
             std::int8_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair uint8",
         [](COrluneBaseStorage& s) {
             std::uint8_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair int16",
         [](COrluneBaseStorage& s) {
             std::int16_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair uint16",
         [](COrluneBaseStorage& s) {
             std::uint16_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair int32",
         [](COrluneBaseStorage& s) {
             std::int32_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair uint32",
         [](COrluneBaseStorage& s) {
             std::uint32_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair int64",
         [](COrluneBaseStorage& s) {
             std::int64_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair uint64",
         [](COrluneBaseStorage& s) {
             std::uint64_t v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair float",
         [](COrluneBaseStorage& s) {
             float v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair double",
         [](COrluneBaseStorage& s) {
             double v = 7;
             return s.ReadPair("k", v) || v != 7;
         }},
        {"ReadPair string",
         [](COrluneBaseStorage& s) {
             std::string v = "x";
             return s.ReadPair("k", v) || v != "x";
         }},
        {"ReadPair q_string",
         [](COrluneBaseStorage& s) {
             orlune::q_string v = u"x";
             return s.ReadPair("k", v) || v != u"x";
         }},
        {"WriteBYTE", [](COrluneBaseStorage& s) { return s.WriteBYTE(1); }},
        {"WriteCHAR", [](COrluneBaseStorage& s) { return s.WriteCHAR(1); }},
        {"WriteWORD", [](COrluneBaseStorage& s) { return s.WriteWORD(1); }},
        {"WriteSHORT", [](COrluneBaseStorage& s) { return s.WriteSHORT(1); }},
        {"WriteLONG 32", [](COrluneBaseStorage& s) { return s.WriteLONG(std::int32_t{1}); }},
        {"WriteLONG 64", [](COrluneBaseStorage& s) { return s.WriteLONG(std::int64_t{1}); }},
        {"WriteDWORD", [](COrluneBaseStorage& s) { return s.WriteDWORD(1); }},
        {"WriteQWORD", [](COrluneBaseStorage& s) { return s.WriteQWORD(1); }},
        {"WriteFloat", [](COrluneBaseStorage& s) { return s.WriteFloat(1); }},
        {"WriteDouble", [](COrluneBaseStorage& s) { return s.WriteDouble(1); }},
        {"WriteBytes", [](COrluneBaseStorage& s) { return s.WriteBytes("ab", 2); }},
        {"WriteString", [](COrluneBaseStorage& s) { return s.WriteString("ab"); }},
        {"WriteWstring", [](COrluneBaseStorage& s) { return s.WriteWstring(u"ab"); }},
        {"WriteBool", [](COrluneBaseStorage& s) { return s.WriteBool(true); }},
        {"WriteItem int8", [](COrluneBaseStorage& s) { return s.WriteItem(std::int8_t{1}); }},
        {"WriteItem uint64", [](COrluneBaseStorage& s) { return s.WriteItem(std::uint64_t{1}); }},
        {"WriteItem bool", [](COrluneBaseStorage& s) { return s.WriteItem(true); }},
        {"ReadBYTE",
         [](COrluneBaseStorage& s) {
             std::uint8_t v = 7;
             return s.ReadBYTE(v) || v != 7;
         }},
        {"ReadCHAR",
         [](COrluneBaseStorage& s) {
             std::int8_t v = 7;
             return s.ReadCHAR(v) || v != 7;
         }},
        {"ReadWORD",
         [](COrluneBaseStorage& s) {
             std::uint16_t v = 7;
             return s.ReadWORD(v) || v != 7;
         }},
        {"ReadSHORT",
         [](COrluneBaseStorage& s) {
             std::int16_t v = 7;
             return s.ReadSHORT(v) || v != 7;
         }},
        {"ReadLONG 32",
         [](COrluneBaseStorage& s) {
             std::int32_t v = 7;
             return s.ReadLONG(v) || v != 7;
         }},
        {"ReadLONG 64",
         [](COrluneBaseStorage& s) {
             std::int64_t v = 7;
             return s.ReadLONG(v) || v != 7;
         }},
        {"ReadDWORD",
         [](COrluneBaseStorage& s) {
             std::uint32_t v = 7;
             return s.ReadDWORD(v) || v != 7;
         }},
        {"ReadQWORD",
         [](COrluneBaseStorage& s) {
             std::uint64_t v = 7;
             return s.ReadQWORD(v) || v != 7;
         }},
        {"ReadFloat",
         [](COrluneBaseStorage& s) {
             float v = 7;
             return s.ReadFloat(v) || v != 7;
         }},
        {"ReadDouble",
         [](COrluneBaseStorage& s) {
             double v = 7;
             return s.ReadDouble(v) || v != 7;
         }},
        {"ReadBytes copy",
         [](COrluneBaseStorage& s) {
             char v[2] = {'x', 'y'};
             return s.ReadBytes(static_cast<void*>(v), 2) || v[0] != 'x';
         }},
        {"ReadBytes point",
         [](COrluneBaseStorage& s) {
             const std::uint8_t marker = 0;
             const std::uint8_t* p = &marker;
             return s.ReadBytes(&p, 2) || p != &marker;
         }},
        {"ReadString",
         [](COrluneBaseStorage& s) {
             std::string v = "x";
             return s.ReadString(v) || v != "x";
         }},
        {"ReadWstring",
         [](COrluneBaseStorage& s) {
             orlune::q_string v = u"x";
             return s.ReadWstring(v) || v != u"x";
         }},
        {"ReadBool",
         [](COrluneBaseStorage& s) {
             bool v = true;
             return s.ReadBool(v) || !v;
         }},
        {"ReadItem int32",
         [](COrluneBaseStorage& s) {
             std::int32_t v = 7;
             return s.ReadItem(v) || v != 7;
         }},
        {"ReadItem double",
         [](COrluneBaseStorage& s) {
             double v = 7;
             return s.ReadItem(v) || v != 7;
         }},
        {"ReadItem bool",
         [](COrluneBaseStorage& s) {
             bool v = true;
             return s.ReadItem(v) || !v;
         }},
        {"GetReadBytesCount",
         [](COrluneBaseStorage& s) {
             std::uint32_t v = 7;
             return s.GetReadBytesCount(v) || v != 7;
         }},
        {"SetReadBytesCount", [](COrluneBaseStorage& s) { return s.SetReadBytesCount(0); }},
        {"GetWrittenBytesCount",
         [](COrluneBaseStorage& s) {
             std::uint32_t v = 7;
             return s.GetWrittenBytesCount(v) || v != 7;
         }},
        {"SetWrittenBytesCount", [](COrluneBaseStorage& s) { return s.SetWrittenBytesCount(0); }},
    };
}

TEST(BaseStorage, EveryOperationFailsAndLeavesOutParametersAlone) {
    COrluneBaseStorage storage;
    for (const auto& op : BaseOperations()) {
        EXPECT_FALSE(op.call(storage)) << op.name;
    }
    EXPECT_EQ(storage.GetAsMemoryBuffer(), nullptr);
    EXPECT_TRUE(storage.IsSerializable());
}

// Records which typed operation the overloaded forms reach.
class CRecordingStorage : public COrluneBaseStorage {
public:
    std::vector<std::string> calls;
    bool result = true;

    bool WriteBYTE(std::uint8_t) override { return Note("WriteBYTE"); }
    bool WriteCHAR(std::int8_t) override { return Note("WriteCHAR"); }
    bool WriteWORD(std::uint16_t) override { return Note("WriteWORD"); }
    bool WriteSHORT(std::int16_t) override { return Note("WriteSHORT"); }
    bool WriteLONG(std::int32_t) override { return Note("WriteLONG32"); }
    bool WriteLONG(std::int64_t) override { return Note("WriteLONG64"); }
    bool WriteDWORD(std::uint32_t) override { return Note("WriteDWORD"); }
    bool WriteQWORD(std::uint64_t) override { return Note("WriteQWORD"); }
    bool WriteFloat(float) override { return Note("WriteFloat"); }
    bool WriteDouble(double) override { return Note("WriteDouble"); }
    bool WriteBool(bool) override { return Note("WriteBool"); }
    bool ReadBYTE(std::uint8_t&) override { return Note("ReadBYTE"); }
    bool ReadCHAR(std::int8_t&) override { return Note("ReadCHAR"); }
    bool ReadWORD(std::uint16_t&) override { return Note("ReadWORD"); }
    bool ReadSHORT(std::int16_t&) override { return Note("ReadSHORT"); }
    bool ReadLONG(std::int32_t&) override { return Note("ReadLONG32"); }
    bool ReadLONG(std::int64_t&) override { return Note("ReadLONG64"); }
    bool ReadDWORD(std::uint32_t&) override { return Note("ReadDWORD"); }
    bool ReadQWORD(std::uint64_t&) override { return Note("ReadQWORD"); }
    bool ReadFloat(float&) override { return Note("ReadFloat"); }
    bool ReadDouble(double&) override { return Note("ReadDouble"); }
    bool ReadBool(bool&) override { return Note("ReadBool"); }

private:
    bool Note(const char* name) {
        calls.emplace_back(name);
        return result;
    }
};

struct SForwardCase {
    const char* expected;
    std::function<bool(COrluneBaseStorage&)> call;
};

TEST(BaseStorage, ItemFormsForwardToTheTypedOperationOfTheSameWidthAndSign) {
    const std::vector<SForwardCase> cases = {
        {"WriteCHAR", [](COrluneBaseStorage& s) { return s.WriteItem(std::int8_t{-1}); }},
        {"WriteBYTE", [](COrluneBaseStorage& s) { return s.WriteItem(std::uint8_t{1}); }},
        {"WriteSHORT", [](COrluneBaseStorage& s) { return s.WriteItem(std::int16_t{-1}); }},
        {"WriteWORD", [](COrluneBaseStorage& s) { return s.WriteItem(std::uint16_t{1}); }},
        {"WriteLONG32", [](COrluneBaseStorage& s) { return s.WriteItem(std::int32_t{-1}); }},
        {"WriteDWORD", [](COrluneBaseStorage& s) { return s.WriteItem(std::uint32_t{1}); }},
        {"WriteLONG64", [](COrluneBaseStorage& s) { return s.WriteItem(std::int64_t{-1}); }},
        {"WriteQWORD", [](COrluneBaseStorage& s) { return s.WriteItem(std::uint64_t{1}); }},
        {"WriteFloat", [](COrluneBaseStorage& s) { return s.WriteItem(1.5f); }},
        {"WriteDouble", [](COrluneBaseStorage& s) { return s.WriteItem(1.5); }},
        {"WriteBool", [](COrluneBaseStorage& s) { return s.WriteItem(true); }},
        {"ReadCHAR",
         [](COrluneBaseStorage& s) {
             std::int8_t v;
             return s.ReadItem(v);
         }},
        {"ReadBYTE",
         [](COrluneBaseStorage& s) {
             std::uint8_t v;
             return s.ReadItem(v);
         }},
        {"ReadSHORT",
         [](COrluneBaseStorage& s) {
             std::int16_t v;
             return s.ReadItem(v);
         }},
        {"ReadWORD",
         [](COrluneBaseStorage& s) {
             std::uint16_t v;
             return s.ReadItem(v);
         }},
        {"ReadLONG32",
         [](COrluneBaseStorage& s) {
             std::int32_t v;
             return s.ReadItem(v);
         }},
        {"ReadDWORD",
         [](COrluneBaseStorage& s) {
             std::uint32_t v;
             return s.ReadItem(v);
         }},
        {"ReadLONG64",
         [](COrluneBaseStorage& s) {
             std::int64_t v;
             return s.ReadItem(v);
         }},
        {"ReadQWORD",
         [](COrluneBaseStorage& s) {
             std::uint64_t v;
             return s.ReadItem(v);
         }},
        {"ReadFloat",
         [](COrluneBaseStorage& s) {
             float v;
             return s.ReadItem(v);
         }},
        {"ReadDouble",
         [](COrluneBaseStorage& s) {
             double v;
             return s.ReadItem(v);
         }},
        {"ReadBool",
         [](COrluneBaseStorage& s) {
             bool v;
             return s.ReadItem(v);
         }},
    };
    for (bool result : {true, false}) {
        for (const auto& c : cases) {
            CRecordingStorage storage;
            storage.result = result;
            EXPECT_EQ(c.call(storage), result) << c.expected;
            EXPECT_EQ(storage.calls, std::vector<std::string>{c.expected});
        }
    }
}

class CDwordOnlyStorage : public COrluneBaseStorage {
public:
    std::uint32_t last = 0;
    bool WriteDWORD(std::uint32_t value) override {
        last = value;
        return true;
    }
};

TEST(BaseStorage, OverridingOneTypedWriteServesOnlyItsOwnItemOverload) {
    CDwordOnlyStorage storage;
    EXPECT_TRUE(storage.WriteItem(std::uint32_t{0x30201}));
    EXPECT_EQ(storage.last, 0x30201u);
    EXPECT_FALSE(storage.WriteItem(std::int32_t{5}));
    EXPECT_EQ(storage.last, 0x30201u);
}

}  // namespace
