#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClassroomFileFixtures.h"
#include "IOrluneEntityInfo.h"
#include "OrluneGuid.h"
#include "OrluneStringHelpers.h"
#include "RepositoryClassroomTransient.h"
#include "RepositoryLocalStorageManager.h"

namespace {

namespace fs = std::filesystem;
using namespace orlune::test;
using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;
using ClassroomList = std::vector<ClassroomPtr>;

const std::string kSecondId = "A1B2C3D4-E5F6-4A5B-8C7D-9E0F1A2B3C4D";
const std::string kThirdId = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

const std::string kLogPrefix = "CRepositoryLocalStorageManager::";

// Every path below root (relative), to see that nothing else was touched.
std::set<std::string> TreeOf(const fs::path& root) {
    std::set<std::string> setPaths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        setPaths.insert(fs::relative(entry.path(), root).string());
    }
    return setPaths;
}

std::string Ids(const ClassroomList& vecClassrooms) {
    std::string strIds;
    for (const auto& spClassroom : vecClassrooms) {
        strIds += (strIds.empty() ? "" : ",") + spClassroom->GetId();
    }
    return strIds;
}

class LocalStorageManager : public testing::Test {
protected:
    // The user folder, given with a trailing "/" as the application does.
    std::string UserFolder() const { return m_pathFolder.string() + "/"; }
    fs::path FileOf(const std::string& strId, const char* szExtension = ".xml") const {
        return m_pathFolder / (strId + szExtension);
    }

    std::shared_ptr<CRepositoryLocalStorageManager> MakeManager(orlune::StorageType eType = orlune::eStorageXml,
                                                                const std::string& strGlobal = {}) {
        auto spManager = std::make_shared<CRepositoryLocalStorageManager>();
        EXPECT_TRUE(spManager->InitializeStorage(orlune::utf8_To_q_string(UserFolder()),
                                                 orlune::utf8_To_q_string(strGlobal), eType));
        return spManager;
    }

    static ClassroomList All(const IOrluneClassroomManager& manager) {
        ClassroomList vecClassrooms;
        EXPECT_TRUE(manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms));
        return vecClassrooms;
    }

    static ClassroomPtr Find(const IOrluneClassroomManager& manager, const std::string& strId) {
        ClassroomPtr spClassroom;
        manager.GetClassroom(strId, spClassroom);
        return spClassroom;
    }

    CTempFolder m_temp;
    fs::path m_pathFolder = m_temp.Path() / "Zelto" / "Orlune" / "Settings" / "Classrooms";
};

TEST_F(LocalStorageManager, BothFoldersEmptyAreRefused) {
    CRepositoryLocalStorageManager manager;
    COrluneLogCapture log;
    EXPECT_FALSE(manager.InitializeStorage(u"", u"", orlune::eStorageXml));
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "InitializeStorage - invalid parameters."), 1u);
}

TEST_F(LocalStorageManager, EmptyUserFolderFailsAndLeavesTheStoreUnusableForFiles) {
    CRepositoryLocalStorageManager manager;
    COrluneLogCapture log;
    EXPECT_FALSE(manager.InitializeStorage(u"", orlune::utf8_To_q_string(m_temp.Path().string()), orlune::eStorageXml));

    // The type was not kept, so the classroom stays in memory only.
    auto spClassroom = MakeSampleClassroom();
    EXPECT_FALSE(manager.AddClassroom(spClassroom));
    EXPECT_GE(log.CountContaining("ERROR", "Exception caught"), 1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "Serialize - can't handle specified storage type."), 1u);
    EXPECT_EQ(Find(manager, kClassroomId), spClassroom);
    EXPECT_TRUE(TreeOf(m_temp.Path()).empty());
}

TEST_F(LocalStorageManager, UninitialisedManagerWritesNoFile) {
    CRepositoryLocalStorageManager manager;
    COrluneLogCapture log;
    auto spClassroom = MakeSampleClassroom();
    EXPECT_FALSE(manager.AddClassroom(spClassroom));
    EXPECT_FALSE(manager.UpdateClassroom(spClassroom));
    EXPECT_FALSE(manager.RemoveClassroom(spClassroom));
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "Serialize - can't handle specified storage type."), 2u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "RemoveFromStorage - invalid storage path."), 1u);
    EXPECT_TRUE(All(manager).empty());
    EXPECT_FALSE(fs::exists(kClassroomId + ".xml"));
}

