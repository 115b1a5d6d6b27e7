#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/OrluneIPCFrame.h"

using namespace orlune::ipc;

namespace {

std::string U32(std::uint32_t n) {
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
}

std::string Entry(const std::string& strKey, const std::string& strValue) {
    return U32(static_cast<std::uint32_t>(strKey.size())) + strKey + U32(static_cast<std::uint32_t>(strValue.size())) +
           strValue;
}

std::string Frame(const std::string& strBody) {
    return U32(static_cast<std::uint32_t>(strBody.size())) + strBody;
}

// A frame body of count whole, distinct entries ("k0" = "", "k1" = "", ...).
std::string Entries(std::uint32_t count) {
    std::string strBody = U32(1) + U32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        strBody += Entry("k" + std::to_string(i), "");
    }
    return strBody;
}

CFrameReader::EResult ReadAll(const std::string& strBytes, CFrame& frame, std::string& strError) {
    CFrameReader reader;
    reader.Append(strBytes.data(), strBytes.size());
    return reader.Next(frame, strError);
}

}  // namespace

TEST(IPCFrameTest, EncodesTheDaemonQuestionByteForByte) {
    COrluneIPCMessage message;
    message.Set("isAppRunning", "isAppRunning");
    const std::string strExpected = std::string("\x00\x00\x00\x28", 4) + std::string("\x00\x00\x00\x07", 4) +
                                    std::string("\x00\x00\x00\x01", 4) + std::string("\x00\x00\x00\x0C", 4) +
                                    "isAppRunning" + std::string("\x00\x00\x00\x0C", 4) + "isAppRunning";
    EXPECT_EQ(EncodeFrame(7, message), strExpected);
}

TEST(IPCFrameTest, RoundTripKeepsEveryEntryIncludingEmptyValuesAndNonAscii) {
    COrluneIPCMessage message;
    message.Set("reloadPreferences", "");
    message.Set("changeNetworkPreferences", "proxy=\xC3\xA9t\xC3\xA9:8080 \xF0\x9F\x98\x80");
    const std::string strFrame = EncodeFrame(0xFFFFFFFFu, message);
    CFrame frame;
    std::string strError;
    ASSERT_EQ(ReadAll(strFrame, frame, strError), CFrameReader::EResult::Frame) << strError;
    EXPECT_EQ(frame.nSerial, 0xFFFFFFFFu);
    EXPECT_EQ(frame.message, message);
    EXPECT_TRUE(frame.message.Has("reloadPreferences"));
}

TEST(IPCFrameTest, SixtyFourEntriesAreTheMostAFrameHolds) {
    CFrame frame;
    std::string strError;
    ASSERT_EQ(ReadAll(Frame(Entries(64)), frame, strError), CFrameReader::EResult::Frame) << strError;
    EXPECT_EQ(frame.message.Size(), 64u);
}

TEST(IPCFrameTest, EncoderRefusesWhatTheDecoderWouldRefuse) {
    COrluneIPCMessage tooMany;
    for (std::size_t i = 0; i <= 64; ++i) {
        tooMany.Set("k" + std::to_string(i), "");
    }
    EXPECT_TRUE(EncodeFrame(1, tooMany).empty());
    COrluneIPCMessage tooLong;
    tooLong.Set("k", std::string(64 * 1024, 'x'));
    EXPECT_TRUE(EncodeFrame(1, tooLong).empty());
    COrluneIPCMessage notUtf8;
    notUtf8.Set("k", "\xFF");
    EXPECT_TRUE(EncodeFrame(1, notUtf8).empty());
}

TEST(IPCFrameTest, BrokenFramesAreErrors) {
    const std::string strHead = U32(1);
    const struct {
        const char* pszName;
        std::string strBytes;
    } kCases[] = {
        {"length 0xFFFFFFFF", U32(0xFFFFFFFFu) + strHead},
        {"length one beyond the limit", U32(64 * 1024 + 1)},
        {"100000 entries", Frame(strHead + U32(100000))},
        {"65 entries", Frame(strHead + U32(65))},
        {"65 whole entries, well inside the size limit", Frame(Entries(65))},
        {"count without entries", Frame(strHead + U32(1))},
        {"key longer than the frame", Frame(strHead + U32(1) + U32(0xFFFFFFF0u) + "k")},
        {"value cut", Frame(strHead + U32(1) + U32(1) + "k" + U32(5) + "ab")},
        {"bad UTF-8 key", Frame(strHead + U32(1) + Entry("\xC3(", "v"))},
        {"bad UTF-8 value", Frame(strHead + U32(1) + Entry("k", "\xED\xA0\x80"))},
        {"overlong UTF-8", Frame(strHead + U32(1) + Entry("k", "\xC0\xAF"))},
        {"duplicate key", Frame(strHead + U32(2) + Entry("k", "a") + Entry("k", "b"))},
        {"bytes after the entries", Frame(strHead + U32(0) + "x")},
        {"empty body", Frame("")},
    };
    for (const auto& testCase : kCases) {
        CFrame frame;
        std::string strError;
        EXPECT_EQ(ReadAll(testCase.strBytes, frame, strError), CFrameReader::EResult::Error) << testCase.pszName;
        EXPECT_FALSE(strError.empty()) << testCase.pszName;
    }
}

TEST(IPCFrameTest, ReaderWaitsForWholeFramesAndStaysBrokenAfterAnError) {
    COrluneIPCMessage message;
    message.Set("control", "2");
    const std::string strTwo = EncodeFrame(1, message) + EncodeFrame(2, message);
    CFrameReader reader;
    CFrame frame;
    std::string strError;
    std::vector<std::uint32_t> serials;
    for (const char c : strTwo) {
        reader.Append(&c, 1);
        while (reader.Next(frame, strError) == CFrameReader::EResult::Frame) {
            serials.push_back(frame.nSerial);
        }
    }
    EXPECT_EQ(serials, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(reader.Pending(), 0u);

    const std::string strBad = U32(0xFFFFFFFFu);
    reader.Append(strBad.data(), strBad.size());
    EXPECT_EQ(reader.Next(frame, strError), CFrameReader::EResult::Error);
    const std::string strGood = EncodeFrame(3, message);
    reader.Append(strGood.data(), strGood.size());
    EXPECT_EQ(reader.Next(frame, strError), CFrameReader::EResult::Error);
}
