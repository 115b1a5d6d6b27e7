#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneMCSUtils.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageLockKeyboardStop.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneTestFrames.h"
#include "OrluneTestRecordingSocket.h"

namespace {

using orlune::test::FrameOf;
using orlune::test::RawFrame;

constexpr std::uint32_t kMagic = 0x4D4C524F;  // "ORLM"

struct CompletionCase {
    const char* m_szName;
    std::vector<std::uint8_t> m_vecBytes;
    std::uint32_t m_nReceived;
    std::uint32_t m_nExpected;
    // The one ERROR line the case logs; empty for none.
    std::string m_strLog;
};

std::vector<CompletionCase> CompletionCases() {
    const auto frame300 = RawFrame(kMagic, 300, 12, 0, 289);
    return {
        {"nothing yet", frame300, 0, 11, ""},
        {"part of the header", frame300, 5, 6, ""},
        {"header-only message", RawFrame(kMagic, 11, 31, 0), 11, 0, ""},
        {"header of 300", frame300, 11, 289, ""},
        {"part of the body", frame300, 200, 100, ""},
        {"300 of 300", frame300, 300, 0, ""},
        {"largest frame", RawFrame(kMagic, 2097152, 20, 0), 11, 2097141, ""},
        // Headers that can never start a frame end the read at once.
        {"wrong magic", RawFrame(0x4D4C5258, 300, 12, 0), 11, 0,
         "COrluneMessageFactory::GetMessageSize - signature error."},
        {"size 0", RawFrame(kMagic, 0, 12, 0), 11, 0, "COrluneMessageFactory::GetMessageSize - message size error."},
        {"size 5", RawFrame(kMagic, 5, 12, 0), 11, 0,
         "COrluneMCSUtils::GetCompletionCondition - invalid message size 5."},
        {"size 10", RawFrame(kMagic, 10, 12, 0), 11, 0,
         "COrluneMCSUtils::GetCompletionCondition - invalid message size 10."},
        {"size above 2 MiB", RawFrame(kMagic, 2097153, 20, 0), 11, 0,
         "COrluneMCSUtils::GetCompletionCondition - invalid message size 2097153."},
        {"size 3,000,000", RawFrame(kMagic, 3000000, 20, 0), 11, 0,
         "COrluneMCSUtils::GetCompletionCondition - invalid message size 3000000."},
    };
}

TEST(MCSUtilsCompletion, AnswersTheBytesTheFrameStillNeeds) {
    for (const auto& testCase : CompletionCases()) {
        SCOPED_TRACE(testCase.m_szName);
        COrluneLogCapture log;
        EXPECT_EQ(COrluneMCSUtils::GetCompletionCondition(testCase.m_nReceived, testCase.m_vecBytes),
                  testCase.m_nExpected);
        const auto& records = log.Records();
        if (testCase.m_strLog.empty()) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].strSeverity, "ERROR");
            EXPECT_EQ(records[0].strText, testCase.m_strLog);
        }
    }
}

TEST(MCSUtilsCompletion, RealMessagesNeedExactlyTheirSize) {
    COrluneMessageUserIdRequest request;
    request.m_requestingNode = 0x1234567890LL;
    const auto frame = FrameOf(request);
    ASSERT_GT(frame.size(), 11u);
    EXPECT_EQ(COrluneMCSUtils::GetCompletionCondition(11, frame), frame.size() - 11);
    EXPECT_EQ(COrluneMCSUtils::GetCompletionCondition(static_cast<std::uint32_t>(frame.size()), frame), 0u);
    EXPECT_EQ(FrameOf(COrluneMessageLockKeyboardStop()).size(), 11u);
}

TEST(MCSUtilsFrame, IsCompleteOnlyForOneWholeSoundFrame) {
    const auto frame300 = RawFrame(kMagic, 300, 12, 0, 289);
    struct Case {
        const char* m_szName;
        std::vector<std::uint8_t> m_vecBytes;
        std::uint32_t m_nReceived;
        bool m_bComplete;
    } cases[] = {
        {"whole frame", frame300, 300, true},
        {"header-only frame", RawFrame(kMagic, 11, 31, 0), 11, true},
        {"largest frame", RawFrame(kMagic, 2097152, 20, 0, 2097141), 2097152, true},
        {"header of 300", frame300, 11, false},
        {"fewer than a header", frame300, 10, false},
        {"nothing", frame300, 0, false},
        {"more than the buffer", frame300, 301, false},
        {"wrong magic", RawFrame(0x4D4C5258, 11, 31, 0), 11, false},
        {"size 5", RawFrame(kMagic, 5, 31, 0), 11, false},
        {"size above 2 MiB", RawFrame(kMagic, 2097153, 20, 0, 2097142), 2097153, false},
    };
    COrluneLogCapture log;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.m_szName);
        EXPECT_EQ(COrluneMCSUtils::IsCompleteFrame(testCase.m_nReceived, testCase.m_vecBytes), testCase.m_bComplete);
    }
    EXPECT_TRUE(log.Records().empty());
}

