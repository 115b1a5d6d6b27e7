#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrluneLogCapture.h"
#include "OrluneTempFolderTest.h"
#include "logging/OrluneSystemLog.h"
#include "settings/OrluneMachineFile.h"
#include "settings/OrluneUnreadableMachineFile.h"

namespace {

std::string Plist(const std::string& strEntries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + strEntries +
           "</dict>\n</plist>\n";
}
const std::string kReadable = Plist(
    "<key>AllowOpenEnrollment</key><true/><key>NetworkSettings</key><string>kept</string>"
    "<key>StartupType</key><integer>2</integer>");
const std::string kStrings = Plist(
    "<key>AllowOpenEnrollment</key><string>yes</string><key>NetworkSettings</key><string>kept</string>"
    "<key>StartupType</key><string>2</string>");
const std::vector<std::string> kInstallationKeys = {COrluneMachineFile::kStartupType,
                                                    COrluneMachineFile::kAllowOpenEnrollment};

class UnreadableMachineFileTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        orlune::SetSystemLogSinkForTesting([this](const std::string& strLine) { m_vecSystemLog.push_back(strLine); });
    }
    void TearDown() override {
        orlune::SetSystemLogSinkForTesting(nullptr);
        COrluneTempFolderTest::TearDown();
    }
    bool Keep(const std::vector<std::string>& vecKeys, std::string& strSaid) {
        return COrluneUnreadableMachineFile::KeepBeforeReplacing(PathOf("machine.plist"), vecKeys, strSaid);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> vecNames;
        for (const auto& entry : boost::filesystem::directory_iterator(m_folder)) {
            vecNames.push_back(entry.path().filename().string());
        }
        std::sort(vecNames.begin(), vecNames.end());
        return vecNames;
    }

    std::vector<std::string> m_vecSystemLog;
};

TEST_F(UnreadableMachineFileTest, WhatTheReaderMakesOfEachFile) {
    struct CCase {
        const char* szName;
        std::string strFile;
        const char* szProblem;            // of the file as a whole
        const char* szStartupProblem;     // of "StartupType"
        const char* szEnrollmentProblem;  // of "AllowOpenEnrollment"
    };
    const CCase cases[] = {
        {"readable", kReadable, "", "", ""},
        {"values as strings", kStrings, "", "StartupType holds no integer from 0 to 2",
         "AllowOpenEnrollment holds neither true nor false nor an integer"},
        {"open enrolment as an integer", Plist("<key>AllowOpenEnrollment</key><integer>1</integer>"), "", "", ""},
        {"open enrolment as a real", Plist("<key>AllowOpenEnrollment</key><real>1</real>"), "", "",
         "AllowOpenEnrollment holds neither true nor false nor an integer"},
        {"startup type out of range", Plist("<key>StartupType</key><integer>3</integer>"), "",
         "StartupType holds no integer from 0 to 2", ""},
        {"truncated", kReadable.substr(0, kReadable.size() / 2),
         "it is not a property-list dictionary, in XML or binary form", "", ""},
        {"too large", kReadable + std::string(1024 * 1024, ' '), "it is larger than 1024 KiB", "", ""},
    };
    for (const CCase& oneCase : cases) {
        WriteFile("machine.plist", oneCase.strFile);
        std::string strProblem = "not cleared";
        const auto dict = COrluneMachineFile::Load(PathOf("machine.plist"), strProblem);
        EXPECT_EQ(strProblem, oneCase.szProblem) << oneCase.szName;
        EXPECT_EQ(COrluneMachineFile::ValueProblem(dict, COrluneMachineFile::kStartupType), oneCase.szStartupProblem)
            << oneCase.szName;
        EXPECT_EQ(COrluneMachineFile::ValueProblem(dict, COrluneMachineFile::kAllowOpenEnrollment),
                  oneCase.szEnrollmentProblem)
            << oneCase.szName;
    }
    std::string strProblem = "not cleared";
    COrluneMachineFile::Load(PathOf("absent.plist"), strProblem);
    EXPECT_EQ(strProblem, "");
}