TEST_F(LocalStorageManager, UserFolderThatIsAFileCannotBeListed) {
    fs::create_directories(m_pathFolder.parent_path());
    WriteWholeFile(m_pathFolder, "not a folder");
    CRepositoryLocalStorageManager manager;
    COrluneLogCapture log;
    EXPECT_FALSE(manager.InitializeStorage(orlune::utf8_To_q_string(m_pathFolder.string()), u"", orlune::eStorageXml));
    // With a trailing "/" the path does not resolve and creating it fails.
    EXPECT_FALSE(manager.InitializeStorage(orlune::utf8_To_q_string(UserFolder()), u"", orlune::eStorageXml));
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "ListStorage - failed to list storage."), 1u);
    EXPECT_EQ(ReadWholeFile(m_pathFolder), "not a folder");
}

TEST_F(LocalStorageManager, FolderIsCreatedForTheOwnerOnlyAndSoAreTheFiles) {
    auto spManager = MakeManager();
    ASSERT_TRUE(fs::is_directory(m_pathFolder));
    EXPECT_EQ(FileMode(m_pathFolder), 0700u);

    auto spClassroom = MakeSampleClassroom();
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    EXPECT_EQ(FileMode(FileOf(kClassroomId)), 0600u);
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(FileMode(FileOf(kClassroomId)), 0600u);
    EXPECT_EQ(FileMode(FileOf(kClassroomId, ".xml.bak")), 0600u);
}

TEST_F(LocalStorageManager, SampleClassroomIsWrittenByteForByteAndLoadsBackEqual) {
    auto spManager = MakeManager();
    auto spClassroom = MakeSampleClassroom();
    spClassroom->SetConnected(true);
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), kSampleFile);
    EXPECT_EQ(TreeOf(m_pathFolder), std::set<std::string>{kClassroomId + ".xml"});

    auto spReloaded = MakeManager();
    const ClassroomList vecLoaded = All(*spReloaded);
    ASSERT_EQ(vecLoaded.size(), 1u);
    const auto& spLoaded = vecLoaded[0];
    EXPECT_NE(spLoaded, spClassroom);
    EXPECT_EQ(spLoaded->GetType(), orlune::eClassroomManagerPersisted);
    EXPECT_EQ(spLoaded->GetId(), kClassroomId);
    EXPECT_EQ(spLoaded->GetName(), u"Math");
    EXPECT_FALSE(spLoaded->GetConnected());
    EXPECT_NE(spLoaded->GetCode(), spClassroom->GetCode());
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spLoaded->GetUser(kStudentId, spUser));
    auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
    ASSERT_TRUE(spInfo);
    EXPECT_EQ(spInfo->GetMachineName(), u"Lab 1");
    EXPECT_EQ(spInfo->GetIPAddress(), kStudentIP);
    EXPECT_EQ(spInfo->GetMACAddress(), kStudentMAC);
    EXPECT_EQ(spInfo->GetMachineId(), kMachineId);
    EXPECT_TRUE(spUser->GetPersistent());
}

TEST_F(LocalStorageManager, JsonStoreWritesIndentedJsonAndReadsItBack) {
    auto spManager = MakeManager(orlune::eStorageJson);
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom()));
    const std::string strText = ReadWholeFile(FileOf(kClassroomId, ".json"));
    EXPECT_NE(strText.find("\n    \"classroom\": {\n        \"id\": \"" + kClassroomId + "\""), std::string::npos)
        << strText;

    auto spReloaded = MakeManager(orlune::eStorageJson);
    auto spLoaded = Find(*spReloaded, kClassroomId);
    ASSERT_TRUE(spLoaded);
    std::shared_ptr<IOrluneEntityUser> spUser;
    EXPECT_TRUE(spLoaded->GetUser(kStudentId, spUser));
    // The XML store of the same folder sees nothing.
    EXPECT_TRUE(All(*MakeManager()).empty());
}

