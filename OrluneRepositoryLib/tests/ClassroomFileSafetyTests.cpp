#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClassroomFileFixtures.h"
#include "OrluneGuid.h"
#include "OrluneStringHelpers.h"
#include "OrluneXmlStorage.h"
#include "RepositoryLocalStorageManager.h"

namespace {

namespace fs = std::filesystem;
using namespace orlune::test;
using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;

const std::string kStorageManagerLogPrefix = "CRepositoryLocalStorageManager::";

std::set<std::string> PathsBelow(const fs::path& root) {
    std::set<std::string> setPaths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        setPaths.insert(fs::relative(entry.path(), root).string());
    }
    return setPaths;
}

// The description of the classroom a file holds, when the file loads.
std::optional<std::string> DescriptionIn(const fs::path& path) {
    auto spStorage = std::make_shared<COrluneXmlStorage>();
    auto spClassroom = std::make_shared<CRepositoryClassroomLocal>();
    if (!spStorage->DeserializeFromFile(path.string()) || !spClassroom->Load(spStorage) ||
        spClassroom->GetId() != kClassroomId) {
        return std::nullopt;
    }
    return orlune::q_string_To_utf8(spClassroom->GetDescription());
}

// A tmpfs of a given size mounted on a folder in a mount namespace of the
// calling thread's own, so nobody else sees it. Not available without the
// right to make a namespace; then Reason() says why.
class CPrivateTmpfs {
public:
    CPrivateTmpfs(const fs::path& folder, std::size_t nBytes) : m_folder(folder) {
        if (::unshare(CLONE_NEWNS) != 0) {
            m_strReason = std::string("unshare: ") + std::strerror(errno);
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_strReason = std::string("private mounts: ") + std::strerror(errno);
            return;
        }
        const std::string strOptions = "size=" + std::to_string(nBytes) + ",mode=700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, strOptions.c_str()) != 0) {
            m_strReason = std::string("mount: ") + std::strerror(errno);
            return;
        }
        m_bMounted = true;
    }
    ~CPrivateTmpfs() {
        if (m_bMounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    CPrivateTmpfs(const CPrivateTmpfs&) = delete;
    CPrivateTmpfs& operator=(const CPrivateTmpfs&) = delete;

    bool IsMounted() const { return m_bMounted; }
    const std::string& Reason() const { return m_strReason; }
    bool MakeReadOnly() {
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    fs::path m_folder;
    bool m_bMounted = false;
    std::string m_strReason;
};

// Fills the file system of folder with one file until no byte fits.
void FillFileSystem(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string strBlock(4096, 'x');
    for (std::size_t nChunk : {strBlock.size(), std::size_t{1}}) {
        while (::write(fd, strBlock.data(), nChunk) > 0) {
        }
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
}

class ClassroomFileSafety : public testing::Test {
protected:
    std::shared_ptr<CRepositoryLocalStorageManager> MakeManager() {
        auto spManager = std::make_shared<CRepositoryLocalStorageManager>();
        EXPECT_TRUE(
            spManager->InitializeStorage(orlune::utf8_To_q_string(m_pathFolder.string()), u"", orlune::eStorageXml));
        return spManager;
    }
    static ClassroomPtr Find(const IOrluneClassroomManager& manager, const std::string& strId) {
        ClassroomPtr spClassroom;
        manager.GetClassroom(strId, spClassroom);
        return spClassroom;
    }
    fs::path FileOf(const std::string& strId, const char* szExtension = ".xml") const {
        return m_pathFolder / (strId + szExtension);
    }
    // A classroom with a file and a ".bak" holding "first", the file "second".
    ClassroomPtr StoreTwice(CRepositoryLocalStorageManager& manager) {
        auto spClassroom = MakeSampleClassroom();
        spClassroom->SetDescription(u"first");
        EXPECT_TRUE(manager.AddClassroom(spClassroom));
        spClassroom->SetDescription(u"second");
        EXPECT_TRUE(manager.UpdateClassroom(spClassroom));
        return spClassroom;
    }

    CTempFolder m_temp;
    fs::path m_pathFolder = m_temp.Path() / "Classrooms";
};

// A save that fails leaves the file and its ".bak" byte for byte as they
// were and no other file; the log names the file and the system's reason.
void ExpectFailedSaveChangedNothing(CRepositoryLocalStorageManager& manager, const ClassroomPtr& spClassroom,
                                    const fs::path& file, const std::string& strReason) {
    const std::string strFile = ReadWholeFile(file);
    const std::string strBackup = ReadWholeFile(file.string() + ".bak");
    const auto setBefore = PathsBelow(file.parent_path());
    spClassroom->SetDescription(u"third");
    for (int i = 0; i < 5; ++i) {
        spClassroom->AddUser(MakeSampleStudent(COrluneGuid(COrluneGuid::CreateGuid()).ToString()));
    }
    COrluneLogCapture log;
    EXPECT_FALSE(manager.UpdateClassroom(spClassroom));
    EXPECT_EQ(ReadWholeFile(file), strFile);
    EXPECT_EQ(ReadWholeFile(file.string() + ".bak"), strBackup);
    EXPECT_EQ(PathsBelow(file.parent_path()), setBefore);
    // One ERROR line for the failure; what the system said is detail.
    EXPECT_EQ(log.CountContaining("ERROR", ""), 1u);
    EXPECT_EQ(log.CountContaining("ERROR", "Exception caught: {"), 1u);
    EXPECT_EQ(log.CountContaining("DEBUG", file.string() + ": " + strReason), 1u);
}

TEST_F(ClassroomFileSafety, FullFileSystemFailsTheSaveAndChangesNoFile) {
    fs::create_directories(m_pathFolder);
    CPrivateTmpfs tmpfs(m_pathFolder, 256 * 1024);
    if (!tmpfs.IsMounted()) {
        GTEST_SKIP() << "no private tmpfs (" << tmpfs.Reason() << ")";
    }
    auto spManager = MakeManager();
    auto spClassroom = StoreTwice(*spManager);
    ASSERT_NO_FATAL_FAILURE(FillFileSystem(m_pathFolder / "filler"));

    ExpectFailedSaveChangedNothing(*spManager, spClassroom, FileOf(kClassroomId), "No space left on device");
    EXPECT_EQ(DescriptionIn(FileOf(kClassroomId)), "second");

    // With room again the same save goes through and keeps the former file.
    fs::remove(m_pathFolder / "filler");
    EXPECT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(DescriptionIn(FileOf(kClassroomId)), "third");
    EXPECT_EQ(DescriptionIn(FileOf(kClassroomId, ".xml.bak")), "second");
}

TEST_F(ClassroomFileSafety, ReadOnlyFolderFailsTheSaveAndChangesNoFile) {
    fs::create_directories(m_pathFolder);
    CPrivateTmpfs tmpfs(m_pathFolder, 1024 * 1024);
    const bool bRoot = ::geteuid() == 0;
    if (!tmpfs.IsMounted() && bRoot) {
        GTEST_SKIP() << "no private tmpfs (" << tmpfs.Reason() << ") and permissions do not hold for root";
    }
    auto spManager = MakeManager();
    auto spClassroom = StoreTwice(*spManager);
    std::string strReason = "Permission denied";
    if (tmpfs.IsMounted()) {
        ASSERT_TRUE(tmpfs.MakeReadOnly());
        strReason = "Read-only file system";
    } else {
        fs::permissions(m_pathFolder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    }

    ExpectFailedSaveChangedNothing(*spManager, spClassroom, FileOf(kClassroomId), strReason);
    if (!tmpfs.IsMounted()) {
        fs::permissions(m_pathFolder, fs::perms::owner_all, fs::perm_options::replace);
    }
}

TEST_F(ClassroomFileSafety, SaveThatWouldNotLoadIsRefusedAndKeepsTheFiles) {
    auto spManager = MakeManager();
    auto spClassroom = StoreTwice(*spManager);
    const std::string strFile = ReadWholeFile(FileOf(kClassroomId));
    const std::string strBackup = ReadWholeFile(FileOf(kClassroomId, ".xml.bak"));

    // Only the description is over the limit, which is what a load refuses.
    spClassroom->SetDescription(orlune::q_string(16u * 1024u * 1024u + 1u, u'a'));
    COrluneLogCapture log;
    EXPECT_FALSE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(log.CountContaining("ERROR", kStorageManagerLogPrefix + "Serialize - " + FileOf(kClassroomId).string() +
                                               " not written: "),
              1u);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), strFile);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId, ".xml.bak")), strBackup);
    EXPECT_EQ(PathsBelow(m_pathFolder), (std::set<std::string>{kClassroomId + ".xml", kClassroomId + ".xml.bak"}));
}

