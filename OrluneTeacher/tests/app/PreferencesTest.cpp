#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "OrluneLogCapture.h"
#include "OrluneTempFolderTest.h"
#include "OrluneUtilsHelpers.h"
#include "app/TeacherPreferences.h"

using orlune::CTeacherPreferences;

namespace {

// A preference file holding exactly these plist entries (XML fragments).
std::string Plist(const std::string& strEntries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + strEntries +
           "</dict></plist>\n";
}

std::string Int(const std::string& strKey, const std::string& strValue) {
    return "<key>" + strKey + "</key><integer>" + strValue + "</integer>";
}

std::string Str(const std::string& strKey, const std::string& strValue) {
    return "<key>" + strKey + "</key><string>" + strValue + "</string>";
}

class PreferencesTest : public COrluneTempFolderTest {
protected:
    std::string Path() const { return PathOf("zelto/com.zelto.orlune-teacher.plist"); }
    void Write(const std::string& strEntries) {
        boost::filesystem::create_directories(m_folder / "zelto");
        WriteFile("zelto/com.zelto.orlune-teacher.plist", Plist(strEntries));
    }
};

TEST_F(PreferencesTest, TheDefaultPathFollowsXdgConfigHome) {
    const char* pOld = std::getenv("XDG_CONFIG_HOME");
    const std::string strOld = pOld != nullptr ? pOld : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(CTeacherPreferences::DefaultPath(), "/tmp/cfg/zelto/com.zelto.orlune-teacher.plist");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", ::getenv("HOME") != nullptr ? ::getenv("HOME") : "/root", 1);
    EXPECT_EQ(CTeacherPreferences::DefaultPath(),
              std::string(::getenv("HOME")) + "/.config/zelto/com.zelto.orlune-teacher.plist");
    if (pOld != nullptr) {
        ::setenv("XDG_CONFIG_HOME", strOld.c_str(), 1);
    }
}

// Each stored value, as the next launch leaves it (written as integers).
TEST_F(PreferencesTest, LaunchRepairRewritesOnlyMissingWrongTypedOrOutOfRangeValues) {
    struct CCase {
        const char* pKey;
        std::string strStored;  // a plist entry, or "" for missing
        std::int64_t nAfter;
    };
    const CCase cases[] = {
        {"ConnectorPort", Int("ConnectorPort", "0"), 60000},
        {"DemoPort", Int("DemoPort", "70000"), 60003},
        {"TempDismissSeconds", Int("TempDismissSeconds", "-5"), 180},
        {"LoggingLevel", Str("LoggingLevel", "3"), 2},
        {"TempDismissSeconds", Int("TempDismissSeconds", "0"), 0},
        {"LoggingLevel", Int("LoggingLevel", "4"), 4},
        {"LoggingLevel", Int("LoggingLevel", "5"), 2},
        {"DiscoveryPort", "", 60001},
        {"ThumbnailPort", Int("ThumbnailPort", "65535"), 65535},
        {"FileTransferPort", Int("FileTransferPort", "65536"), 60005},
        {"DemoPort", Int("DemoPort", "1"), 1},
    };
    for (const auto& oneCase : cases) {
        SCOPED_TRACE(std::string(oneCase.pKey) + " <- " + oneCase.strStored);
        Write(oneCase.strStored);
        CTeacherPreferences preferences(Path());
        preferences.RepairAtLaunch();
        // A second reader sees what the file holds now, as an integer.
        CTeacherPreferences reader(Path());
        EXPECT_EQ(reader.GetInteger(oneCase.pKey), oneCase.nAfter);
    }
}

TEST_F(PreferencesTest, AValidFileIsNotRewritten) {
    const std::string strClientId = orlune::GenerateGUID();
    std::string strEntries;
    for (const auto& key : CTeacherPreferences::KeyTable()) {
        if (key.bRepairedAtLaunch && key.type == CTeacherPreferences::eType::Integer) {
            strEntries += Int(key.pName, std::to_string(key.nDefault));
        }
    }
    Write(strEntries + Str("AnalyticsClientId", strClientId) + Str("Unknown", "kept"));
    const std::string strBefore = ReadFile("zelto/com.zelto.orlune-teacher.plist");
    CTeacherPreferences(Path()).RepairAtLaunch();
    EXPECT_EQ(ReadFile("zelto/com.zelto.orlune-teacher.plist"), strBefore);
}

TEST_F(PreferencesTest, TheClientIdIsReplacedUnlessItIsAValidGuid) {
    const std::string strValid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    struct CCase {
        std::string strStored;
        bool bKept;
    };
    const CCase cases[] = {
        {"", false},
        {Str("AnalyticsClientId", "00000000-0000-0000-0000-000000000000"), false},
        {Str("AnalyticsClientId", "not a guid"), false},
        {Int("AnalyticsClientId", "12"), false},
        {Str("AnalyticsClientId", strValid), true},
    };
    for (const auto& oneCase : cases) {
        SCOPED_TRACE(oneCase.strStored);
        Write(oneCase.strStored);
        CTeacherPreferences(Path()).RepairAtLaunch();
        const auto strAfter = CTeacherPreferences(Path()).GetString("AnalyticsClientId");
        ASSERT_TRUE(strAfter.has_value());
        EXPECT_TRUE(orlune::VerifyGUID(*strAfter));
        EXPECT_EQ(*strAfter == strValid, oneCase.bKept);
    }
}

TEST_F(PreferencesTest, AFileThatIsNoPlistReadsEmptyWithAWarningAndIsRepaired) {
    boost::filesystem::create_directories(m_folder / "zelto");
    WriteFile("zelto/com.zelto.orlune-teacher.plist", "{\"ConnectorPort\": 5}");
    COrluneLogCapture capture;
    CTeacherPreferences preferences(Path());
    EXPECT_FALSE(preferences.GetInteger("ConnectorPort").has_value());
    preferences.RepairAtLaunch();
    EXPECT_EQ(CTeacherPreferences(Path()).GetInteger("ConnectorPort"), 60000);
    EXPECT_GE(capture.CountContaining("WARNING", Path()), 1u);
}

TEST_F(PreferencesTest, AnEditByAnotherWriterIsSeenAtTheNextRead) {
    Write(Int("ConnectorPort", "1234"));
    CTeacherPreferences preferences(Path());
    EXPECT_EQ(preferences.GetInteger("ConnectorPort"), 1234);
    Write(Int("ConnectorPort", "4321") + Str("DefaultClassroomGUID", "x"));
    EXPECT_EQ(preferences.GetInteger("ConnectorPort"), 4321);
    EXPECT_EQ(preferences.GetString("DefaultClassroomGUID"), "x");
}

TEST_F(PreferencesTest, WritesKeepOtherKeysAndMakeTheFolder) {
    CTeacherPreferences preferences(Path());
    EXPECT_TRUE(preferences.SetString("DefaultClassroomGUID", "abc"));
    EXPECT_TRUE(preferences.SetInteger("ThumbnailZoomLevel", 3));
    CTeacherPreferences reader(Path());
    EXPECT_EQ(reader.GetString("DefaultClassroomGUID"), "abc");
    EXPECT_EQ(reader.GetInteger("ThumbnailZoomLevel"), 3);
}

TEST_F(PreferencesTest, HasDefaultValueComparesUnsigned) {
    Write(Int("A", "-1") + Int("B", "7") + Str("C", "7"));
    CTeacherPreferences preferences(Path());
    EXPECT_FALSE(preferences.hasDefaultValue("A", 0, 10));
    EXPECT_TRUE(preferences.hasDefaultValue("B", 7, 7));
    EXPECT_FALSE(preferences.hasDefaultValue("B", 8, 10));
    EXPECT_FALSE(preferences.hasDefaultValue("C", 0, 10));
    EXPECT_FALSE(preferences.hasDefaultValue("D", 0, 10));
}

TEST_F(PreferencesTest, TheDividerPositionIsARealNumber) {
    CTeacherPreferences preferences(Path());
    EXPECT_FALSE(preferences.GetReal("MainWindowDividerPosition").has_value());
    EXPECT_TRUE(preferences.SetReal("MainWindowDividerPosition", 312.5));
    EXPECT_EQ(CTeacherPreferences(Path()).GetReal("MainWindowDividerPosition"), 312.5);

    struct RealCase {
        const char* szEntry;
        std::optional<double> expected;
    };
    for (const RealCase& c : {
             RealCase{"<real>250.25</real>", 250.25},
             RealCase{"<integer>300</integer>", 300.0},  // a whole number counts
             RealCase{"<string>300</string>", std::nullopt},
             RealCase{"<true/>", std::nullopt},
             RealCase{"<real>nan</real>", std::nullopt},
             RealCase{"<real>inf</real>", std::nullopt},
         }) {
        SCOPED_TRACE(c.szEntry);
        Write(std::string("<key>MainWindowDividerPosition</key>") + c.szEntry);
        EXPECT_EQ(CTeacherPreferences(Path()).GetReal("MainWindowDividerPosition"), c.expected);
    }
}

}  // namespace