TEST_F(LocalStorageManager, OnlyReadableClassroomFilesOfTheExactExtensionAreLoaded) {
    auto spWriter = MakeManager();
    ASSERT_TRUE(spWriter->AddClassroom(MakeSampleClassroom()));
    const std::string strOther = [&] {
        std::string strText = kSampleFile;
        strText.replace(strText.find(kClassroomId), kClassroomId.size(), kSecondId);
        return strText;
    }();
    WriteWholeFile(FileOf(kSecondId, ".xml.bak"), strOther);
    WriteWholeFile(m_pathFolder / ("._" + kSecondId + ".xml"), strOther);
    WriteWholeFile(FileOf(kSecondId, ".XML"), strOther);
    WriteWholeFile(FileOf(kSecondId, ".xml.tmp-ABCD1234"), strOther);
    fs::create_directories(m_pathFolder / "sub.xml");
    WriteWholeFile(m_pathFolder / "sub.xml" / (kSecondId + ".xml"), strOther);
    const fs::path pathGarbage = FileOf("garbage");
    const fs::path pathIncomplete = FileOf(kThirdId);
    WriteWholeFile(pathGarbage, "\x01\x02 not a classroom");
    WriteWholeFile(pathIncomplete, "<classroom><id>" + kThirdId + "</id><name>N</name></classroom>");

    COrluneLogCapture log;
    auto spManager = MakeManager();
    EXPECT_EQ(Ids(All(*spManager)), kClassroomId);
    EXPECT_EQ(
        log.Count("WARNING", kLogPrefix + "ListStorage - failed to deserialize class from " + pathGarbage.string()),
        1u);
    EXPECT_EQ(
        log.Count("WARNING", kLogPrefix + "ListStorage - failed to deserialize class from " + pathIncomplete.string()),
        1u);
    EXPECT_EQ(log.CountContaining("WARNING", ""), 2u);
    EXPECT_EQ(ReadWholeFile(pathGarbage), "\x01\x02 not a classroom");
}

TEST_F(LocalStorageManager, OversizedFileIsNotRead) {
    auto spManager = MakeManager();
    const fs::path pathHuge = FileOf(kSecondId);
    WriteWholeFile(pathHuge, "<classroom>");
    fs::resize_file(pathHuge, 17u * 1024u * 1024u);

    COrluneLogCapture log;
    EXPECT_TRUE(spManager->RefreshStorage());
    EXPECT_TRUE(All(*spManager).empty());
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "Deserialize - file too large: " + pathHuge.string()), 1u);
}

TEST_F(LocalStorageManager, AddingTheHeldObjectAgainWritesNothingAndAnotherObjectIsRefused) {
    auto spManager = MakeManager();
    auto spFirst = MakeSampleClassroom();
    ASSERT_TRUE(spManager->AddClassroom(spFirst));
    auto spSecond = MakeSampleClassroom();
    spSecond->SetName(u"Other");

    COrluneLogCapture log;
    EXPECT_TRUE(spManager->AddClassroom(spFirst));
    EXPECT_FALSE(spManager->AddClassroom(spSecond));
    EXPECT_EQ(log.Count("DEBUG", kLogPrefix + "AddToStorage - classroom allready added."), 1u);
    EXPECT_EQ(log.Count("WARNING", kLogPrefix + "AddToStorage - classroom allready added."), 1u);
    EXPECT_EQ(Find(*spManager, kClassroomId), spFirst);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), kSampleFile);
    EXPECT_FALSE(fs::exists(FileOf(kClassroomId, ".xml.bak")));
}

TEST_F(LocalStorageManager, ClassroomWhoseWriteFailedIsStillHeld) {
    auto spManager = MakeManager();
    fs::remove_all(m_pathFolder);
    WriteWholeFile(m_pathFolder, "the folder is gone");

    auto spClassroom = MakeSampleClassroom();
    EXPECT_FALSE(spManager->AddClassroom(spClassroom));
    EXPECT_EQ(Find(*spManager, kClassroomId), spClassroom);
}

TEST_F(LocalStorageManager, ClassroomWithoutAFileSideIsHeldButNotWritten) {
    auto spManager = MakeManager();
    auto spAnnounced = std::make_shared<CRepositoryClassroomTransient>();
    spAnnounced->SetId(kClassroomId);

    COrluneLogCapture log;
    EXPECT_FALSE(spManager->AddClassroom(spAnnounced));
    EXPECT_EQ(Find(*spManager, kClassroomId), spAnnounced);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "Serialize - object is not serializable."), 1u);
    EXPECT_TRUE(TreeOf(m_pathFolder).empty());
}