TEST(MCSUtilsReceive, RebuildsTheMessageOfTheFirstBytes) {
    COrluneMessageUserIdRequest request;
    request.m_requestingNode = -77;
    request.m_domain = 0x5250454D;
    request.m_userId = 1002;
    auto bytes = FrameOf(request);
    const auto frameSize = static_cast<std::uint32_t>(bytes.size());
    // Whatever follows in the buffer is not part of the message.
    bytes.resize(bytes.size() + 64, 0xEE);

    std::shared_ptr<COrluneMessageBase> message;
    ASSERT_TRUE(COrluneMCSUtils::ReceivePacket(frameSize, bytes, message));
    const auto rebuilt = std::dynamic_pointer_cast<COrluneMessageUserIdRequest>(message);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->m_requestingNode, -77);
    EXPECT_EQ(rebuilt->m_domain, 0x5250454Du);
    EXPECT_EQ(rebuilt->m_userId, 1002);
}

TEST(MCSUtilsReceive, AnUnknownTypeLeavesTheMessageAlone) {
    const auto bytes = RawFrame(kMagic, 11, 17, 0);
    const std::shared_ptr<COrluneMessageBase> before = std::make_shared<COrluneMessageLockKeyboardStop>();
    auto message = before;
    COrluneLogCapture log;
    EXPECT_FALSE(COrluneMCSUtils::ReceivePacket(11, bytes, message));
    EXPECT_EQ(message, before);
    EXPECT_EQ(log.Count("ERROR", "COrluneMessageFactory::CreateMessage - failed to create message with type=17"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSUtils::ReceivePacket - failed to create message from storage."), 1u);
}

class MCSUtilsSend : public ::testing::Test {
protected:
    // A channel send whose whole frame is exactly `total` bytes.
    static std::shared_ptr<COrluneMessageChannelSend> ChannelSendOfSize(std::uint32_t total) {
        auto message = std::make_shared<COrluneMessageChannelSend>();
        std::uint32_t empty = 0;
        message->GetSerializationSize(empty);
        const std::vector<std::uint8_t> payload(total - empty, 0x5A);
        message->m_Data.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
        return message;
    }

    std::shared_ptr<COrluneTestRecordingSocket> m_spSocket = std::make_shared<COrluneTestRecordingSocket>();
};

TEST_F(MCSUtilsSend, QueuesTheSerialisedMessage) {
    auto request = std::make_shared<COrluneMessageUserIdRequest>();
    request->m_userHandle = 99;
    EXPECT_TRUE(COrluneMCSUtils::SendPacket(m_spSocket, request));
    const auto frames = m_spSocket->SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], FrameOf(*request));
}

// What a frame keeps while it waits in a link's queue is about what it
// sends: an answer of a few dozen bytes does not hold a page, and a large
// frame no more than one page beyond its bytes.
TEST_F(MCSUtilsSend, AFrameHoldsAboutWhatItSends) {
    struct Case {
        std::uint32_t m_nSize;
        std::uint32_t m_nMostHeld;
    };
    for (const Case& c : {Case{33, 64}, Case{1000, 1024}, Case{3000, 4096}, Case{100000, 104096}}) {
        const auto frame = COrluneMCSUtils::MakeFrame(ChannelSendOfSize(c.m_nSize));
        ASSERT_TRUE(frame);
        std::uint32_t written = 0;
        ASSERT_TRUE(frame->GetWrittenBytesCount(written));
        EXPECT_EQ(written, c.m_nSize);
        EXPECT_LE(frame->GetHeldBytesCount(), c.m_nMostHeld) << c.m_nSize;
    }
}

TEST_F(MCSUtilsSend, RefusesAnEmptyMessage) {
    COrluneLogCapture log;
    EXPECT_FALSE(COrluneMCSUtils::SendPacket(m_spSocket, nullptr));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSUtils::SendPacket - invalid transport message."), 1u);
    EXPECT_TRUE(m_spSocket->SentFrames().empty());
}

TEST_F(MCSUtilsSend, AClosedOrMissingSocketFailsSilently) {
    m_spSocket->SetOpen(false);
    COrluneLogCapture log;
    EXPECT_FALSE(COrluneMCSUtils::SendPacket(m_spSocket, std::make_shared<COrluneMessageUserIdRequest>()));
    EXPECT_FALSE(COrluneMCSUtils::SendPacket(nullptr, std::make_shared<COrluneMessageUserIdRequest>()));
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(MCSUtilsSend, SendsUpToTheLargestFrameAndRefusesMore) {
    // 2 MiB: what a peer's reader frames.
    constexpr std::uint32_t kLargestFrame = 2 * 1024 * 1024;
    const auto largest = ChannelSendOfSize(kLargestFrame);
    EXPECT_TRUE(COrluneMCSUtils::SendPacket(m_spSocket, largest));
    ASSERT_EQ(m_spSocket->SentFrames().size(), 1u);
    EXPECT_EQ(m_spSocket->SentFrames()[0].size(), kLargestFrame);

    COrluneLogCapture log;
    EXPECT_FALSE(COrluneMCSUtils::SendPacket(m_spSocket, ChannelSendOfSize(kLargestFrame + 1)));
    EXPECT_EQ(log.Count("ERROR", "COrluneMCSUtils::SendPacket - message too large (2097153 bytes)."), 1u);
    EXPECT_EQ(m_spSocket->SentFrames().size(), 1u);
}

}  // namespace
