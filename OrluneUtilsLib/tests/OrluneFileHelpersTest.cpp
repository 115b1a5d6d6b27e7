#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "OrluneFileHelpers.h"
#include "OrluneTempFolderTest.h"

namespace fs = boost::filesystem;

namespace {

class OrluneFileHelpersTest : public COrluneTempFolderTest {
protected:
    // The names in the folder, sorted.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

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

TEST_F(OrluneFileHelpersTest, ReplaceMakesTheFormerFileTheBackupOnlyWhenAsked) {
    EXPECT_TRUE(COrluneFileHelpers::Replace_File(PathOf("c.xml"), "first", true));
    EXPECT_EQ(ReadFile("c.xml"), "first");
    EXPECT_EQ(fs::status(PathOf("c.xml")).permissions(), fs::owner_read | fs::owner_write);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"c.xml"});

    EXPECT_TRUE(COrluneFileHelpers::Replace_File(PathOf("c.xml"), "second", true));
    EXPECT_EQ(ReadFile("c.xml"), "second");
    EXPECT_EQ(ReadFile("c.xml.bak"), "first");

    EXPECT_TRUE(COrluneFileHelpers::Replace_File(PathOf("c.xml"), "third", false));
    EXPECT_EQ(ReadFile("c.xml"), "third");
    EXPECT_EQ(ReadFile("c.xml.bak"), "first");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"c.xml", "c.xml.bak"}));
}

TEST_F(OrluneFileHelpersTest, ReplacementThatCannotBePutInPlaceChangesNothing) {
    // A folder in the way takes no file; its backup must stay as it was.
    fs::create_directory(m_folder / "d.xml");
    WriteFile("d.xml/inside", "x");
    WriteFile("d.xml.bak", "old");
    try {
        COrluneFileHelpers::Replace_File(PathOf("d.xml"), "new", true);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
        EXPECT_NE(std::string(error.what()).find(PathOf("d.xml") + ": "), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile("d.xml.bak"), "old");
    EXPECT_EQ(ReadFile("d.xml/inside"), "x");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"d.xml", "d.xml.bak"}));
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