TEST_F(LocalStorageManager, TwoUpdatesLeaveTheFirstUpdatesContentInTheBackup) {
    auto spManager = MakeManager();
    auto spClassroom = MakeSampleClassroom();
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));

    spClassroom->SetName(u"First");
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    const std::string strFirst = ReadWholeFile(FileOf(kClassroomId));
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId, ".xml.bak")), kSampleFile);

    spClassroom->SetName(u"Second");
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_NE(strFirst.find("<name>First</name>"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId, ".xml.bak")), strFirst);
    EXPECT_NE(ReadWholeFile(FileOf(kClassroomId)).find("<name>Second</name>"), std::string::npos);
    EXPECT_EQ(TreeOf(m_pathFolder), (std::set<std::string>{kClassroomId + ".xml", kClassroomId + ".xml.bak"}));
}

// Makes writes beyond a size fail with EFBIG, as a full disk would, while
// it lives.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t nBytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = nBytes;
        m_bActive = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_previousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsActive() const { return m_bActive; }

private:
    rlimit m_saved{};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_bActive = false;
};

TEST_F(LocalStorageManager, WriteInterruptedBeforeTheRenameLeavesTheOldFileIntact) {
    auto spManager = MakeManager();
    auto spClassroom = MakeSampleClassroom();
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    for (int i = 0; i < 40; ++i) {
        auto spUser = MakeSampleStudent(COrluneGuid(COrluneGuid::CreateGuid()).ToString());
        ASSERT_TRUE(spClassroom->AddUser(spUser));
    }

    bool bUpdated = true;
    {
        // The old file (and so its backup copy) fits; the new one does not.
        CFileSizeLimit limit(kSampleFile.size() + 200);
        ASSERT_TRUE(limit.IsActive());
        bUpdated = spManager->UpdateClassroom(spClassroom);
    }
    EXPECT_FALSE(bUpdated);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), kSampleFile);
    // A failed save makes no backup either.
    EXPECT_EQ(TreeOf(m_pathFolder), (std::set<std::string>{kClassroomId + ".xml"}));
    ASSERT_EQ(All(*MakeManager()).size(), 1u);

    // The next write goes through.
    EXPECT_TRUE(spManager->UpdateClassroom(spClassroom));
    std::shared_ptr<IOrluneEntityClassroom> spReloaded = Find(*MakeManager(), kClassroomId);
    ASSERT_TRUE(spReloaded);
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    spReloaded->GetUsers(orlune::eClassroomFilterAll, vecUsers);
    EXPECT_EQ(vecUsers.size(), 41u);
}

TEST_F(LocalStorageManager, DamagedFileWithAGoodBackupLoadsTheBackupAndKeepsIt) {
    fs::create_directories(m_pathFolder);
    const std::string strDamaged = kSampleFile.substr(0, kSampleFile.size() / 2);
    WriteWholeFile(FileOf(kClassroomId), strDamaged);
    WriteWholeFile(FileOf(kClassroomId, ".xml.bak"), kSampleFile);

    COrluneLogCapture log;
    auto spManager = MakeManager();
    auto spClassroom = Find(*spManager, kClassroomId);
    ASSERT_TRUE(spClassroom);
    EXPECT_EQ(spClassroom->GetName(), u"Math");
    EXPECT_EQ(log.Count("WARNING",
                        kLogPrefix + "ListStorage - failed to deserialize class from " + FileOf(kClassroomId).string()),
              1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "ListStorage - " + FileOf(kClassroomId).string() +
                                     " is damaged; loaded its backup copy."),
              1u);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), strDamaged);

    // The first write must not copy the damaged file over the good copy.
    spClassroom->SetName(u"Repaired");
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId, ".xml.bak")), kSampleFile);
    const std::string strRepaired = ReadWholeFile(FileOf(kClassroomId));
    EXPECT_NE(strRepaired.find("<name>Repaired</name>"), std::string::npos);

    // From then on updates back up as usual.
    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId, ".xml.bak")), strRepaired);
}

TEST_F(LocalStorageManager, DamagedFileWithoutAGoodBackupIsSkippedAndLeftAlone) {
    fs::create_directories(m_pathFolder);
    WriteWholeFile(FileOf(kClassroomId), "<classroom><id>");
    WriteWholeFile(FileOf(kClassroomId, ".xml.bak"), "also damaged");

    COrluneLogCapture log;
    auto spManager = MakeManager();
    EXPECT_TRUE(All(*spManager).empty());
    EXPECT_EQ(log.CountContaining("ERROR", "loaded its backup copy"), 0u);
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), "<classroom><id>");
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId, ".xml.bak")), "also damaged");
}

