#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

#include "conversions/OrluneEntityHelpers.h"
#include "OrluneEntityInfoImpl.h"
#include "OrluneEntityUserImpl.h"
#include "OrluneLogCapture.h"
#include "logging/OrluneLogHelpers.h"
#include "settings/OrluneSpecialFolders.h"
#include "conversions/OrluneQtStringConversions.h"
#include "OrluneTempFolderTest.h"

using orlune::OrluneSpecialFolders;

TEST(StringHelpersTest, AsciiOnlyConversion) {
    EXPECT_EQ(orlune_utils::stringFromNSString(QString::fromUtf8("Zoë Martin")), "");
    EXPECT_EQ(orlune_utils::stringFromNSString(QStringLiteral("Zoe Martin")), "Zoe Martin");
    EXPECT_EQ(orlune_utils::stringFromNSString(QString()), "");
    EXPECT_EQ(orlune_utils::NSStringFromString(std::string("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_EQ(orlune_utils::NSStringFromString("caf\xc3\xa9"), QString());
}

TEST(StringHelpersTest, Utf16CodeUnitsRoundTrip) {
    const QString strName = QString::fromUtf8("Zoë \xf0\x9f\x98\x80");
    const orlune::q_string u16 = orlune_utils::u16stringFromNSString(strName);
    EXPECT_EQ(u16.size(), 6u);  // four letters and a surrogate pair
    EXPECT_EQ(orlune_utils::NSStringFromU16String(u16), strName);
}

namespace {

class CStudentWithMachine : public COrluneEntityUserImpl, public COrluneEntityInfoImpl {};

}  // namespace

TEST(EntityHelpersTest, StudentWithoutMachineSideHasNineKeys) {
    auto pUser = std::make_shared<COrluneEntityUserImpl>();
    pUser->SetId("{GUID-1}");
    pUser->SetConnected(true);
    pUser->SetPersistent(false);
    const QVariantMap mapInfo = orlune_utils::studentInfoFromEntityUser(pUser);
    EXPECT_EQ(mapInfo.size(), 9);
    EXPECT_EQ(mapInfo.value("StudentID").toString(), "{GUID-1}");
    EXPECT_EQ(mapInfo.value("StudentName").toString(), "");
    EXPECT_EQ(mapInfo.value("StudentMachineId").toString(), "");
    EXPECT_EQ(mapInfo.value("StudentOSVersion").toString(), "");
    EXPECT_EQ(mapInfo.value("StudentMCSId").toUInt(), 0u);
    EXPECT_EQ(mapInfo.value("StudentIP").toUInt(), 0u);
    EXPECT_EQ(mapInfo.value("StudentMAC").toLongLong(), 0);
    EXPECT_TRUE(mapInfo.value("StudentIsConnected").toBool());
    EXPECT_FALSE(mapInfo.value("StudentIsAddedByTeacher").toBool());
    EXPECT_EQ(orlune_utils::cloneStudentInfo(mapInfo), mapInfo);
}

TEST(EntityHelpersTest, MachineSideValuesKeepTheirTypes) {
    auto pStudent = std::make_shared<CStudentWithMachine>();
    pStudent->SetId("{GUID-2}");
    pStudent->SetPersistent(true);
    pStudent->SetMachineName(u"Zoë's laptop");
    pStudent->SetMachineId("M-2");
    pStudent->SetMCSId(40000);
    pStudent->SetIPAddress(0x0100007Fu);
    pStudent->SetMACAddress(0x0000A1B2C3D4E5F6ull);
    pStudent->SetOSName(u"Debian GNU/Linux bookworm");
    const QVariantMap mapInfo =
        orlune_utils::studentInfoFromEntityUser(std::static_pointer_cast<COrluneEntityUserImpl>(pStudent));
    EXPECT_EQ(mapInfo.size(), 9);
    EXPECT_EQ(mapInfo.value("StudentName").toString(), QString::fromUtf8("Zoë's laptop"));
    EXPECT_EQ(mapInfo.value("StudentMachineId").toString(), "M-2");
    // An MCS id above 32767 stays the same number.
    EXPECT_EQ(mapInfo.value("StudentMCSId").typeId(), QMetaType::UShort);
    EXPECT_EQ(mapInfo.value("StudentMCSId").toUInt(), 40000u);
    EXPECT_EQ(mapInfo.value("StudentIP").toUInt(), 0x0100007Fu);
    EXPECT_EQ(mapInfo.value("StudentMAC").toLongLong(), 0x0000A1B2C3D4E5F6ll);
    EXPECT_EQ(mapInfo.value("StudentOSVersion").toString(), "Debian GNU/Linux bookworm");
    EXPECT_TRUE(mapInfo.value("StudentIsAddedByTeacher").toBool());
}

TEST(EntityHelpersTest, NoStudentGivesNoKeys) {
    EXPECT_TRUE(orlune_utils::studentInfoFromEntityUser(nullptr).isEmpty());
}

TEST(LogHelpersTest, LinesKeepUtf8AndTheirSeverity) {
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    orlune_utils::LogNSStringInfo("Classroom settings path", QString::fromUtf8("/home/zoë"), "ctx");
    orlune_utils::LogNSError(orlune::MakeSpecialFolderError(orlune::SpecialFolderError::PathNotFound), "ctx1");
    orlune_utils::LogNSErrorAsWarning(std::make_error_code(std::errc::permission_denied), "ctx2");
    orlune_utils::LogNSErrorAsInfo(std::make_error_code(std::errc::permission_denied), "ctx3");
    EXPECT_EQ(capture.Count("INFO", "ctx Classroom settings path: /home/zoë"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "ctx1 Path not found"), 1u);
    EXPECT_EQ(capture.Count("WARNING", "ctx2 Permission denied"), 1u);
    EXPECT_EQ(capture.Count("INFO", "ctx3 Permission denied"), 1u);
}

class SpecialFoldersTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        const char* szOld = ::getenv("XDG_DATA_HOME");
        m_strOldData = szOld != nullptr ? std::optional<std::string>(szOld) : std::nullopt;
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
        OrluneSpecialFolders::SetLocalMachineDataFolder(PathOf("varlib"));
    }
    void TearDown() override {
        if (m_strOldData) {
            ::setenv("XDG_DATA_HOME", m_strOldData->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        OrluneSpecialFolders::SetLocalMachineDataFolder("/var/lib");
        COrluneTempFolderTest::TearDown();
    }
    std::optional<std::string> m_strOldData;
};

TEST_F(SpecialFoldersTest, MissingFolderWithoutCreationGivesNoPathAndNoError) {
    std::error_code error;
    EXPECT_EQ(OrluneSpecialFolders::getOrluneCurrentUserClassroomSettingsPath(false, error), std::nullopt);
    EXPECT_FALSE(error);
    EXPECT_FALSE(boost::filesystem::exists(m_folder / "data"));
}

TEST_F(SpecialFoldersTest, CreationMakesTheFolderWithItsParents) {
    std::error_code error;
    const std::string strExpected = PathOf("data/Zelto/Orlune/Settings/Classrooms");
    EXPECT_EQ(OrluneSpecialFolders::getOrluneCurrentUserClassroomSettingsPath(true, error), strExpected);
    EXPECT_FALSE(error);
    EXPECT_TRUE(boost::filesystem::is_directory(strExpected));
    // Found again without creation.
    EXPECT_EQ(OrluneSpecialFolders::getOrluneCurrentUserClassroomSettingsPath(false, error), strExpected);
    EXPECT_EQ(OrluneSpecialFolders::getOrluneLocalMachineClassroomSettingsPath(true, error),
              PathOf("varlib/Zelto/Orlune/Settings/Classrooms"));
    EXPECT_EQ(OrluneSpecialFolders::getLocalMachineApplicationSupportDirectory(error), PathOf("varlib"));
    EXPECT_EQ(OrluneSpecialFolders::getCurrentUserApplicationSupportDirectory(error), PathOf("data"));
}

TEST_F(SpecialFoldersTest, AFileInItsPlaceGivesNoPathAndTheLoggedError) {
    boost::filesystem::create_directories(m_folder / "data/Zelto/Orlune/Settings");
    WriteFile("data/Zelto/Orlune/Settings/Classrooms", "not a folder");
    COrluneLogCapture capture;
    std::error_code error;
    EXPECT_EQ(OrluneSpecialFolders::getOrluneCurrentUserClassroomSettingsPath(true, error), std::nullopt);
    EXPECT_TRUE(error);
    EXPECT_EQ(capture.CountContaining("ERROR", "+[OrluneSpecialFolders getOrluneCurrentUserClassroomSettingsPath::] "),
              1u);
    EXPECT_EQ(capture.Count("INFO",
                            "+[OrluneSpecialFolders findApplicationSupportPathInDomain:error:] "
                            "Application Support path: " +
                                PathOf("data")),
              1u);
}

TEST_F(SpecialFoldersTest, AnUnknownDomainIsPathNotFound) {
    std::error_code error;
    EXPECT_EQ(OrluneSpecialFolders::findOrluneClassroomSettingsPathInDomain(7, true, error), std::nullopt);
    EXPECT_EQ(error, orlune::MakeSpecialFolderError(orlune::SpecialFolderError::PathNotFound));
    EXPECT_STREQ(error.category().name(), "SpecialFolderErrorDomain");
}
