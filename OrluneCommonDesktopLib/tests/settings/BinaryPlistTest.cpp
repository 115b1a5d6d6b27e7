#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OrluneLogCapture.h"
#include "settings/OrluneBinaryPlistBounds.h"
#include "settings/OrluneMachineFile.h"

namespace {

// Encoded objects of the binary form; object numbers are one byte.
std::string Ascii(const std::string& strText) {
    std::string strObject;
    if (strText.size() < 15) {
        strObject += static_cast<char>(0x50 | strText.size());
    } else {
        strObject += "\x5f\x10";
        strObject += static_cast<char>(strText.size());
    }
    return strObject + strText;
}
std::string Container(unsigned char cMarker, const std::vector<int>& vecRefs) {
    std::string strObject;
    if (vecRefs.size() < 15) {
        strObject += static_cast<char>(cMarker | vecRefs.size());
    } else {
        strObject += static_cast<char>(cMarker | 0x0f);
        strObject += '\x10';
        strObject += static_cast<char>(vecRefs.size());
    }
    for (int nRef : vecRefs) {
        strObject += static_cast<char>(nRef);
    }
    return strObject;
}
// Keys first, then the values, as the form lists them.
std::string Dict(const std::vector<int>& vecKeys, const std::vector<int>& vecValues) {
    std::vector<int> vecRefs = vecKeys;
    vecRefs.insert(vecRefs.end(), vecValues.begin(), vecValues.end());
    std::string strObject = Container(0xd0, vecRefs);
    strObject[0] = static_cast<char>(0xd0 | vecKeys.size());
    return strObject;
}
const std::string kTrue("\x09", 1);
std::string Integer(unsigned char cValue) {
    return std::string("\x10", 1) + static_cast<char>(cValue);
}

// The objects, with object 0 on top, as a whole file: header, objects,
// offsets (two bytes each) and trailer.
std::string BinaryPlist(const std::vector<std::string>& vecObjects) {
    std::string strFile = "bplist00";
    std::vector<std::size_t> vecOffsets;
    for (const std::string& strObject : vecObjects) {
        vecOffsets.push_back(strFile.size());
        strFile += strObject;
    }
    const std::size_t nTable = strFile.size();
    for (std::size_t nOffset : vecOffsets) {
        strFile += static_cast<char>(nOffset >> 8);
        strFile += static_cast<char>(nOffset & 0xff);
    }
    std::string strTrailer(32, '\0');
    strTrailer[6] = 2;
    strTrailer[7] = 1;
    strTrailer[15] = static_cast<char>(vecObjects.size());
    strTrailer[30] = static_cast<char>(nTable >> 8);
    strTrailer[31] = static_cast<char>(nTable & 0xff);
    return strFile + strTrailer;
}

// The machine file as a program of another system writes it in binary form.
std::string MachineBinary() {
    return BinaryPlist({Dict({1, 2, 3}, {4, 5, 6}), Ascii("AllowOpenEnrollment"), Ascii("NetworkSettings"),
                        Ascii("StartupType"), kTrue, Ascii("proxy"), Integer(2)});
}

COrlunePlistDictionary ParseLogged(const std::string& strBytes, std::string& strProblem) {
    return COrluneMachineFile::Parse(strBytes.data(), strBytes.size(), "machine.plist", strProblem);
}

TEST(BinaryPlist, TheMachineFileInBinaryFormIsReadByType) {
    COrluneLogCapture capture;
    std::string strProblem = "not cleared";
    const auto dict = ParseLogged(MachineBinary(), strProblem);
    EXPECT_EQ(dict.Size(), 3u);
    EXPECT_EQ(dict.GetInteger("StartupType"), 2);
    EXPECT_EQ(dict.GetBool("AllowOpenEnrollment"), true);
    EXPECT_EQ(dict.GetString("NetworkSettings"), "proxy");
    EXPECT_EQ(strProblem, "");
    EXPECT_EQ(capture.CountContaining("WARNING", ""), 0u);
    // Written back, it is the XML form.
    EXPECT_NE(dict.ToXml().find("<key>StartupType</key>"), std::string::npos);
}

TEST(BinaryPlist, AValueNamedSeveralTimesWithinTheBoundsIsRead) {
    const std::string strBytes =
        BinaryPlist({Dict({1, 2}, {3, 3}), Ascii("NetworkSettings"), Ascii("Copy"), Ascii("shared")});
    std::string strProblem;
    const auto dict = ParseLogged(strBytes, strProblem);
    EXPECT_EQ(dict.GetString("NetworkSettings"), "shared");
    EXPECT_EQ(dict.GetString("Copy"), "shared");
}

// Each of these is refused before the library builds anything of it, or by
// the library, and reads as no settings with one WARNING; none aborts.
TEST(BinaryPlist, FilesThatCannotBeReadSafelyReadAsNothing) {
    // Six arrays, each naming the next forty times: 40^6 values from 300 bytes.
    std::vector<std::string> vecBomb = {Dict({1}, {2}), Ascii("X")};
    for (int nLevel = 0; nLevel < 6; ++nLevel) {
        vecBomb.push_back(Container(0xa0, std::vector<int>(40, 3 + nLevel)));
    }
    vecBomb.push_back(Integer(1));
    // Forty arrays, each within the one before.
    std::vector<std::string> vecDeep = {Dict({1}, {2}), Ascii("X")};
    for (int nLevel = 0; nLevel < 40; ++nLevel) {
        vecDeep.push_back(Container(0xa0, {3 + nLevel}));
    }
    vecDeep.push_back(Integer(1));
    const std::string strGood = MachineBinary();
    std::string strBadOffset = strGood;
    strBadOffset[strGood.size() - 32 - 14] = '\x7f';  // an object's offset past the objects
    struct CCase {
        const char* szName;
        std::string strBytes;
    };
    const CCase cases[] = {
        {"shared arrays standing for billions of values", BinaryPlist(vecBomb)},
        {"arrays deeper than the bound", BinaryPlist(vecDeep)},
        {"an array within itself", BinaryPlist({Dict({1}, {2}), Ascii("X"), Container(0xa0, {2})})},
        {"a UTF-16 string holding a zero character",
         BinaryPlist({Dict({1}, {2}), Ascii("NetworkSettings"), std::string("\x63\x00\xe9\x00\x00\x00\x62", 7)})},
        {"an array as the top", BinaryPlist({Container(0xa0, {1}), Integer(1)})},
        {"a number of no object", BinaryPlist({Dict({1}, {9}), Ascii("X")})},
        {"an offset past the objects", strBadOffset},
        {"the first half", strGood.substr(0, strGood.size() / 2)},
        {"all but the last byte", strGood.substr(0, strGood.size() - 1)},
        {"the header alone", "bplist00"},
    };
    for (const CCase& oneCase : cases) {
        COrluneLogCapture capture;
        std::string strProblem;
        EXPECT_EQ(ParseLogged(oneCase.strBytes, strProblem).Size(), 0u) << oneCase.szName;
        EXPECT_EQ(strProblem, "it is not a property-list dictionary, in XML or binary form") << oneCase.szName;
        EXPECT_EQ(capture.CountContaining("WARNING", "is not a property-list dictionary"), 1u) << oneCase.szName;
    }
    EXPECT_FALSE(COrluneBinaryPlistBounds::IsWithinBounds(cases[0].strBytes.data(), cases[0].strBytes.size()));
    EXPECT_TRUE(COrluneBinaryPlistBounds::IsWithinBounds(strGood.data(), strGood.size()));
}

}  // namespace
