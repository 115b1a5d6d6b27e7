#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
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
    const std::string strGood = MachineBinary();
    std::string strBadOffset = strGood;
    strBadOffset[strGood.size() - 32 - 14] = '\x7f';  // an object's offset past the objects
    struct CCase {
        const char* szName;
        std::string strBytes;
    };
    const CCase cases[] = {
        {"shared arrays standing for billions of values", BinaryPlist(vecBomb)},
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

// An ASCII string of any length up to 65535 bytes.
std::string LongAscii(std::size_t nLength) {
    std::string strObject = "\x5f\x11";
    strObject += static_cast<char>(nLength >> 8);
    strObject += static_cast<char>(nLength & 0xff);
    return strObject + std::string(nLength, 'w');
}

// A dictionary and nArrays arrays, each within the one before, the last
// holding an integer: nArrays + 1 containers deep.
std::string DeepBinary(int nArrays) {
    std::vector<std::string> vecObjects = {Dict({1}, {2}), Ascii("X")};
    for (int nLevel = 0; nLevel < nArrays; ++nLevel) {
        vecObjects.push_back(Container(0xa0, {3 + nLevel}));
    }
    vecObjects.push_back(Integer(1));
    return BinaryPlist(vecObjects);
}
std::string DeepXml(int nArrays) {
    std::string strXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>X</key>";
    for (int nLevel = 0; nLevel < nArrays; ++nLevel) {
        strXml += "<array>";
    }
    strXml += "<integer>1</integer>";
    for (int nLevel = 0; nLevel < nArrays; ++nLevel) {
        strXml += "</array>";
    }
    return strXml + "</dict>\n</plist>\n";
}

const char* const kTooDeep = "it is nested deeper than the reader accepts (32 containers, one within another)";

// Both forms are read up to 32 containers that hold something, one within
// another; an empty container is a value and does not count.
TEST(BinaryPlist, BothFormsAreReadToThirtyTwoContainersDeepAndNoDeeper) {
    struct CCase {
        const char* szName;
        std::string strBytes;
        bool bRead;
    };
    const CCase cases[] = {
        {"binary, 32 deep", DeepBinary(31), true},
        {"binary, 33 deep", DeepBinary(32), false},
        {"binary, 32 deep and an empty array within", BinaryPlist([] {
             std::vector<std::string> vecObjects = {Dict({1}, {2}), Ascii("X")};
             for (int nLevel = 0; nLevel < 31; ++nLevel) {
                 vecObjects.push_back(Container(0xa0, {3 + nLevel}));
             }
             vecObjects.push_back(Container(0xa0, {}));
             return vecObjects;
         }()),
         true},
        {"XML, 32 deep", DeepXml(31), true},
        {"XML, 33 deep", DeepXml(32), false},
        {"XML, 32 deep and an empty array within",
         DeepXml(31).replace(DeepXml(31).find("<integer>1</integer>"), 20, "<array/>"), true},
        {"binary, 41 deep", DeepBinary(40), false},
        {"XML, 33 deep with no value inside the last",
         DeepXml(32).replace(DeepXml(32).find("<integer>1</integer>"), 20, "<true/>"), false},
    };
    for (const CCase& oneCase : cases) {
        COrluneLogCapture capture;
        std::string strProblem;
        const auto dict = ParseLogged(oneCase.strBytes, strProblem);
        EXPECT_EQ(dict.Has("X"), oneCase.bRead) << oneCase.szName;
        if (COrluneBinaryPlistBounds::IsBinary(oneCase.strBytes.data(), oneCase.strBytes.size())) {
            // The binary form's own walk decides before anything is built.
            EXPECT_EQ(COrluneBinaryPlistBounds::IsWithinBounds(oneCase.strBytes.data(), oneCase.strBytes.size()),
                      oneCase.bRead)
                << oneCase.szName;
        }
        // Well formed, only too deep: the terminal and the log say so, with the bound.
        EXPECT_EQ(strProblem, oneCase.bRead ? "" : kTooDeep) << oneCase.szName;
        EXPECT_EQ(capture.CountContaining("WARNING", "is nested deeper than 32 containers"), oneCase.bRead ? 0u : 1u)
            << oneCase.szName;
        if (oneCase.bRead) {
            // What is read is written back and read again the same.
            const std::string strXml = dict.ToXml();
            std::string strAgain;
            EXPECT_TRUE(ParseLogged(strXml, strAgain).Equals(dict)) << oneCase.szName;
            EXPECT_EQ(strAgain, "") << oneCase.szName;
        }
    }
}

// Runs work on a thread of 256 KiB of stack and waits for it.
void RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto body = [](void* pWork) -> void* {
        (*static_cast<const std::function<void()>*>(pWork))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// The file of 65,000 nested arrays (975 KB, under the size limit) that the
// library reads but cannot write, copy or free without overflowing the
// stack: refused before a tree of it is built, even on a thread with little
// stack.
TEST(BinaryPlist, AnXmlFileOfSixtyFiveThousandNestedArraysIsRefusedUnbuilt) {
    const std::string strBytes = DeepXml(65000);
    ASSERT_GT(strBytes.size(), 970u * 1000);
    ASSERT_LT(strBytes.size(), 1024u * 1024);
    COrluneLogCapture capture;
    std::string strProblem;
    std::size_t nSize = 1;
    RunOnSmallStack([&] { nSize = ParseLogged(strBytes, strProblem).Size(); });
    EXPECT_EQ(nSize, 0u);
    EXPECT_EQ(strProblem, kTooDeep);
    EXPECT_EQ(capture.CountContaining("WARNING", "is nested deeper than 32 containers"), 1u);
}

// Every value weighs 64 bytes plus the bytes it holds, each time it is
// named; a tree of at most 8 MiB (8,388,608) is read. This one: the top
// dictionary (64) with "X" (65) naming an array (64) that names an array
// (64) sixteen times, which names an array (64) sixteen times, which names
// one 8,110-byte string (8,174) four times; and "Y" (65) with a string of
// nLast bytes (64 + nLast): 17,730 + 1,024 x 8,174 + nLast = 8,387,906 + nLast.
std::string WeighedBinary(std::size_t nLast) {
    return BinaryPlist({Dict({1, 2}, {3, 4}), Ascii("X"), Ascii("Y"), Container(0xa0, std::vector<int>(16, 5)),
                        LongAscii(nLast), Container(0xa0, std::vector<int>(16, 6)),
                        Container(0xa0, std::vector<int>(4, 7)), LongAscii(8110)});
}

TEST(BinaryPlist, ATreeOfEightMebibytesIsWithinTheBoundAndOneByteMoreIsNot) {
    const std::string strAtBound = WeighedBinary(702);
    const std::string strOver = WeighedBinary(703);
    EXPECT_TRUE(COrluneBinaryPlistBounds::IsWithinBounds(strAtBound.data(), strAtBound.size()));
    EXPECT_FALSE(COrluneBinaryPlistBounds::IsWithinBounds(strOver.data(), strOver.size()));
    std::string strProblem;
    EXPECT_EQ(ParseLogged(strAtBound, strProblem).GetString("Y"), std::string(702, 'w'));
    EXPECT_EQ(strProblem, "");
    COrluneLogCapture capture;
    EXPECT_EQ(ParseLogged(strOver, strProblem).Size(), 0u);
    EXPECT_EQ(strProblem, "it is not a property-list dictionary, in XML or binary form");
}

}  // namespace