TEST_F(LocalStorageManager, UpdatingAClassroomThatIsNotHeldWritesNothing) {
    auto spManager = MakeManager();
    COrluneLogCapture log;
    EXPECT_FALSE(spManager->UpdateClassroom(MakeSampleClassroom()));
    EXPECT_FALSE(spManager->UpdateClassroom(nullptr));
    EXPECT_EQ(log.Count("WARNING", kLogPrefix + "UpdateStorage - classroom not found."), 1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "UpdateClassroom - invalid parameter type."), 1u);
    EXPECT_TRUE(TreeOf(m_pathFolder).empty());
}

TEST_F(LocalStorageManager, RemovingDeletesTheFileAndItsBackupAlsoWhenTheFileIsGone) {
    auto spManager = MakeManager();
    auto spFirst = MakeSampleClassroom();
    auto spSecond = MakeSampleClassroom(kSecondId);
    ASSERT_TRUE(spManager->AddClassroom(spFirst));
    ASSERT_TRUE(spManager->AddClassroom(spSecond));
    ASSERT_TRUE(spManager->UpdateClassroom(spFirst));
    ASSERT_TRUE(spManager->UpdateClassroom(spSecond));

    EXPECT_TRUE(spManager->RemoveClassroom(spFirst));
    fs::remove(FileOf(kSecondId));
    EXPECT_TRUE(spManager->RemoveClassroom(kSecondId));
    EXPECT_TRUE(TreeOf(m_pathFolder).empty());
    EXPECT_TRUE(All(*spManager).empty());

    COrluneLogCapture log;
    EXPECT_FALSE(spManager->RemoveClassroom(kSecondId));
    EXPECT_FALSE(spManager->RemoveClassroom(ClassroomPtr()));
    EXPECT_EQ(log.Count("WARNING", kLogPrefix + "RemoveFromStorage - classroom not found."), 1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "RemoveClassroom - invalid parameter."), 1u);
}

struct UnsafeIdCase {
    const char* szName;
    std::string strId;
    friend void PrintTo(const UnsafeIdCase& testCase, std::ostream* pOut) { *pOut << testCase.szName; }
};

class LocalStorageManagerUnsafeIds : public LocalStorageManager, public testing::WithParamInterface<UnsafeIdCase> {};

// Ids become file names: one that is not a GUID could name a file anywhere.
TEST_P(LocalStorageManagerUnsafeIds, CallersIdsAreRefusedAndNothingOutsideIsTouched) {
    auto spManager = MakeManager();
    WriteWholeFile(m_temp.Path() / "victim.xml", "keep");
    WriteWholeFile(m_pathFolder.parent_path() / "victim.xml", "keep");
    const auto setBefore = TreeOf(m_temp.Path());

    auto spClassroom = MakeSampleClassroom(GetParam().strId);
    COrluneLogCapture log;
    EXPECT_FALSE(spManager->AddClassroom(spClassroom));
    EXPECT_FALSE(spManager->UpdateClassroom(spClassroom));
    EXPECT_FALSE(spManager->RemoveClassroom(spClassroom));
    EXPECT_FALSE(spManager->RemoveClassroom(GetParam().strId));
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "AddToStorage - invalid GUID parameter."), 1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "UpdateStorage - invalid GUID parameter."), 1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "RemoveFromStorage - invalid GUID parameter."), 2u);
    EXPECT_TRUE(All(*spManager).empty());
    EXPECT_EQ(TreeOf(m_temp.Path()), setBefore);
}

// The same ids inside a file found in the folder.
TEST_P(LocalStorageManagerUnsafeIds, IdsFromAFileAreRefusedAndNothingOutsideIsTouched) {
    fs::create_directories(m_pathFolder);
    std::string strText = kSampleFile;
    strText.replace(strText.find(kClassroomId), kClassroomId.size(), GetParam().strId);
    WriteWholeFile(FileOf(kSecondId), strText);
    WriteWholeFile(m_temp.Path() / "victim.xml", "keep");
    const auto setBefore = TreeOf(m_temp.Path());

    COrluneLogCapture log;
    auto spManager = MakeManager();
    EXPECT_TRUE(All(*spManager).empty());
    // A NUL byte already ends the file's text, so such a file does not parse.
    if (GetParam().strId.find('\0') == std::string::npos) {
        EXPECT_EQ(log.Count("ERROR", kLogPrefix + "AddToStorage - invalid GUID parameter."), 1u);
        EXPECT_EQ(log.Count("WARNING", kLogPrefix + "ListStorage - failed to add class Math to storage"), 1u);
    }
    EXPECT_EQ(TreeOf(m_temp.Path()), setBefore);
}

