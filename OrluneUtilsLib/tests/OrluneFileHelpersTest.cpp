#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "OrluneFileHelpers.h"
#include "OrluneTempFolderTest.h"

namespace fs = boost::filesystem;

namespace {

class OrluneFileHelpersTest : public COrluneTempFolderTest {};

TEST_F(OrluneFileHelpersTest, ListsOnlyMatchingRegularFiles) {
    WriteFile("a.xml", "a");
    WriteFile("._a.xml", "fork");
    WriteFile("b.XML", "b");
    WriteFile("c.xml.bak", "c");
    fs::create_directory(m_folder / "d.xml");

    std::vector<std::string> files{"stale"};
    ASSERT_TRUE(COrluneFileHelpers::Get_FilesList(m_folder.string(), ".xml", files));
    EXPECT_EQ(files, std::vector<std::string>{PathOf("a.xml")});
}

TEST_F(OrluneFileHelpersTest, ListFollowsLinks) {
    WriteFile("a.txt", "a");
    fs::create_symlink(m_folder / "a.txt", m_folder / "link.xml");
    fs::create_symlink(m_folder / "missing", m_folder / "dangling.xml");

    std::vector<std::string> files;
    ASSERT_TRUE(COrluneFileHelpers::Get_FilesList(m_folder.string(), ".xml", files));
    EXPECT_EQ(files, std::vector<std::string>{PathOf("link.xml")});
}

TEST_F(OrluneFileHelpersTest, ListRefusesMissingFolderAndFile) {
    WriteFile("plain", "x");
    std::vector<std::string> files{"stale"};
    EXPECT_FALSE(COrluneFileHelpers::Get_FilesList(PathOf("missing"), ".xml", files));
    EXPECT_TRUE(files.empty());
    files.assign(1, "stale");
    EXPECT_FALSE(COrluneFileHelpers::Get_FilesList(PathOf("plain"), ".xml", files));
    EXPECT_TRUE(files.empty());
}

TEST_F(OrluneFileHelpersTest, BackupCopiesAndReplaces) {
    EXPECT_TRUE(COrluneFileHelpers::Backup_File(PathOf("c.xml")));
    EXPECT_FALSE(fs::exists(PathOf("c.xml.bak")));

    WriteFile("c.xml", "first");
    EXPECT_TRUE(COrluneFileHelpers::Backup_File(PathOf("c.xml")));
    EXPECT_EQ(ReadFile("c.xml.bak"), "first");
    WriteFile("c.xml", "second");
    EXPECT_TRUE(COrluneFileHelpers::Backup_File(PathOf("c.xml")));
    EXPECT_EQ(ReadFile("c.xml.bak"), "second");
    EXPECT_EQ(ReadFile("c.xml"), "second");

    // A copy that fails (a folder cannot be copied as a file) gives false.
    fs::create_directory(m_folder / "folder");
    EXPECT_FALSE(COrluneFileHelpers::Backup_File(PathOf("folder")));
}

TEST_F(OrluneFileHelpersTest, DeleteFileAndBackup) {
    EXPECT_TRUE(COrluneFileHelpers::Delete_File(PathOf("missing.xml")));
    EXPECT_TRUE(COrluneFileHelpers::Delete_Backup_File(PathOf("missing.xml")));

    WriteFile("c.xml", "c");
    WriteFile("c.xml.bak", "b");
    EXPECT_TRUE(COrluneFileHelpers::Delete_Backup_File(PathOf("c.xml")));
    EXPECT_TRUE(fs::exists(PathOf("c.xml")));
    EXPECT_FALSE(fs::exists(PathOf("c.xml.bak")));
    EXPECT_TRUE(COrluneFileHelpers::Delete_File(PathOf("c.xml")));
    EXPECT_FALSE(fs::exists(PathOf("c.xml")));

    // A folder with content cannot be removed: the error reaches the caller.
    fs::create_directory(m_folder / "full");
    WriteFile("full/x", "x");
    EXPECT_THROW(COrluneFileHelpers::Delete_File(PathOf("full")), fs::filesystem_error);
}

TEST_F(OrluneFileHelpersTest, CreateAndVerifyFolders) {
    const std::string nested = PathOf("a/b/c");
    EXPECT_FALSE(COrluneFileHelpers::VerifyFolderExists(nested));
    EXPECT_TRUE(COrluneFileHelpers::CreateFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(COrluneFileHelpers::VerifyFolderExists(nested));
    EXPECT_FALSE(COrluneFileHelpers::CreateFolder(nested));

    EXPECT_TRUE(COrluneFileHelpers::CreateFolder(PathOf("trailing") + "/"));
    EXPECT_TRUE(fs::is_directory(PathOf("trailing")));

    WriteFile("plain", "x");
    EXPECT_TRUE(COrluneFileHelpers::VerifyFolderExists(PathOf("plain")));
    EXPECT_THROW(COrluneFileHelpers::CreateFolder(PathOf("plain")), fs::filesystem_error);
    EXPECT_THROW(COrluneFileHelpers::CreateFolder(PathOf("plain/sub")), fs::filesystem_error);
    EXPECT_THROW(COrluneFileHelpers::CreateFolder(""), fs::filesystem_error);
}

}  // namespace