TEST_F(UnreadableMachineFileTest, AFileThatCanBeReadOrIsAbsentIsNotCopied) {
    std::string strSaid = "not cleared";
    EXPECT_TRUE(Keep(kInstallationKeys, strSaid));
    EXPECT_EQ(strSaid, "");
    WriteFile("machine.plist", kReadable);
    EXPECT_TRUE(Keep(kInstallationKeys, strSaid));
    EXPECT_EQ(strSaid, "");
    // A value of a key the writer does not set stays in the file as it is.
    WriteFile("machine.plist", kStrings);
    EXPECT_TRUE(Keep({COrluneMachineFile::kNetworkSettings}, strSaid));
    EXPECT_EQ(strSaid, "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"machine.plist"});
    EXPECT_TRUE(m_vecSystemLog.empty());
}

TEST_F(UnreadableMachineFileTest, AnUnreadableFileIsKeptBesideItselfAndTheSystemLogSaysSo) {
    struct CCase {
        const char* szName;
        std::string strFile;
        const char* szProblem;
    };
    const CCase cases[] = {
        {"truncated", kReadable.substr(0, kReadable.size() / 2), "(it is not a property-list dictionary"},
        {"values as strings", kStrings, "(StartupType holds no integer from 0 to 2)"},
    };
    for (const CCase& oneCase : cases) {
        boost::filesystem::remove_all(m_folder);
        boost::filesystem::create_directories(m_folder);
        m_vecSystemLog.clear();
        WriteFile("machine.plist", oneCase.strFile);
        ::chmod(PathOf("machine.plist").c_str(), 0640);
        COrluneLogCapture capture;
        std::string strSaid;
        EXPECT_TRUE(Keep(kInstallationKeys, strSaid)) << oneCase.szName;
        EXPECT_EQ(ReadFile("machine.plist.unreadable"), oneCase.strFile) << oneCase.szName;
        struct stat st {};
        ASSERT_EQ(::stat(PathOf("machine.plist.unreadable").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << oneCase.szName;
        for (const std::string& strPart :
             {PathOf("machine.plist") + " cannot be read wholly", std::string(oneCase.szProblem),
              "kept as " + PathOf("machine.plist.unreadable")}) {
            EXPECT_NE(strSaid.find(strPart), std::string::npos) << strPart << " in: " << strSaid;
        }
        EXPECT_EQ(m_vecSystemLog, std::vector<std::string>{strSaid}) << oneCase.szName;
        EXPECT_EQ(capture.CountContaining("WARNING", "COrluneUnreadableMachineFile - "), 1u) << oneCase.szName;
        // The file itself is left for the writer to replace.
        EXPECT_EQ(ReadFile("machine.plist"), oneCase.strFile) << oneCase.szName;
    }
}

TEST_F(UnreadableMachineFileTest, EachUnreadableFileIsKeptOnceAndNoneOverwritten) {
    const std::string strFirst = "first, not a property list";
    const std::string strSecond = "second, not a property list";
    std::string strSaid;
    WriteFile("machine.plist", strFirst);
    EXPECT_TRUE(Keep(kInstallationKeys, strSaid));
    // The same file again (a writer that failed after keeping it): no new copy.
    EXPECT_TRUE(Keep(kInstallationKeys, strSaid));
    EXPECT_NE(strSaid.find("kept as " + PathOf("machine.plist.unreadable") + "."), std::string::npos) << strSaid;
    WriteFile("machine.plist", strSecond);
    EXPECT_TRUE(Keep(kInstallationKeys, strSaid));
    EXPECT_NE(strSaid.find("kept as " + PathOf("machine.plist.unreadable.1") + "."), std::string::npos) << strSaid;
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"machine.plist", "machine.plist.unreadable", "machine.plist.unreadable.1"}));
    EXPECT_EQ(ReadFile("machine.plist.unreadable"), strFirst);
    EXPECT_EQ(ReadFile("machine.plist.unreadable.1"), strSecond);
}

TEST_F(UnreadableMachineFileTest, AFileThatCannotBeKeptIsSaidAndRefused) {
    WriteFile("machine.plist", "not a property list");
    // Every name a copy could take is taken by something else.
    for (int n = 0; n < 100; ++n) {
        boost::filesystem::create_directories(m_folder /
                                              ("machine.plist.unreadable" + (n ? "." + std::to_string(n) : "")));
    }
    COrluneLogCapture capture;
    std::string strSaid;
    EXPECT_FALSE(Keep(kInstallationKeys, strSaid));
    EXPECT_NE(strSaid.find("no copy of it could be kept"), std::string::npos) << strSaid;
    EXPECT_EQ(capture.CountContaining("ERROR", "COrluneUnreadableMachineFile - "), 1u);
    EXPECT_EQ(m_vecSystemLog, std::vector<std::string>{strSaid});
}

}  // namespace
