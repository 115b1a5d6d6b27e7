#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>

#include "OrluneClassroomFolder.h"
#include "OrluneHTTPClientFactory.h"
#include "OrluneHelpersImpl.h"
#include "OrluneJsonStorage.h"
#include "OrluneLogCapture.h"

namespace {

TEST(OrluneHelpers, JsonStorageIsEmptyAndUsableAtOnce) {
    const COrluneHelpersImpl helpers;
    auto spStorage = helpers.CreateOrluneStorage(orlune::eStorageJson);
    ASSERT_TRUE(spStorage);
    EXPECT_TRUE(std::dynamic_pointer_cast<COrluneJsonStorage>(spStorage));
    std::string strValue;
    EXPECT_FALSE(spStorage->HasPair("classroom"));
    EXPECT_TRUE(spStorage->WritePair("classroom.name", std::string("Math")));
    EXPECT_TRUE(spStorage->ReadPair("classroom.name", strValue));
    EXPECT_EQ(strValue, "Math");
    EXPECT_NE(helpers.CreateOrluneStorage(orlune::eStorageJson), spStorage);
}

TEST(OrluneHelpers, OtherStorageKindsAreRefusedWithAWarning) {
    const COrluneHelpersImpl helpers;
    COrluneLogCapture log;
    EXPECT_FALSE(helpers.CreateOrluneStorage(orlune::eStorageXml));
    EXPECT_FALSE(helpers.CreateOrluneStorage(static_cast<orlune::StorageType>(7)));
    EXPECT_EQ(log.Count("WARNING", "StorageFactory - CreateOrlune Storage - XML type not implemented."), 1u);
    EXPECT_EQ(log.Count("WARNING", "StorageFactory - CreateOrlune Storage - unknown type."), 1u);
}

TEST(OrluneHelpers, NoHttpClientIsMade) {
    const COrluneHelpersImpl helpers;
    EXPECT_FALSE(helpers.CreateHTTPClient(u"", u""));
    EXPECT_FALSE(helpers.CreateHTTPClient(u"https://collect.example", u"agent"));
    EXPECT_FALSE(COrluneHTTPClientFactory::Create(u"https://collect.example", u""));
}

// Sets or unsets an environment variable while it lives.
class CEnvironmentValue {
public:
    CEnvironmentValue(const char* szName, const char* szValue) : m_strName(szName) {
        if (const char* szOld = ::getenv(szName)) {
            m_optOld = szOld;
        }
        if (szValue != nullptr) {
            ::setenv(szName, szValue, 1);
        } else {
            ::unsetenv(szName);
        }
    }
    ~CEnvironmentValue() {
        if (m_optOld) {
            ::setenv(m_strName.c_str(), m_optOld->c_str(), 1);
        } else {
            ::unsetenv(m_strName.c_str());
        }
    }
    CEnvironmentValue(const CEnvironmentValue&) = delete;
    CEnvironmentValue& operator=(const CEnvironmentValue&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_optOld;
};

struct FolderCase {
    const char* szDataHome;  // nullptr: unset
    const char* szExpected;
};

TEST(ClassroomFolder, FollowsTheDataHomeOrFallsBackToTheHomeFolder) {
    CEnvironmentValue home("HOME", "/home/teacher");
    const FolderCase cases[] = {
        {"/data", "/data/Zelto/Orlune/Settings/Classrooms/"},
        {"/data/", "/data/Zelto/Orlune/Settings/Classrooms/"},
        {"/", "/Zelto/Orlune/Settings/Classrooms/"},
        {nullptr, "/home/teacher/.local/share/Zelto/Orlune/Settings/Classrooms/"},
        {"", "/home/teacher/.local/share/Zelto/Orlune/Settings/Classrooms/"},
        {"relative/data", "/home/teacher/.local/share/Zelto/Orlune/Settings/Classrooms/"},
    };
    for (const auto& testCase : cases) {
        CEnvironmentValue dataHome("XDG_DATA_HOME", testCase.szDataHome);
        EXPECT_EQ(orlune::GetClassroomFolder(), testCase.szExpected)
            << (testCase.szDataHome != nullptr ? testCase.szDataHome : "(unset)");
    }
}

TEST(ClassroomFolder, WithoutHomeTheUsersEntryIsUsed) {
    CEnvironmentValue home("HOME", nullptr);
    CEnvironmentValue dataHome("XDG_DATA_HOME", nullptr);
    const std::string strFolder = orlune::GetClassroomFolder();
    ASSERT_FALSE(strFolder.empty());
    EXPECT_EQ(strFolder.front(), '/');
    const std::string strTail = "/.local/share/Zelto/Orlune/Settings/Classrooms/";
    ASSERT_GT(strFolder.size(), strTail.size());
    EXPECT_EQ(strFolder.substr(strFolder.size() - strTail.size()), strTail);
}

}  // namespace
