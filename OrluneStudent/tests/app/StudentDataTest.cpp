#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "OrluneChangelogVersion.h"
#include "AnalyticsTestServer.h"
#include "OrluneAppTracker.h"
#include "machine/DesktopIdentity.h"
#include "machine/MacMachineInfo.h"
#include "OrluneLogCapture.h"
#include "settings/OrluneMachineFile.h"
#include "settings/OrlunePlistDictionary.h"
#include "app/StudentData.h"
#include "OrluneVersion.h"

using namespace orlune;

namespace {

class StudentDataTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = orlune::test::MakeTempFolder("orlune-student-data-");
        ASSERT_FALSE(m_root.empty());
        MacMachineInfo::SetRootFolder(m_root.string());
        COrluneMachineFile::SetPathPrefix(m_root.string());
        m_spPreferences = std::make_shared<CStudentPreferences>((m_root / "prefs.plist").string());
    }
    void TearDown() override {
        MacMachineInfo::SetRootFolder("/");
        COrluneMachineFile::SetPathPrefix("");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    void WriteFact(const std::string& strRelative, const std::string& strContent) {
        const auto path = m_root / strRelative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << strContent;
    }

    void SavePreferences(const COrlunePlistDictionary& dict) {
        ASSERT_TRUE(COrluneMachineFile::Save(m_spPreferences->GetPath(), dict));
    }

    std::unique_ptr<CStudentData> MakeData(const std::string& strBundleVersion = "345") {
        return std::make_unique<CStudentData>(m_spPreferences,
                                              CStudentBuildInfo{"2.1", strBundleVersion, "Orlune", "UA-12345678-9"});
    }

    std::filesystem::path m_root;
    std::shared_ptr<CStudentPreferences> m_spPreferences;
};

TEST(StudentDataNames, UserNameIsTheFirstGecosFieldElseTheLogin) {
    struct Case {
        const char* pszGecos;
        const char* pszExpected;
    };
    for (const Case& c : {Case{"Ann Lee,,,", "Ann Lee"}, Case{"", "ann"}, Case{",,,", "ann"},
                          Case{"Ann Lee", "Ann Lee"}, Case{"Ann Lee,Room 4,,", "Ann Lee"}}) {
        EXPECT_EQ(CDesktopIdentity::UserNameFrom(c.pszGecos, "ann"), c.pszExpected) << c.pszGecos;
    }
}

TEST(StudentDataNames, MachineNameIsThePrettyHostNameElseTheHostName) {
    struct Case {
        const char* pszMachineInfo;
        const char* pszExpected;
    };
    for (const Case& c :
         {Case{"PRETTY_HOSTNAME=\"Ann's Laptop\"\nCHASSIS=laptop\n", "Ann's Laptop"},
          Case{"PRETTY_HOSTNAME='Room 4'\n", "Room 4"}, Case{"PRETTY_HOSTNAME=plain\n", "plain"},
          Case{"PRETTY_HOSTNAME=\"say \\\"hi\\\"\"\n", "say \"hi\""}, Case{"PRETTY_HOSTNAME=\n", "host-1"},
          Case{"CHASSIS=laptop\n", "host-1"}, Case{"", "host-1"}}) {
        EXPECT_EQ(CStudentData::MachineNameFrom(c.pszMachineInfo, "host-1"), c.pszExpected) << c.pszMachineInfo;
    }
}

TEST(StudentDataNames, BuildIsTheLeadingNumberTruncated) {
    struct Case {
        const char* pszVersion;
        std::uint32_t nExpected;
    };
    for (const Case& c : {Case{"345.2", 345}, Case{"345", 345}, Case{"abc", 0}, Case{"", 0}, Case{"-3", 0},
                          Case{" 12abc", 12}, Case{"0.9", 0}, Case{"1e3", 1000}, Case{"99999999999", 4294967295u}}) {
        EXPECT_EQ(CStudentData::ParseBuild(c.pszVersion), c.nExpected) << c.pszVersion;
    }
}