INSTANTIATE_TEST_SUITE_P(LocalStorageManager, LocalStorageManagerUnsafeIds,
                         testing::Values(UnsafeIdCase{"empty", ""}, UnsafeIdCase{"parent", "../victim"},
                                         UnsafeIdCase{"grandparent", "../../victim"},
                                         UnsafeIdCase{"absolute", "/tmp/victim"},
                                         UnsafeIdCase{"slash", "6B29FC40-CA47-1067-B31D-00DD01066/DA"},
                                         UnsafeIdCase{"nul", std::string("6B29FC40-CA47-1067-B31D-00DD010662D") + '\0'},
                                         UnsafeIdCase{"not_a_guid", "classroom"},
                                         UnsafeIdCase{"too_long", "6B29FC40-CA47-1067-B31D-00DD010662DA0"},
                                         UnsafeIdCase{"no_hyphens", "6B29FC40CA471067B31D00DD010662DAXXXX"}),
                         [](const testing::TestParamInfo<UnsafeIdCase>& info) {
                             return std::string(info.param.szName);
                         });

TEST_F(LocalStorageManager, LowerCaseGuidIsAnIdOfItsOwn) {
    auto spManager = MakeManager();
    std::string strLower = kClassroomId;
    for (char& ch : strLower) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom()));
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom(strLower)));
    EXPECT_TRUE(fs::exists(FileOf(strLower)));
    EXPECT_EQ(All(*MakeManager()).size(), 2u);
}

TEST_F(LocalStorageManager, AHeldClassroomWhoseIdTurnedUnsafeIsNeitherWrittenNorDeleted) {
    auto spManager = MakeManager();
    auto spClassroom = MakeSampleClassroom();
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    const auto setBefore = TreeOf(m_temp.Path());
    spClassroom->SetId("../../escaped");

    COrluneLogCapture log;
    // Reached under the id it is held by.
    EXPECT_FALSE(spManager->UpdateClassroom(MakeSampleClassroom()));
    EXPECT_FALSE(spManager->RemoveClassroom(kClassroomId));
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "Serialize - invalid GUID parameter."), 1u);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "RemoveFromStorage - invalid GUID parameter."), 1u);
    EXPECT_TRUE(All(*spManager).empty());
    EXPECT_EQ(TreeOf(m_temp.Path()), setBefore);
}

TEST_F(LocalStorageManager, GlobalClassroomWithoutAGlobalFolderStaysInTheUserFolder) {
    auto spManager = MakeManager();
    auto spClassroom = MakeSampleClassroom();
    spClassroom->SetGlobal(true);
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    EXPECT_TRUE(fs::exists(FileOf(kClassroomId)));
    EXPECT_FALSE(fs::exists(kClassroomId + ".xml"));

    auto spLoaded = Find(*MakeManager(), kClassroomId);
    ASSERT_TRUE(spLoaded);
    EXPECT_TRUE(spLoaded->GetGlobal());
}

TEST_F(LocalStorageManager, GlobalClassroomGoesToTheGlobalFolderWhichIsNotListed) {
    const fs::path pathGlobal = m_temp.Path() / "global";
    fs::create_directories(pathGlobal);
    auto spManager = MakeManager(orlune::eStorageXml, pathGlobal.string());
    auto spClassroom = MakeSampleClassroom();
    spClassroom->SetGlobal(true);
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));
    EXPECT_TRUE(fs::exists(pathGlobal / (kClassroomId + ".xml")));
    EXPECT_TRUE(All(*MakeManager(orlune::eStorageXml, pathGlobal.string())).empty());

    EXPECT_TRUE(spManager->RemoveClassroom(spClassroom));
    EXPECT_TRUE(TreeOf(pathGlobal).empty());
}