// The backup is replaced as a whole, never rewritten in place: a save cut
// short in place would leave neither the old nor the new backup. A second
// name of the old backup shows which happened.
TEST_F(ClassroomFileSafety, TheBackupIsReplacedNotRewrittenInPlace) {
    auto spManager = MakeManager();
    auto spClassroom = StoreTwice(*spManager);
    const fs::path oldBackup = m_temp.Path() / "old-backup";
    fs::create_hard_link(FileOf(kClassroomId, ".xml.bak"), oldBackup);
    const std::string strOldBackup = ReadWholeFile(oldBackup);
    ASSERT_EQ(DescriptionIn(oldBackup), std::optional<std::string>("first"));

    spClassroom->SetDescription(u"third");
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(ReadWholeFile(oldBackup), strOldBackup);
    EXPECT_EQ(DescriptionIn(FileOf(kClassroomId, ".xml.bak")), std::optional<std::string>("second"));
    EXPECT_EQ(DescriptionIn(FileOf(kClassroomId)), std::optional<std::string>("third"));
}

// A classroom file left readable to all (an older version's, or chmod by
// hand) may hold a password: saved again, neither it nor the backup made of
// it stays readable to anyone but the owner.
TEST_F(ClassroomFileSafety, ASavedClassroomAndItsBackupAreTheOwnersOnly) {
    auto spManager = MakeManager();
    auto spClassroom = StoreTwice(*spManager);
    const auto eOpen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(FileOf(kClassroomId), eOpen, fs::perm_options::replace);
    fs::permissions(FileOf(kClassroomId, ".xml.bak"), eOpen, fs::perm_options::replace);

    spClassroom->SetDescription(u"third");
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    ASSERT_EQ(DescriptionIn(FileOf(kClassroomId, ".xml.bak")), std::optional<std::string>("second"));
    const auto eOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(FileOf(kClassroomId, ".xml.bak")).permissions(), eOwnerOnly);
    EXPECT_EQ(fs::status(FileOf(kClassroomId)).permissions(), eOwnerOnly);
}

