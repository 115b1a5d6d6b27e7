#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <csignal>

#include "OrluneJsonStorage.h"
#include "OrluneTempFolderTest.h"
#include "OrluneTestLogLines.h"
#include "OrluneXmlStorage.h"

namespace fs = boost::filesystem;

namespace {

class OrluneStorageFileTest : public COrluneTempFolderTest {
protected:
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(OrluneStorageFileTest, XmlFileRoundTrip) {
    COrluneXmlStorage storage;
    ASSERT_TRUE(storage.WritePair("classroom.name", std::string("Math")));
    ASSERT_TRUE(storage.WritePair("classroom.users", std::string()));
    std::string text;
    ASSERT_TRUE(storage.SerializeToString(text));

    WriteFile("c.xml", std::string(4096, 'x'));  // a longer old file leaves no tail
    COrluneLogCapture capture;
    ASSERT_TRUE(storage.SerializeToFile(PathOf("c.xml")));
    EXPECT_EQ(ReadFile("c.xml"), text);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"c.xml"});

    COrluneXmlStorage loaded;
    ASSERT_TRUE(loaded.DeserializeFromFile(PathOf("c.xml")));
    std::string name;
    EXPECT_TRUE(loaded.ReadPair("classroom.name", name));
    EXPECT_EQ(name, "Math");
    EXPECT_TRUE(LogLines(capture).empty());
}

TEST_F(OrluneStorageFileTest, JsonFileRoundTripKeepsPermissions) {
    WriteFile("s.json", "{}");
    ASSERT_EQ(::chmod(PathOf("s.json").c_str(), 0600), 0);

    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("a.b", std::string("c")));
    ASSERT_TRUE(storage.SerializeToFile(PathOf("s.json")));
    EXPECT_EQ(ReadFile("s.json"), "{\n    \"a\": {\n        \"b\": \"c\"\n    }\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(PathOf("s.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    COrluneJsonStorage loaded;
    ASSERT_TRUE(loaded.DeserializeFromFile(PathOf("s.json")));
    std::string value;
    EXPECT_TRUE(loaded.ReadPair("a.b", value));
    EXPECT_EQ(value, "c");
}

TEST_F(OrluneStorageFileTest, MissingFileFailsAndKeepsTheTree) {
    COrluneXmlStorage xml;
    COrluneJsonStorage json;
    ASSERT_TRUE(xml.WritePair("kept", std::string("x")));
    ASSERT_TRUE(json.WritePair("kept", std::string("x")));
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(xml.DeserializeFromFile(PathOf("missing.xml")));
    EXPECT_FALSE(json.DeserializeFromFile(PathOf("missing.json")));
    EXPECT_EQ(LogLinesAboveDebug(capture).size(), 2u);
    EXPECT_TRUE(xml.HasPair("kept"));
    EXPECT_TRUE(json.HasPair("kept"));
}

TEST_F(OrluneStorageFileTest, FolderIsNotAFile) {
    fs::create_directory(m_folder / "folder.xml");
    COrluneXmlStorage xml;
    ASSERT_TRUE(xml.WritePair("kept", std::string("x")));
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(xml.DeserializeFromFile(PathOf("folder.xml")));
    EXPECT_FALSE(xml.SerializeToFile(PathOf("folder.xml")));
    EXPECT_EQ(LogLinesAboveDebug(capture).size(), 2u);
    EXPECT_TRUE(xml.HasPair("kept"));
    EXPECT_TRUE(fs::is_directory(PathOf("folder.xml")));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder.xml"});
}

TEST_F(OrluneStorageFileTest, UnwritableTreeLeavesTheOldFile) {
    WriteFile("s.json", "{\"old\": \"1\"}");
    COrluneJsonStorage storage;
    ASSERT_TRUE(storage.WritePair("a", std::string("x")));
    ASSERT_TRUE(storage.WritePair("a.b", std::string("y")));
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(storage.SerializeToFile(PathOf("s.json")));
    EXPECT_EQ(LogLinesAboveDebug(capture).size(), 1u);
    EXPECT_EQ(ReadFile("s.json"), "{\"old\": \"1\"}");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"s.json"});
}

TEST_F(OrluneStorageFileTest, MissingFolderFails) {
    COrluneXmlStorage storage;
    COrluneLogCapture capture(orlune::eError);
    EXPECT_FALSE(storage.SerializeToFile(PathOf("no/such/folder/c.xml")));
    EXPECT_EQ(LogLinesAboveDebug(capture).size(), 1u);
}

// Cuts every write of this process beyond a byte limit, as a full disk or a
// quota would, while the test runs.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_bActive = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool IsActive() const { return m_bActive; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_bActive = false;
};

TEST_F(OrluneStorageFileTest, WriteCutShortLeavesTheOldFile) {
    const std::string old = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<classroom><name>Old</name></classroom>";
    WriteFile("c.xml", old);

    COrluneXmlStorage storage;
    ASSERT_TRUE(storage.WritePair("classroom.name", std::string(64 * 1024, 'n')));
    {
        CFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        COrluneLogCapture capture(orlune::eError);
        EXPECT_FALSE(storage.SerializeToFile(PathOf("c.xml")));
        EXPECT_EQ(LogLinesAboveDebug(capture).size(), 1u);
    }
    EXPECT_EQ(ReadFile("c.xml"), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"c.xml"});

    COrluneXmlStorage reloaded;
    ASSERT_TRUE(reloaded.DeserializeFromFile(PathOf("c.xml")));
    std::string name;
    EXPECT_TRUE(reloaded.ReadPair("classroom.name", name));
    EXPECT_EQ(name, "Old");
}

}  // namespace
