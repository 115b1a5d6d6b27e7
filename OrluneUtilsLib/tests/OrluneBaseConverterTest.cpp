#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "OrluneBaseConverter.h"
#include "OrluneTestLogLines.h"
#include "OrluneUtilsHelpers.h"

namespace {

// The first octet goes into the least significant byte.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return a | (b << 8) | (c << 16) | (d << 24);
}

const char* const kInvalidCode = "ERROR orlune::Base36IPDecode - invalid code parameter";

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(OrluneBaseConverter, Base36Numbers) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {35, "Z"}, {36, "10"}, {1295, "ZZ"}, {167880896, "2RY9Q8"}, {4294967295u, "1Z141Z3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(orlune::ConvertToBase36(c.value), c.text);
        EXPECT_EQ(orlune::ConvertFromBase36(c.text), c.value);
    }
    // No validation and 32-bit wrap-around: callers check outside text.
    EXPECT_EQ(orlune::ConvertFromBase36("1Z141Z4"), 0u);
}

TEST(OrluneBaseConverter, AddressCodesRoundTrip) {
    const struct {
        std::uint32_t address;
        const char* digits;
    } cases[] = {
        {Ip(192, 168, 1, 10), "02RY9Q8"},
        {Ip(10, 0, 0, 1), "009ZLE2"},
        {Ip(255, 255, 255, 255), "1Z141Z3"},
    };
    static_assert(Ip(192, 168, 1, 10) == 167880896u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        std::string code;
        ASSERT_TRUE(orlune::Base36IPEncode(c.address, code));
        ASSERT_EQ(code.size(), 8u);
        EXPECT_NE(std::strchr(orlune::charsetBase36, code[0]), nullptr);
        EXPECT_EQ(code.substr(1), c.digits);

        const std::string variants[] = {code, Lower(code), std::string("Z") + c.digits,
                                        std::string("a") + Lower(c.digits)};
        for (const std::string& variant : variants) {
            std::uint32_t address = 0;
            EXPECT_TRUE(orlune::Base36IPDecode(address, variant)) << variant;
            EXPECT_EQ(address, c.address) << variant;
        }
    }
}

TEST(OrluneBaseConverter, EncodeRefusesZeroAddress) {
    std::string code = "unchanged";
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(orlune::Base36IPEncode(0, code));
    EXPECT_EQ(code, "unchanged");
    EXPECT_EQ(LogLines(capture), std::vector<std::string>{"ERROR orlune::Base36IPEncode - invalid IP parameter"});
}

TEST(OrluneBaseConverter, DecodeEdgeCases) {
    std::uint32_t address = 1;
    {
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(orlune::Base36IPDecode(address, "02RY9Q8"));  // seven characters
        EXPECT_EQ(address, 0u);
        EXPECT_EQ(LogLines(capture), std::vector<std::string>{kInvalidCode});
    }
    address = 1;
    EXPECT_TRUE(orlune::Base36IPDecode(address, "K0000000"));
    EXPECT_EQ(address, 0u);
    // Extra leading zeros carry no value.
    EXPECT_TRUE(orlune::Base36IPDecode(address, "K00000002ry9q8"));
    EXPECT_EQ(address, Ip(192, 168, 1, 10));
}

TEST(OrluneBaseConverter, DecodeRefusesTyposAndOverflow) {
    const char* const cases[] = {
        "K02RY9Q!",    // punctuation
        "K02 Y9Q8",    // blank
        "-02RY9Q8",    // first character outside the alphabet
        "K02RY9Q8\n",  // trailing control character
        "K1Z141Z4",    // 2^32
        "K100000000",  // far above 32 bits
        "K1Z141Z30",   // longer than any address
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::uint32_t address = 7;
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(orlune::Base36IPDecode(address, text));
        EXPECT_EQ(address, 0u);
        EXPECT_EQ(LogLines(capture), std::vector<std::string>{kInvalidCode});
    }
    std::uint32_t address = 7;
    EXPECT_FALSE(orlune::Base36IPDecode(address, std::string("K02RY9Q8") + '\0'));
    EXPECT_EQ(address, 0u);
}

TEST(OrluneBaseConverter, VerifyCodeAcceptsPrivateAddressesOnly) {
    const struct {
        std::uint32_t address;
        bool isPrivate;
        const char* text;
    } cases[] = {
        {Ip(10, 0, 0, 1), true, "10.0.0.1"},
        {Ip(172, 16, 0, 1), true, "172.16.0.1"},
        {Ip(172, 31, 255, 255), true, "172.31.255.255"},
        {Ip(192, 168, 0, 1), true, "192.168.0.1"},
        {Ip(172, 32, 0, 1), false, "172.32.0.1"},
        {Ip(172, 15, 0, 1), false, "172.15.0.1"},
        {Ip(192, 169, 0, 1), false, "192.169.0.1"},
        {Ip(8, 8, 8, 8), false, "8.8.8.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string code;
        ASSERT_TRUE(orlune::Base36IPEncode(c.address, code));
        // A private address is reported at INFO, any other at WARNING.
        const std::string expected =
            std::string(c.isPrivate ? "INFO" : "WARNING") + " orlune::VerifyCode - decoded IP address is " + c.text;
        COrluneLogCapture capture;
        EXPECT_EQ(orlune::VerifyCode(code), c.isPrivate);
        EXPECT_EQ(LogLines(capture), std::vector<std::string>{expected});
    }
    EXPECT_FALSE(orlune::VerifyCode("K0000000"));
    EXPECT_FALSE(orlune::VerifyCode("short"));
}

}  // namespace