// Only regular files are classrooms: a folder or a dangling link under a
// classroom's name is passed over without a word, and the backup beside it
// is not read in its place.
TEST_F(ClassroomFileSafety, EntryThatIsNotARegularFileIsIgnoredSilently) {
    struct Case {
        const char* szName;
        bool bFolder;
        bool bBackup;
    };
    for (const Case& c : {Case{"a folder with a backup", true, true}, Case{"a folder without a backup", true, false},
                          Case{"a dangling link with a backup", false, true}}) {
        SCOPED_TRACE(c.szName);
        fs::remove_all(m_pathFolder);
        {
            auto spManager = MakeManager();
            StoreTwice(*spManager);
        }
        if (!c.bBackup) {
            fs::remove(FileOf(kClassroomId, ".xml.bak"));
        }
        fs::remove(FileOf(kClassroomId));
        if (c.bFolder) {
            fs::create_directory(FileOf(kClassroomId));
            WriteWholeFile(FileOf(kClassroomId) / "inside", "x");
        } else {
            fs::create_symlink(m_temp.Path() / "nowhere", FileOf(kClassroomId));
        }
        const auto setBefore = PathsBelow(m_pathFolder);

        std::vector<COrluneLogRecord> vecRecords;
        std::shared_ptr<CRepositoryLocalStorageManager> spManager;
        {
            COrluneLogCapture log;
            spManager = MakeManager();
            vecRecords = log.Records();
        }
        EXPECT_FALSE(Find(*spManager, kClassroomId));
        for (const auto& record : vecRecords) {
            EXPECT_TRUE(record.strSeverity != "WARNING" && record.strSeverity != "ERROR") << record.strText;
            EXPECT_EQ(record.strText.find(kClassroomId), std::string::npos) << record.strText;
        }
        EXPECT_EQ(PathsBelow(m_pathFolder), setBefore);
    }
}

TEST_F(ClassroomFileSafety, LoadingRemovesOnlyTheTemporaryFilesOfASave) {
    {
        auto spManager = MakeManager();
        StoreTwice(*spManager);
    }
    const std::string strOwn = kClassroomId + ".xml.tmp-";
    const std::vector<std::string> vecRemoved = {strOwn + "ABCDEFGH", strOwn + "0A1B2C3D",
                                                 "A1B2C3D4-E5F6-4A5B-8C7D-9E0F1A2B3C4D.xml.tmp-ZZZZ9999"};
    const std::vector<std::string> vecKept = {strOwn + "abcdefgh",
                                              strOwn + "ABCDEFG",
                                              strOwn + "ABCDEFGHI",
                                              strOwn + "ABCD-FGH",
                                              kClassroomId + ".json.tmp-ABCDEFGH",
                                              ".xml.tmp-ABCDEFGH",
                                              "notes.tmp-ABCDEFGH",
                                              "notes.txt",
                                              kClassroomId + ".xml.bak.tmp-ABCDEFGH"};
    for (const auto& strName : vecRemoved) {
        WriteWholeFile(m_pathFolder / strName, "<classroom>");
    }
    for (const auto& strName : vecKept) {
        WriteWholeFile(m_pathFolder / strName, "kept");
    }
    // A folder and a link of the pattern are not files a save leaves.
    fs::create_directory(m_pathFolder / (strOwn + "FOLDER00"));
    WriteWholeFile(m_temp.Path() / "outside", "outside");
    fs::create_symlink(m_temp.Path() / "outside", m_pathFolder / (strOwn + "LINK0000"));
    auto setExpected = PathsBelow(m_pathFolder);
    for (const auto& strName : vecRemoved) {
        setExpected.erase(strName);
    }

    COrluneLogCapture log;
    auto spManager = MakeManager();
    EXPECT_EQ(PathsBelow(m_pathFolder), setExpected);
    EXPECT_EQ(log.CountContaining("INFO", ", left by an interrupted save."), vecRemoved.size());
    EXPECT_EQ(ReadWholeFile(m_temp.Path() / "outside"), "outside");
    EXPECT_TRUE(Find(*spManager, kClassroomId));
}

