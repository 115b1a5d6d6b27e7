#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "MessageTestSupport.h"
#include "OrluneBaseStorage.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageFactory.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

using orlune::test::FromHex;

struct LogCase {
    const char* name;
    std::function<void()> act;
    // The one ERROR line expected, or null for none at all.
    const char* line;
};

void SizeOf(const char* hex, std::uint32_t count) {
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    COrluneMessageFactory::GetMessageSize(bytes, count);
}

void Create(const char* hex, std::uint32_t count) {
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    COrluneMessageFactory::CreateMessage(bytes, count);
}

void TypeOf(const char* hex) {
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    COrluneReadOnlyMemStorage storage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4096);
    COrluneMessageFactory::GetMessageType(storage);
}

const LogCase kLogCases[] = {
    {"size of a short buffer", [] { SizeOf("4F 52 4C 4D 0B 00 00 00 22 00", 10); },
     "COrluneMessageFactory::GetMessageSize - invalid storage size."},
    {"size of a header", [] { SizeOf("4F 52 4C 4D 0B 00 00 00 22 00 01", 11); }, nullptr},
    {"size field 0", [] { SizeOf("4F 52 4C 4D 00 00 00 00 22 00 01", 11); },
     "COrluneMessageFactory::GetMessageSize - message size error."},
    {"size behind a wrong magic", [] { SizeOf("4F 52 4C 00 0B 00 00 00 22 00 01", 11); },
     "COrluneMessageFactory::GetMessageSize - signature error."},
    {"create from 10 bytes", [] { Create("4F 52 4C 4D 0B 00 00 00 22 00", 10); }, nullptr},
    {"create type 7", [] { Create("4F 52 4C 4D 0B 00 00 00 07 00 01", 11); },
     "COrluneMessageFactory::CreateMessage - failed to create message with type=7"},
    {"create behind a wrong magic", [] { Create("00 52 4C 4D 0B 00 00 00 22 00 01", 11); }, nullptr},
    {"create type 212", [] { Create("4F 52 4C 4D 0B 00 00 00 D4 00 01", 11); }, nullptr},
    {"create with a cut body", [] { Create("4F 52 4C 4D 0F 00 00 00 5D 00 01 01", 12); },
     "COrluneMessageFactory::CreateMessage - failed to load from storage"},
    {"create an event", [] { Create("4F 52 4C 4D 0B 00 00 00 CA 00 00", 11); },
     "COrluneMessageFactory::CreateMessage - failed to load from storage"},
    {"type with size 0", [] { TypeOf("4F 52 4C 4D 00 00 00 00 22 00 01"); },
     "COrluneMessageFactory::GetMessageType - message size error."},
    {"type cut short", [] { TypeOf("4F 52 4C 4D 0B 00 00 00 22"); },
     "COrluneMessageFactory::GetMessageType - failed to read message type."},
    {"type of a storage without positions",
     [] {
         COrluneBaseStorage storage;
         COrluneMessageFactory::GetMessageType(storage);
     },
     "COrluneMessageFactory::GetMessageType - invalid base storage."},
    {"user info past the end",
     [] {
         COrluneMessageDeleteListUsers message;
         std::uint16_t userId = 0;
         std::int64_t nodeId = 0;
         message.GetUserInfo(0, userId, nodeId);
     },
     "COrluneMessageDeleteListUsers::GetUserInfo - invalid index."},
};

class FactoryLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(FactoryLogTest, LogsExactlyTheExpectedLine) {
    GetOrluneLogger()->StopFileLogging();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    GetParam().act();
    if (GetParam().line == nullptr) {
        EXPECT_TRUE(capture.Records().empty());
    } else {
        ASSERT_EQ(capture.Records().size(), 1u);
        EXPECT_EQ(capture.Count("ERROR", GetParam().line), 1u) << capture.Records()[0].strText;
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryLogTest, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
