#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "machine/MacMachineInfo.h"
#include "OrluneTempFolderTest.h"

using orlune::MacMachineInfo;

TEST(MachineInfoTest, VersionToName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10.12", "Sierra"},    {"10.9", "Mavericks"},    {"10.10", "Yosemite"}, {"10.11.6", "El Capitan"},
        {"10.13.1", "Unknown"}, {"10.12.1.2", "Unknown"}, {"", "Unknown"},       {"12", "Unknown"},
    };
    for (const auto& [strVersion, strName] : cases) {
        EXPECT_EQ(MacMachineInfo::OSNameForVersion(strVersion), strName) << strVersion;
    }
}

TEST(MachineInfoTest, ScreenResolutionText) {
    EXPECT_EQ(MacMachineInfo::GetScreenResolutionText({QSizeF(1440, 900), QSizeF(1920, 1080)}), "1440x900-1920x1080");
    EXPECT_EQ(MacMachineInfo::GetScreenResolutionText({}), "");
}

TEST(MachineInfoTest, ScreensOfTheRunningApplicationPrimaryFirst) {
    const std::string strText = MacMachineInfo::GetScreenResolution();
    EXPECT_TRUE(std::regex_match(strText, std::regex(R"(\d+x\d+(-\d+x\d+)*)"))) << strText;
}

class MachineFactsTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        MacMachineInfo::SetRootFolder(m_folder.string());
    }
    void TearDown() override {
        MacMachineInfo::SetRootFolder("/");
        COrluneTempFolderTest::TearDown();
    }
    void Put(const std::string& strRelative, const std::string& strContent) {
        boost::filesystem::create_directories((m_folder / strRelative).parent_path());
        WriteFile(strRelative, strContent);
    }
};

TEST_F(MachineFactsTest, OsReleaseWithCodename) {
    Put("etc/os-release",
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=\"12\"\nVERSION_CODENAME=bookworm\nID=debian\n");
    EXPECT_EQ(MacMachineInfo::GetOSVersion(), "12");
    EXPECT_EQ(MacMachineInfo::GetOSName(), "Debian GNU/Linux bookworm");
}

TEST_F(MachineFactsTest, OsReleaseWithoutCodenameUsesTheVersionTable) {
    Put("usr/lib/os-release", "# comment\nNAME='Some \"OS\"'\nVERSION_ID=10.12\n");
    EXPECT_EQ(MacMachineInfo::GetOSVersion(), "10.12");
    EXPECT_EQ(MacMachineInfo::GetOSName(), "Some \"OS\" Sierra");
}

TEST_F(MachineFactsTest, MissingOsRelease) {
    EXPECT_EQ(MacMachineInfo::GetOSVersion(), std::nullopt);
    EXPECT_EQ(MacMachineInfo::GetOSName(), " Unknown");
}

TEST_F(MachineFactsTest, IdentityChain) {
    struct Case {
        const char* szName;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> serial;
        std::optional<std::string> uuid;
        std::optional<std::string> model;
    };
    const std::vector<Case> cases = {
        {"everything readable",
         {{"sys/class/dmi/id/product_serial", "SER-1\n"},
          {"sys/class/dmi/id/product_uuid", "4C4C4544-0042\n"},
          {"sys/class/dmi/id/product_name", "Latitude 5520\n"},
          {"etc/machine-id", "0123abcd\n"}},
         "SER-1",
         "4C4C4544-0042",
         "Latitude 5520"},
        {"root-only firmware ids fall back to the machine id",
         {{"sys/class/dmi/id/product_name", "Box\n"}, {"etc/machine-id", "0123abcd\n"}},
         std::nullopt,
         "0123abcd",
         "Box"},
        {"blank files count as missing",
         {{"sys/class/dmi/id/product_serial", " \n"}, {"etc/machine-id", "\n"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"nothing at all", {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        boost::filesystem::remove_all(m_folder);
        boost::filesystem::create_directories(m_folder);
        for (const auto& [strPath, strContent] : c.files) {
            Put(strPath, strContent);
        }
        EXPECT_EQ(MacMachineInfo::GetSystemSerialNumber(), c.serial) << c.szName;
        EXPECT_EQ(MacMachineInfo::GetHardwareUUID(), c.uuid) << c.szName;
        EXPECT_EQ(MacMachineInfo::GetDeviceModel(), c.model) << c.szName;
    }
}

TEST_F(MachineFactsTest, PropertyNamesCannotLeaveTheFirmwareFolder) {
    Put("etc/machine-id", "0123abcd\n");
    EXPECT_EQ(MacMachineInfo::getRegistryProperty("../../../../etc/machine-id"), std::nullopt);
    EXPECT_EQ(MacMachineInfo::getRegistryProperty(""), std::nullopt);
}