// Starts the save loop on the folder; its stdout comes through a pipe.
class CSaveLoop {
public:
    explicit CSaveLoop(const fs::path& folder) {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execl(ORLUNE_SAVE_LOOP, ORLUNE_SAVE_LOOP, folder.c_str(), kClassroomId.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        m_nRead = fds[0];
    }
    ~CSaveLoop() {
        Kill();
        if (m_nRead >= 0) {
            ::close(m_nRead);
        }
    }
    CSaveLoop(const CSaveLoop&) = delete;
    CSaveLoop& operator=(const CSaveLoop&) = delete;

    // Waits (under a watchdog) until the loop has reported nSaves saves.
    bool WaitForSaves(unsigned nSaves) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_nLines < nSaves) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pfd{m_nRead, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0 || !ReadSome()) {
                return false;
            }
        }
        return true;
    }
    // Kills the loop and reads what it reported before; false when it had
    // already ended by itself.
    bool Kill() {
        if (m_pid <= 0) {
            return false;
        }
        ::kill(m_pid, SIGKILL);
        int nStatus = 0;
        ::waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        while (ReadSome()) {
        }
        return WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL;
    }
    // The number of the last save the loop reported as done.
    unsigned long LastSave() const {
        const std::size_t end = m_strOutput.rfind('\n');
        if (end == std::string::npos) {
            return 0;
        }
        const std::size_t begin = m_strOutput.rfind('\n', end - 1);
        return std::stoul(m_strOutput.substr(begin == std::string::npos ? 0 : begin + 1));
    }

private:
    bool ReadSome() {
        char chunk[256];
        const ssize_t count = ::read(m_nRead, chunk, sizeof(chunk));
        if (count <= 0) {
            return false;
        }
        m_strOutput.append(chunk, static_cast<std::size_t>(count));
        m_nLines = 0;
        for (const char c : m_strOutput) {
            m_nLines += c == '\n' ? 1u : 0u;
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_nRead = -1;
    std::string m_strOutput;
    unsigned m_nLines = 0;
};

unsigned long SaveNumber(const std::string& strDescription) {
    return std::stoul(strDescription.substr(std::string("save ").size()));
}

TEST_F(ClassroomFileSafety, SavesKilledAtRandomMomentsLeaveTheLastOrTheNextVersion) {
    {
        auto spManager = MakeManager();
        auto spClassroom = MakeSampleClassroom();
        // Some size, so that kills also land while a file is being written.
        for (int i = 0; i < 40; ++i) {
            spClassroom->AddUser(MakeSampleStudent(COrluneGuid(COrluneGuid::CreateGuid()).ToString()));
        }
        spClassroom->SetDescription(u"save 0");
        ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<unsigned> saves(1, 3);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    unsigned long nLast = 0;
    constexpr int kKills = 12;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        SCOPED_TRACE("kill " + std::to_string(nKill));
        CSaveLoop loop(m_pathFolder);
        ASSERT_TRUE(loop.WaitForSaves(saves(random)));
        // Only picks the moment of the kill, over about one save; nothing
        // waits on it.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_TRUE(loop.Kill());
        const unsigned long nDone = loop.LastSave();
        ASSERT_GT(nDone, nLast);

        const auto strFile = DescriptionIn(FileOf(kClassroomId));
        ASSERT_TRUE(strFile);
        const unsigned long nFile = SaveNumber(*strFile);
        EXPECT_TRUE(nFile == nDone || nFile == nDone + 1) << *strFile << " after save " << nDone;
        const auto strBackup = DescriptionIn(FileOf(kClassroomId, ".xml.bak"));
        ASSERT_TRUE(strBackup);
        EXPECT_LT(SaveNumber(*strBackup), nFile);

        auto spManager = MakeManager();
        ClassroomPtr spLoaded = Find(*spManager, kClassroomId);
        ASSERT_TRUE(spLoaded);
        EXPECT_EQ(orlune::q_string_To_utf8(spLoaded->GetDescription()), *strFile);
        EXPECT_EQ(PathsBelow(m_pathFolder), (std::set<std::string>{kClassroomId + ".xml", kClassroomId + ".xml.bak"}));
        nLast = nFile;
    }
}

}  // namespace
