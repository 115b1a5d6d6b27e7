#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "OrluneChangelogVersion.h"
#include "machine/MacMachineInfo.h"
#include "OrluneLogCapture.h"
#include "OrluneTempFolderTest.h"
#include "app/TeacherData.h"

using orlune::CTeacherData;
using orlune::CTeacherPreferences;
using orlune::MacMachineInfo;

namespace {

const char* const kDebugLine =
    "CTeacherData::InitMachineId failed to get system serial number; that currently happens on VMs";

class TeacherDataTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        m_strOldRoot = MacMachineInfo::GetRootFolder();
        boost::filesystem::create_directories(m_folder / "root/etc");
        boost::filesystem::create_directories(m_folder / "root/sys/class/dmi/id");
        WriteFile("root/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
        WriteFile("root/etc/machine-info", "PRETTY_HOSTNAME=\"Salle Ünë\"\n");
        MacMachineInfo::SetRootFolder(PathOf("root"));
        m_spPreferences = std::make_shared<CTeacherPreferences>(PathOf("prefs.plist"));
    }
    void TearDown() override {
        MacMachineInfo::SetRootFolder(m_strOldRoot);
        COrluneTempFolderTest::TearDown();
    }
    std::unique_ptr<CTeacherData> Make(const std::string& strBuild = "345") {
        return std::make_unique<CTeacherData>(m_spPreferences,
                                              orlune::CTeacherBuildInfo{"2.1", strBuild, "Orlune Teacher", "T"});
    }

    std::string m_strOldRoot;
    std::shared_ptr<CTeacherPreferences> m_spPreferences;
};

TEST_F(TeacherDataTest, AMissingOrZeroSerialGivesTheMachineIdWithADebugLine) {
    const std::string strMachineId = *MacMachineInfo::GetHardwareUUID();
    struct CCase {
        const char* pSerial;  // null: no serial file
        std::string strId;
        std::size_t nDebugLines;
    };
    const CCase cases[] = {{nullptr, strMachineId, 1}, {"0", strMachineId, 1}, {"C02XK1ABJG5H", "C02XK1ABJG5H", 0}};
    for (const auto& oneCase : cases) {
        SCOPED_TRACE(oneCase.pSerial != nullptr ? oneCase.pSerial : "none");
        boost::filesystem::remove(m_folder / "root/sys/class/dmi/id/product_serial");
        if (oneCase.pSerial != nullptr) {
            WriteFile("root/sys/class/dmi/id/product_serial", std::string(oneCase.pSerial) + "\n");
        }
        COrluneLogCapture capture;
        EXPECT_EQ(Make()->GetMachineId(), oneCase.strId);
        EXPECT_EQ(capture.Count("DEBUG", kDebugLine), oneCase.nDebugLines);
    }
}

TEST_F(TeacherDataTest, TheBuildIsTheIntegerPartOfTheBundleVersion) {
    const std::pair<std::string, std::uint32_t> cases[] = {{"345", 345}, {"345.2", 345}, {"abc", 0}, {"", 0}};
    for (const auto& [strBuild, nBuild] : cases) {
        SCOPED_TRACE(strBuild);
        auto spData = Make(strBuild);
        EXPECT_EQ(spData->GetAppBuild(), nBuild);
        EXPECT_EQ(spData->GetAppVersion(), "2.1." + strBuild);
    }
}

// What the application logs and its About box shows is the packages' version.
TEST_F(TeacherDataTest, TheBuildsVersionIsTheChangelogs) {
    const CTeacherData data(m_spPreferences, orlune::CTeacherBuildInfo::FromBuild());
    EXPECT_EQ(data.GetAppVersion(), orlune::test::ChangelogVersion());
}

TEST_F(TeacherDataTest, IdentityAndConstants) {
    auto spData = Make();
    EXPECT_EQ(spData->GetMachineName(), u"Salle Ünë");
    EXPECT_EQ(spData->GetAppName(), "Orlune Teacher");
    EXPECT_EQ(spData->GetAppType(), orlune::eApplicationOrlune);
    EXPECT_EQ(spData->GetThumbnailInterval(), 3);
    EXPECT_EQ(spData->GetAnalyticsTrackingId(), "T");
    EXPECT_TRUE(spData->GetProxyName().empty());
    EXPECT_FALSE(spData->GetScreenResolution().empty());
}

TEST_F(TeacherDataTest, PortsAreReadOnEveryCallAndOutOfRangeGivesTheDefault) {
    auto spData = Make();
    EXPECT_EQ(spData->GetConnectorPort(), 60000);  // missing: the default, silently
    m_spPreferences->SetInteger("ConnectorPort", 61000);
    m_spPreferences->SetInteger("DemoPort", 61003);
    m_spPreferences->SetInteger("TempDismissSeconds", 30);
    EXPECT_EQ(spData->GetConnectorPort(), 61000);
    EXPECT_EQ(spData->GetDemoPort(), 61003);
    EXPECT_EQ(spData->GetDismissTime(), 30);

    COrluneLogCapture capture;
    m_spPreferences->SetInteger("ConnectorPort", 70000);
    m_spPreferences->SetInteger("ThumbnailPort", 0);
    EXPECT_EQ(spData->GetConnectorPort(), 60000);
    EXPECT_EQ(spData->GetThumbnailPort(), 60002);
    EXPECT_EQ(capture.CountContaining("WARNING", "ConnectorPort holds 70000"), 1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "ThumbnailPort holds 0"), 1u);
}

TEST_F(TeacherDataTest, AnalyticsSettingsAreReadOnce) {
    EXPECT_TRUE(Make()->AreAnalyticsEnabled());  // no key: enabled
    m_spPreferences->SetString("AnalyticsClientId", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    auto spData = Make();
    // AnalyticsDisabled = true, written as a boolean by an administrator.
    WriteFile("prefs.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>AnalyticsDisabled</key><true/>"
              "<key>AnalyticsClientId</key><string>other</string></dict></plist>");
    EXPECT_TRUE(spData->AreAnalyticsEnabled());
    EXPECT_EQ(spData->GetAnalyticsClientId(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    auto spNext = Make();
    EXPECT_FALSE(spNext->AreAnalyticsEnabled());
    EXPECT_EQ(spNext->GetAnalyticsClientId(), "other");
}

// A build that names no analytics property keeps analytics off, whatever
// the user's switch says.
TEST_F(TeacherDataTest, AnalyticsStayOffWithoutAProperty) {
    COrluneLogCapture capture;
    const auto spData =
        std::make_unique<CTeacherData>(m_spPreferences, orlune::CTeacherBuildInfo{"2.1", "345", "Orlune Teacher", ""});
    EXPECT_FALSE(spData->AreAnalyticsEnabled());
    EXPECT_EQ(spData->GetAnalyticsTrackingId(), "");
    EXPECT_EQ(capture.Count("INFO",
                            "CTeacherData::Init - this build names no analytics property; no usage data is "
                            "sent."),
              1u);
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 0u);
    EXPECT_TRUE(Make()->AreAnalyticsEnabled());
}

}  // namespace