TEST_F(LocalStorageManager, UserFolderWithoutTrailingSlashIsJoinedWithOne) {
    auto spManager = std::make_shared<CRepositoryLocalStorageManager>();
    const orlune::q_string strFolder = orlune::utf8_To_q_string(m_pathFolder.string());
    ASSERT_TRUE(spManager->InitializeStorage(strFolder, u"", orlune::eStorageXml));
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom()));
    EXPECT_TRUE(fs::exists(FileOf(kClassroomId)));

    CRepositoryLocalStorageManager reloaded;
    ASSERT_TRUE(reloaded.InitializeStorage(strFolder, u"", orlune::eStorageXml));
    EXPECT_EQ(Ids(All(reloaded)), kClassroomId);
}

TEST_F(LocalStorageManager, FileOfAnotherNameIsLoadedUnderTheIdItHolds) {
    fs::create_directories(m_pathFolder);
    WriteWholeFile(m_pathFolder / "renamed.xml", kSampleFile);
    auto spManager = MakeManager();
    auto spClassroom = Find(*spManager, kClassroomId);
    ASSERT_TRUE(spClassroom);

    ASSERT_TRUE(spManager->UpdateClassroom(spClassroom));
    EXPECT_EQ(ReadWholeFile(FileOf(kClassroomId)), kSampleFile);
    EXPECT_EQ(ReadWholeFile(m_pathFolder / "renamed.xml"), kSampleFile);
}

TEST_F(LocalStorageManager, RefreshKeepsHeldClassroomsAsTheyAreAndAddsNewFilesQuietly) {
    auto spManager = MakeManager();
    auto spHeld = MakeSampleClassroom();
    ASSERT_TRUE(spManager->AddClassroom(spHeld));
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom(kThirdId)));

    std::string strEdited = kSampleFile;
    strEdited.replace(strEdited.find("Math"), 4, "Edited");
    WriteWholeFile(FileOf(kClassroomId), strEdited);
    fs::remove(FileOf(kThirdId));
    std::string strNew = kSampleFile;
    strNew.replace(strNew.find(kClassroomId), kClassroomId.size(), kSecondId);
    WriteWholeFile(FileOf(kSecondId), strNew);

    COrluneLogCapture log;
    EXPECT_TRUE(spManager->RefreshStorage());
    EXPECT_EQ(Ids(All(*spManager)), kThirdId + "," + kClassroomId + "," + kSecondId);
    EXPECT_EQ(Find(*spManager, kClassroomId), spHeld);
    EXPECT_EQ(spHeld->GetName(), u"Math");
    EXPECT_EQ(log.CountContaining("WARNING", ""), 0u);
    EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
}

TEST_F(LocalStorageManager, SecondInitialisationKeepsTheHeldClassroomsAndAddsTheNewFolders) {
    auto spManager = MakeManager();
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom()));

    const fs::path pathOther = m_temp.Path() / "other";
    fs::create_directories(pathOther);
    std::string strText = kSampleFile;
    strText.replace(strText.find(kClassroomId), kClassroomId.size(), kSecondId);
    WriteWholeFile(pathOther / (kSecondId + ".xml"), strText);

    ASSERT_TRUE(
        spManager->InitializeStorage(orlune::utf8_To_q_string(pathOther.string() + "/"), u"", orlune::eStorageXml));
    EXPECT_EQ(Ids(All(*spManager)), kClassroomId + "," + kSecondId);
}

TEST_F(LocalStorageManager, ListingAppendsInIdOrderWithoutClearingAndFiltersLikeEveryRepository) {
    auto spManager = MakeManager();
    // (open enrolment, connected): second none, sample connected, third open.
    auto spSample = MakeSampleClassroom();
    spSample->SetConnected(true);
    auto spThird = MakeSampleClassroom(kThirdId);
    spThird->SetOpenEnrollment(true);
    ASSERT_TRUE(spManager->AddClassroom(MakeSampleClassroom(kSecondId)));
    ASSERT_TRUE(spManager->AddClassroom(spSample));
    ASSERT_TRUE(spManager->AddClassroom(spThird));

    struct FilterCase {
        std::uint32_t nFilter;
        std::string strIds;
    };
    const std::vector<FilterCase> vecCases = {
        {0, kThirdId + "," + kClassroomId + "," + kSecondId},
        {1, kThirdId},
        {2, kClassroomId + "," + kSecondId},
        {3, kClassroomId},
        {4, kThirdId + "," + kSecondId},
        {7, kThirdId + "," + kClassroomId + "," + kSecondId},
    };
    for (const auto& testCase : vecCases) {
        const auto eFilter = static_cast<IOrluneClassroomManager::Filter>(testCase.nFilter);
        ClassroomList vecClassrooms;
        ASSERT_TRUE(spManager->GetClassrooms(eFilter, vecClassrooms));
        ASSERT_TRUE(spManager->GetClassrooms(eFilter, vecClassrooms));
        EXPECT_EQ(Ids(vecClassrooms), testCase.strIds + "," + testCase.strIds) << testCase.nFilter;
    }

    ClassroomPtr spConnected;
    EXPECT_FALSE(spManager->GetConnectedClassroom(spConnected));
    EXPECT_FALSE(spConnected);
}

