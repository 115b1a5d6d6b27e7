#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "OrluneGuid.h"
#include "OrluneTestLogLines.h"
#include "OrluneUtilsHelpers.h"

namespace {

const char* const kParseFailure = "ERROR COrluneGuid failed to create GUID from string";

bool IsUpperGuidText(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (hyphen ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

TEST(OrluneGuid, NullGuidText) {
    EXPECT_EQ(COrluneGuid(orlune::q_GUID_NULL).ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(std::string(orlune::q_str_GUID_NULL), "00000000-0000-0000-0000-000000000000");

    COrluneLogCapture capture;
    EXPECT_FALSE(orlune::VerifyGUID(orlune::q_str_GUID_NULL));
    EXPECT_TRUE(LogLines(capture).empty());  // parses fine, merely null
}

TEST(OrluneGuid, FieldsAreWrittenMostSignificantDigitFirst) {
    const orlune::q_GUID guid{0x01234567u, 0x89ABu, 0xCDEFu, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(COrluneGuid(guid).ToString(), "01234567-89AB-CDEF-0123-456789ABCDEF");

    const COrluneGuid parsed(std::string("01234567-89ab-cdef-0123-456789abcdef"));
    EXPECT_TRUE(parsed.GetGUID() == guid);
    EXPECT_EQ(parsed.ToString(), "01234567-89AB-CDEF-0123-456789ABCDEF");
}

TEST(OrluneGuid, SixteenByteFormRoundTrips) {
    const orlune::q_GUID guid{0xA1B2C3D4u, 0xE5F6u, 0x0718u, {0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90}};
    orlune::q_UUID_bytes bytes{};
    orlune::convertUUID2GUID(guid, bytes);
    const orlune::q_UUID_bytes expected{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18,
                                        0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90};
    EXPECT_EQ(bytes, expected);
    orlune::q_GUID back{};
    orlune::convertUUID2GUID(bytes, back);
    EXPECT_TRUE(back == guid);
}

TEST(OrluneGuid, InvalidTextGivesNullGuidAndOneErrorLine) {
    const std::string valid = "01234567-89AB-CDEF-0123-456789ABCDEF";
    const std::string cases[] = {
        "",
        valid.substr(0, 35),
        valid + "0",
        "0123456-789AB-CDEF-0123-456789ABCDEF",  // hyphen out of place
        "0123456G-89AB-CDEF-0123-456789ABCDEF",  // not hexadecimal
        valid.substr(0, 35) + std::string(1, '\0'),
        valid + std::string(1, '\0') + "junk",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        {
            COrluneLogCapture capture(orlune::eError);
            const COrluneGuid guid(text);
            EXPECT_TRUE(guid.IsNull());
            EXPECT_EQ(guid.ToString(), orlune::q_str_GUID_NULL);
            EXPECT_EQ(LogLines(capture), std::vector<std::string>{kParseFailure});
        }
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(orlune::VerifyGUID(text));
        EXPECT_EQ(LogLines(capture), std::vector<std::string>{kParseFailure});
    }
}

TEST(OrluneGuid, CreatedGuidsAreRandomAndVerify) {
    const orlune::q_GUID first = COrluneGuid::CreateGuid();
    const orlune::q_GUID second = COrluneGuid::CreateGuid();
    EXPECT_FALSE(first == orlune::q_GUID_NULL);
    EXPECT_FALSE(first == second);
    EXPECT_EQ(first.Data3 >> 12, 4u);  // random-based

    const std::string text = COrluneGuid(first).ToString();
    EXPECT_TRUE(IsUpperGuidText(text)) << text;
    EXPECT_TRUE(COrluneGuid(text).GetGUID() == first);

    const std::string generated = orlune::GenerateGUID();
    EXPECT_TRUE(IsUpperGuidText(generated)) << generated;
    EXPECT_TRUE(orlune::VerifyGUID(generated));
    EXPECT_NE(generated, orlune::GenerateGUID());
}

TEST(OrluneGuid, CopyAndAssign) {
    const orlune::q_GUID value = COrluneGuid::CreateGuid();
    COrluneGuid guid(orlune::q_GUID_NULL);
    guid = value;
    const COrluneGuid copy(guid);
    COrluneGuid assigned(orlune::q_GUID_NULL);
    assigned = copy;
    EXPECT_TRUE(assigned.GetGUID() == value);
    EXPECT_EQ(assigned.ToString(), COrluneGuid(value).ToString());
}

}  // namespace