// The pupil's application can read neither the firmware's serial number
// nor its UUID (root's alone): the system's machine id is the computer's id
// whatever the firmware holds, and no start logs a failed serial.
TEST_F(StudentDataTest, MachineIdIsTheSystemsMachineIdWhateverTheSerial) {
    WriteFact("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    WriteFact("sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b2c04f4e4d32\n");
    for (const char* pszSerial : {static_cast<const char*>(nullptr), "0", "C02XK1ABJG5H"}) {
        SCOPED_TRACE(pszSerial != nullptr ? pszSerial : "(none)");
        std::filesystem::remove(m_root / "sys/class/dmi/id/product_serial");
        if (pszSerial != nullptr) {
            WriteFact("sys/class/dmi/id/product_serial", std::string(pszSerial) + "\n");
        }
        COrluneLogCapture capture;
        const auto pData = MakeData();
        EXPECT_EQ(pData->GetMachineId(), "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(capture.CountContaining("DEBUG", "serial number"), 0u);
    }
}

TEST_F(StudentDataTest, VersionJoinsBothPartsAndBuildParsesTheBundleVersion) {
    struct Case {
        const char* pszBundle;
        const char* pszVersion;
        std::uint32_t nBuild;
    };
    for (const Case& c : {Case{"345.2", "2.1.345.2", 345}, Case{"abc", "2.1.abc", 0}, Case{"345", "2.1.345", 345}}) {
        const auto pData = MakeData(c.pszBundle);
        EXPECT_EQ(pData->GetAppVersion(), c.pszVersion);
        EXPECT_EQ(pData->GetAppBuild(), c.nBuild) << c.pszBundle;
    }
}

// What the application logs, shows and reports is the packages' version.
TEST_F(StudentDataTest, TheBuildsVersionIsTheChangelogs) {
    const CStudentData data(m_spPreferences, CStudentBuildInfo::FromBuild());
    EXPECT_EQ(data.GetAppVersion(), orlune::test::ChangelogVersion());
    EXPECT_EQ(std::string(orlune::kVersion), orlune::test::ChangelogVersion());
}

TEST_F(StudentDataTest, MachineNameComesFromMachineInfo) {
    WriteFact("etc/machine-info", "PRETTY_HOSTNAME=\"Ann's Laptop\"\n");
    EXPECT_EQ(MakeData()->GetMachineName(), u"Ann's Laptop");
}

TEST_F(StudentDataTest, ConstantsAndCapturedValues) {
    const auto pData = MakeData();
    EXPECT_EQ(pData->GetAppType(), eApplicationOrlune);
    EXPECT_EQ(pData->GetAppName(), "Orlune");
    EXPECT_EQ(pData->GetAnalyticsTrackingId(), "UA-12345678-9");
    EXPECT_EQ(pData->GetAnalyticsTrackingId().size(), 13u);
    EXPECT_EQ(pData->GetFileTransferPort(), 60005);
    EXPECT_EQ(pData->GetRejoinTimeout(), 180);
    EXPECT_EQ(pData->GetRejoinNoInternetTimeout(), 600);
    EXPECT_TRUE(pData->IsInternetAvailable());
    EXPECT_TRUE(pData->GetProxyName().empty());
    EXPECT_TRUE(pData->GetStoragePath().empty());
    EXPECT_FALSE(pData->GetUsername().empty());
}

TEST_F(StudentDataTest, PortsAreReadOnEveryCallAndOnlyValidPortsCount) {
    const auto pData = MakeData();
    EXPECT_EQ(pData->GetConnectorPort(), 60000);
    EXPECT_EQ(pData->GetDiscoveryPort(), 60001);
    EXPECT_EQ(pData->GetThumbnailPort(), 60002);

    COrlunePlistDictionary dict;
    dict.SetUnsigned("ConnectorPort", 61000);
    dict.SetUnsigned("DiscoveryPort", 61001);
    dict.SetUnsigned("ThumbnailPort", 61002);
    SavePreferences(dict);
    EXPECT_EQ(pData->GetConnectorPort(), 61000);
    EXPECT_EQ(pData->GetDiscoveryPort(), 61001);
    EXPECT_EQ(pData->GetThumbnailPort(), 61002);

    dict.SetUnsigned("ConnectorPort", 61010);
    SavePreferences(dict);
    EXPECT_EQ(pData->GetConnectorPort(), 61010);

    struct Case {
        const char* pszName;
        void (*set)(COrlunePlistDictionary&);
    };
    const Case cases[] = {
        {"70000", [](COrlunePlistDictionary& d) { d.SetUnsigned("ConnectorPort", 70000); }},
        {"0", [](COrlunePlistDictionary& d) { d.SetUnsigned("ConnectorPort", 0); }},
        {"text", [](COrlunePlistDictionary& d) { d.SetString("ConnectorPort", "x"); }},
        {"missing", [](COrlunePlistDictionary& d) { d.Remove("ConnectorPort"); }},
    };
    for (const Case& c : cases) {
        c.set(dict);
        SavePreferences(dict);
        EXPECT_EQ(pData->GetConnectorPort(), 60000) << c.pszName;
        EXPECT_EQ(pData->GetDiscoveryPort(), 61001) << c.pszName;
    }
}

TEST_F(StudentDataTest, AnalyticsSettingsAreTakenWhenTheProviderIsMade) {
    const auto pBefore = MakeData();
    EXPECT_TRUE(pBefore->AreAnalyticsEnabled());
    EXPECT_EQ(pBefore->GetAnalyticsClientId(), "");

    COrlunePlistDictionary dict;
    dict.SetBool("AnalyticsDisabled", true);
    dict.SetString("AnalyticsClientId", "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    SavePreferences(dict);
    EXPECT_TRUE(pBefore->AreAnalyticsEnabled());
    EXPECT_EQ(pBefore->GetAnalyticsClientId(), "");

    const auto pAfter = MakeData();
    EXPECT_FALSE(pAfter->AreAnalyticsEnabled());
    EXPECT_EQ(pAfter->GetAnalyticsClientId(), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
}

TEST_F(StudentDataTest, StartupModeIsReadFromTheMachineFileOnEveryCall) {
    const auto pData = MakeData();
    EXPECT_EQ(pData->GetStartupMode(), 0);

    COrlunePlistDictionary dict;
    dict.SetUnsigned("StartupType", 2);
    std::filesystem::create_directories(std::filesystem::path(COrluneMachineFile::GetPath()).parent_path());
    ASSERT_TRUE(COrluneMachineFile::Save(COrluneMachineFile::GetPath(), dict));
    EXPECT_EQ(pData->GetStartupMode(), 2);

    dict.SetString("StartupType", "2");
    ASSERT_TRUE(COrluneMachineFile::Save(COrluneMachineFile::GetPath(), dict));
    EXPECT_EQ(pData->GetStartupMode(), 0);
}

TEST_F(StudentDataTest, NicknameIsEmptyUntilSet) {
    const auto pData = MakeData();
    EXPECT_EQ(pData->GetNickname(), u"");
    pData->SetNickname(u"Annie");
    EXPECT_EQ(pData->GetNickname(), u"Annie");
}

// A build that names no analytics property sends nothing, whatever the
// user's switch says: hits recorded through it never reach the collection
// service (a loopback stand-in), while one from a build that names a
// property does.
TEST_F(StudentDataTest, WithoutAnAnalyticsPropertyNothingIsSent) {
    CAnalyticsTestServer server;
    CAppTrackerSettings settings;
    settings.m_strServerUri = server.GetBaseUri();
    settings.m_shutdownWait = std::chrono::seconds(120);
    COrluneLogCapture capture;
    {
        const auto spData =
            std::make_shared<CStudentData>(m_spPreferences, CStudentBuildInfo{"2.1", "345", "Orlune", ""});
        EXPECT_FALSE(spData->AreAnalyticsEnabled());
        CAppTracker tracker(spData, settings);
        EXPECT_TRUE(tracker.RecordHitEvent(u"Classroom", u"Join", UNSPECIFIED_EVENT_LABEL, 0));
        EXPECT_TRUE(tracker.RecordHitScreenview(u"Main"));
    }
    EXPECT_EQ(capture.Count("INFO",
                            "CStudentData::Init - this build names no analytics property; no usage data is "
                            "sent."),
              1u);
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 0u);
    {
        const std::shared_ptr<CStudentData> spData = MakeData();
        EXPECT_TRUE(spData->AreAnalyticsEnabled());
        CAppTracker marker(spData, settings);
        EXPECT_TRUE(marker.RecordHitEvent(u"marker", u"m", UNSPECIFIED_EVENT_LABEL, 0));
        ASSERT_TRUE(server.WaitForRequests(1));
    }
    const auto requests = server.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].m_strBody.find("tid=UA-12345678-9"), std::string::npos) << requests[0].m_strBody;
    EXPECT_NE(requests[0].m_strBody.find("&ec=marker&ea=m"), std::string::npos) << requests[0].m_strBody;
}

}  // namespace