TEST_F(LocalStorageManager, LookupOfAnEmptyOrUnknownIdFails) {
    auto spManager = MakeManager();
    auto spBefore = MakeSampleClassroom();
    ClassroomPtr spOut = spBefore;
    COrluneLogCapture log;
    EXPECT_FALSE(spManager->GetClassroom("", spOut));
    EXPECT_FALSE(spManager->GetClassroom(kSecondId, spOut));
    EXPECT_EQ(spOut, spBefore);
    EXPECT_EQ(log.Count("ERROR", kLogPrefix + "GetClassroom - invalid GUID parameter."), 1u);
    EXPECT_EQ(log.Count("WARNING", kLogPrefix + "GetClassroom - class with ID " + kSecondId + " was not found."), 1u);
}

TEST_F(LocalStorageManager, CreatedRecordsArePersistedKindsAndAreNotStored) {
    auto spManager = MakeManager();
    ClassroomPtr spClassroom;
    ASSERT_TRUE(spManager->CreateClassroom(spClassroom));
    ASSERT_TRUE(spClassroom);
    EXPECT_EQ(spClassroom->GetType(), orlune::eClassroomManagerPersisted);
    EXPECT_TRUE(std::dynamic_pointer_cast<IOrluneSerializable>(spClassroom));
    EXPECT_EQ(spClassroom->GetCode().size(), 8u);

    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spManager->CreateUser(spUser));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryUserLocal>(spUser));
    EXPECT_TRUE(std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser));

    EXPECT_TRUE(All(*spManager).empty());
    EXPECT_TRUE(TreeOf(m_pathFolder).empty());
}

struct MachineNameCase {
    const char* szName;
    orlune::q_string strWritten;
    orlune::q_string strRead;
    friend void PrintTo(const MachineNameCase& testCase, std::ostream* pOut) { *pOut << testCase.szName; }
};

class LocalStorageManagerMachineNames : public LocalStorageManager,
                                        public testing::WithParamInterface<MachineNameCase> {};

TEST_P(LocalStorageManagerMachineNames, MachineNameSurvivesTheFileWithoutWhatItCannotHold) {
    auto spManager = MakeManager();
    auto spClassroom = MakeSampleClassroom();
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spClassroom->GetUser(kStudentId, spUser));
    std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser)->SetMachineName(GetParam().strWritten);
    ASSERT_TRUE(spManager->AddClassroom(spClassroom));

    COrluneLogCapture log;
    auto spLoaded = Find(*MakeManager(), kClassroomId);
    ASSERT_TRUE(spLoaded);
    EXPECT_EQ(log.CountContaining("WARNING", ""), 0u);
    std::shared_ptr<IOrluneEntityUser> spLoadedUser;
    ASSERT_TRUE(spLoaded->GetUser(kStudentId, spLoadedUser));
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(spLoadedUser)->GetMachineName(), GetParam().strRead);
}

INSTANTIATE_TEST_SUITE_P(
    LocalStorageManager, LocalStorageManagerMachineNames,
    testing::Values(MachineNameCase{"markup_and_letters", u"\"Lab\" <7> & Gr\u00fc\u00dfe \u00c9cole \u5b66",
                                    u"\"Lab\" <7> & Gr\u00fc\u00dfe \u00c9cole \u5b66"},
                    MachineNameCase{"controls", orlune::q_string{u'L', 0x00, u'a', 0x07, u'b', 0x1B, u' ', u'1', 0x1F},
                                    u"Lab 1"}),
    [](const testing::TestParamInfo<MachineNameCase>& info) { return std::string(info.param.szName); });

}  // namespace
