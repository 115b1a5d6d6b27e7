#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClassroomFileFixtures.h"
#include "IOrluneEntityInfo.h"
#include "OrluneMemStorage.h"
#include "OrluneXmlStorage.h"
#include "RepositoryUserTransient.h"

namespace {

using namespace orlune::test;
using UserList = std::vector<std::shared_ptr<IOrluneEntityUser>>;

std::string SaveToText(const CRepositoryClassroomLocal& classroom, bool* pbSaved = nullptr) {
    auto spStorage = std::make_shared<COrluneXmlStorage>();
    const bool bSaved = classroom.Save(spStorage);
    if (pbSaved != nullptr) {
        *pbSaved = bSaved;
    }
    std::string strText;
    EXPECT_TRUE(spStorage->SerializeToString(strText));
    return strText;
}

// Loads a file's text into a new record; bLoaded is Load's result.
std::shared_ptr<CRepositoryClassroomLocal> LoadFromText(const std::string& strText, bool& bLoaded) {
    auto spStorage = std::make_shared<COrluneXmlStorage>();
    EXPECT_TRUE(spStorage->DeserializeFromString(strText)) << strText;
    auto spClassroom = std::make_shared<CRepositoryClassroomLocal>();
    bLoaded = spClassroom->Load(spStorage);
    return spClassroom;
}

std::shared_ptr<CRepositoryClassroomLocal> LoadFromText(const std::string& strText) {
    bool bLoaded = false;
    auto spClassroom = LoadFromText(strText, bLoaded);
    EXPECT_TRUE(bLoaded) << strText;
    return spClassroom;
}

std::shared_ptr<IOrluneEntityInfo> InfoOf(const std::shared_ptr<IOrluneEntityUser>& spUser) {
    return std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
}

UserList AllUsers(const IOrluneEntityClassroom& classroom) {
    UserList vecUsers;
    classroom.GetUsers(orlune::eClassroomFilterAll, vecUsers);
    return vecUsers;
}

// A file of one classroom whose students' inner elements are given.
std::string FileWithStudents(const std::vector<std::string>& vecStudents) {
    std::string strText = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<classroom><id>" + kClassroomId +
                          "</id><name>Math</name><domain/><description/><users>";
    for (std::size_t i = 0; i < vecStudents.size(); ++i) {
        strText += "<user_" + std::to_string(i) + ">" + vecStudents[i] + "</user_" + std::to_string(i) + ">";
    }
    return strText + "</users></classroom>";
}

const std::string kFullStudent = "<id>" + kStudentId +
                                 "</id><machine_name>Lab 1</machine_name><ip_address>10.0.0.5</ip_address>"
                                 "<mac_address>103685814950400</mac_address><machine_id>" +
                                 kMachineId + "</machine_id><nickname>Ann</nickname>";

TEST(ClassroomFileRecord, SampleClassroomIsWrittenByteForByteAndReadsBackEqual) {
    auto spClassroom = MakeSampleClassroom();
    bool bSaved = false;
    const std::string strText = SaveToText(*spClassroom, &bSaved);
    EXPECT_TRUE(bSaved);
    EXPECT_EQ(strText, kSampleFile);

    auto spLoaded = LoadFromText(strText);
    EXPECT_EQ(spLoaded->GetType(), orlune::eClassroomManagerPersisted);
    EXPECT_EQ(spLoaded->GetId(), kClassroomId);
    EXPECT_EQ(spLoaded->GetName(), u"Math");
    EXPECT_EQ(spLoaded->GetDomain(), u"");
    EXPECT_EQ(spLoaded->GetDescription(), u"");
    EXPECT_EQ(spLoaded->GetPassword(), u"");
    EXPECT_FALSE(spLoaded->GetGlobal());
    EXPECT_FALSE(spLoaded->GetOpenEnrollment());
    EXPECT_FALSE(spLoaded->GetConnected());

    const UserList vecUsers = AllUsers(*spLoaded);
    ASSERT_EQ(vecUsers.size(), 1u);
    const auto& spUser = vecUsers[0];
    ASSERT_TRUE(std::dynamic_pointer_cast<CRepositoryUserLocal>(spUser));
    EXPECT_EQ(spUser->GetId(), kStudentId);
    EXPECT_TRUE(spUser->GetPersistent());
    EXPECT_FALSE(spUser->GetSelected());
    EXPECT_FALSE(spUser->GetConnected());
    EXPECT_FALSE(spUser->GetDismissed());
    EXPECT_EQ(spUser->GetNickname(), u"");
    auto spInfo = InfoOf(spUser);
    EXPECT_EQ(spInfo->GetMachineName(), u"Lab 1");
    EXPECT_EQ(spInfo->GetIPAddress(), kStudentIP);
    EXPECT_EQ(spInfo->GetMACAddress(), kStudentMAC);
    EXPECT_EQ(spInfo->GetMachineId(), kMachineId);
    EXPECT_EQ(spInfo->GetMCSId(), 0u);

    EXPECT_EQ(SaveToText(*spLoaded), kSampleFile);
}

TEST(ClassroomFileRecord, EveryRecordDrawsItsOwnEightCharacterCode) {
    const std::string strAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    std::set<std::string> setCodes;
    for (int i = 0; i < 20; ++i) {
        CRepositoryClassroomLocal classroom;
        const std::string strCode = classroom.GetCode();
        ASSERT_EQ(strCode.size(), 8u);
        EXPECT_EQ(strCode.find_first_not_of(strAlphabet), std::string::npos) << strCode;
        setCodes.insert(strCode);
    }
    EXPECT_EQ(setCodes.size(), 20u);

    // The code is not in the file: each load gets a new one.
    EXPECT_EQ(kSampleFile.find("code"), std::string::npos);
    EXPECT_NE(LoadFromText(kSampleFile)->GetCode(), LoadFromText(kSampleFile)->GetCode());
}

TEST(ClassroomFileRecord, OnlyPersistentStudentsAreWrittenWhateverTheirOtherFlags) {
    CRepositoryClassroomLocal classroom;
    classroom.SetId(kClassroomId);
    auto spGuest = MakeSampleStudent(kOtherStudentId);
    spGuest->SetPersistent(false);
    ASSERT_TRUE(classroom.AddUser(spGuest));

    const std::string strNoStudents = SaveToText(classroom);
    EXPECT_NE(strNoStudents.find("<auth/><global>false</global><openenrollment>false</openenrollment><users/>"),
              std::string::npos);
    EXPECT_EQ(strNoStudents.find(kOtherStudentId), std::string::npos);
    EXPECT_TRUE(AllUsers(*LoadFromText(strNoStudents)).empty());

    auto spMember = MakeSampleStudent();
    spMember->SetDismissed(true);
    spMember->SetConnected(true);
    spMember->SetSelected(true);
    ASSERT_TRUE(classroom.AddUser(spMember));
    const std::string strOneStudent = SaveToText(classroom);
    EXPECT_NE(strOneStudent.find("<user_" + kStudentId + ">"), std::string::npos);
    EXPECT_EQ(strOneStudent.find(kOtherStudentId), std::string::npos);
}

TEST(ClassroomFileRecord, NicknameIsWrittenOnlyWhenSet) {
    auto spClassroom = MakeSampleClassroom();
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spClassroom->GetUser(kStudentId, spUser));

    EXPECT_EQ(SaveToText(*spClassroom).find("nickname"), std::string::npos);

    spUser->SetNickname(u"Ann");
    const std::string strText = SaveToText(*spClassroom);
    EXPECT_NE(strText.find("</machine_id><nickname>Ann</nickname></user_"), std::string::npos);
    std::shared_ptr<IOrluneEntityUser> spLoaded;
    ASSERT_TRUE(LoadFromText(strText)->GetUser(kStudentId, spLoaded));
    EXPECT_EQ(spLoaded->GetNickname(), u"Ann");
}

TEST(ClassroomFileRecord, AddressZeroIsWrittenAsDottedZeros) {
    auto spClassroom = MakeSampleClassroom();
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spClassroom->GetUser(kStudentId, spUser));
    InfoOf(spUser)->SetIPAddress(0);

    const std::string strText = SaveToText(*spClassroom);
    EXPECT_NE(strText.find("<ip_address>0.0.0.0</ip_address>"), std::string::npos);
    std::shared_ptr<IOrluneEntityUser> spLoaded;
    ASSERT_TRUE(LoadFromText(strText)->GetUser(kStudentId, spLoaded));
    EXPECT_EQ(InfoOf(spLoaded)->GetIPAddress(), 0u);
}

TEST(ClassroomFileRecord, PasswordIsKeptInClearTextAsUtf8) {
    auto spClassroom = MakeSampleClassroom();
    spClassroom->SetPassword(u"s\u00e9same \u03a9");
    const std::string strText = SaveToText(*spClassroom);
    EXPECT_NE(strText.find("<auth>s\xc3\xa9same \xce\xa9</auth>"), std::string::npos);
    EXPECT_EQ(LoadFromText(strText)->GetPassword(), u"s\u00e9same \u03a9");
}

struct FlagCase {
    const char* szElements;  // the flag elements after the description
    bool bGlobal;
    bool bOpenEnrollment;
    friend void PrintTo(const FlagCase& testCase, std::ostream* pOut) { *pOut << testCase.szElements; }
};

class ClassroomFileFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(ClassroomFileFlags, ReadableValuesSetTheFlagsAndOthersLeaveThemFalse) {
    const std::string strText = "<classroom><id>" + kClassroomId + "</id><name>N</name><domain/><description/>" +
                                GetParam().szElements + "</classroom>";
    bool bLoaded = false;
    auto spClassroom = LoadFromText(strText, bLoaded);
    EXPECT_TRUE(bLoaded);
    EXPECT_EQ(spClassroom->GetGlobal(), GetParam().bGlobal);
    EXPECT_EQ(spClassroom->GetOpenEnrollment(), GetParam().bOpenEnrollment);
}

INSTANTIATE_TEST_SUITE_P(
    ClassroomFileRecord, ClassroomFileFlags,
    testing::Values(FlagCase{"<global>1</global><openenrollment>0</openenrollment>", true, false},
                    FlagCase{"<global>true</global><openenrollment>true</openenrollment>", true, true},
                    FlagCase{"<global> true </global><openenrollment>1</openenrollment>", true, true},
                    FlagCase{"<global>yes</global><openenrollment>TRUE</openenrollment>", false, false},
                    FlagCase{"", false, false}));

struct ChainCase {
    const char* szName;
    const char* szElements;
    bool bLoaded;
    const char16_t* szExpectedName;
    const char16_t* szExpectedDescription;
    friend void PrintTo(const ChainCase& testCase, std::ostream* pOut) { *pOut << testCase.szName; }
};

class ClassroomFileChain : public testing::TestWithParam<ChainCase> {};

TEST_P(ClassroomFileChain, KeysAfterAMissingOneAreNotApplied) {
    bool bLoaded = true;
    auto spClassroom = LoadFromText(std::string("<classroom>") + GetParam().szElements + "</classroom>", bLoaded);
    EXPECT_EQ(bLoaded, GetParam().bLoaded);
    EXPECT_EQ(spClassroom->GetName(), GetParam().szExpectedName);
    EXPECT_EQ(spClassroom->GetDescription(), GetParam().szExpectedDescription);
}

INSTANTIATE_TEST_SUITE_P(
    ClassroomFileRecord, ClassroomFileChain,
    testing::Values(ChainCase{"complete", "<id>X</id><name>N</name><domain>D</domain><description>E</description>",
                              true, u"N", u"E"},
                    ChainCase{"no_id", "<name>N</name><domain>D</domain><description>E</description>", false, u"", u""},
                    ChainCase{"no_name", "<id>X</id><domain>D</domain><description>E</description>", false, u"", u""},
                    ChainCase{"no_domain", "<id>X</id><name>N</name><description>E</description>", false, u"N", u""},
                    ChainCase{"no_description", "<id>X</id><name>N</name><domain>D</domain>", false, u"N", u""}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.szName); });

struct StudentKeysCase {
    const char* szName;
    std::string strElements;
    bool bKeepsId;
    const char16_t* szMachineName;
    std::uint32_t nIP;
    std::uint64_t nMAC;
    const char* szMachineId;
    const char16_t* szNickname;
    friend void PrintTo(const StudentKeysCase& testCase, std::ostream* pOut) { *pOut << testCase.szName; }
};

class StudentFileKeys : public testing::TestWithParam<StudentKeysCase> {};

// A student with one unreadable value keeps all the others, so that saving
// it again loses nothing more than that value.
TEST_P(StudentFileKeys, EveryKeyThatReadsIsApplied) {
    const auto& param = GetParam();
    auto spStorage = std::make_shared<COrluneXmlStorage>();
    ASSERT_TRUE(spStorage->DeserializeFromString("<user>" + param.strElements + "</user>"));
    auto spChildren = spStorage->GetChildren("");
    ASSERT_EQ(spChildren.size(), 1u);

    CRepositoryUserLocal user;
    const std::string strNewId = user.GetId();
    COrluneLogCapture log;
    EXPECT_FALSE(user.Load(spChildren[0]));
    EXPECT_EQ(user.GetId(), param.bKeepsId ? strNewId : kStudentId);
    EXPECT_EQ(user.GetMachineName(), param.szMachineName);
    EXPECT_EQ(user.GetIPAddress(), param.nIP);
    EXPECT_EQ(user.GetMACAddress(), param.nMAC);
    EXPECT_EQ(user.GetMachineId(), param.szMachineId);
    EXPECT_EQ(user.GetNickname(), param.szNickname);
    EXPECT_GE(log.CountContaining("ERROR", "Exception caught"), 1u);

    // Inside a classroom file the student is still added, as persistent.
    auto spClassroom = LoadFromText(FileWithStudents({param.strElements}));
    const UserList vecUsers = AllUsers(*spClassroom);
    ASSERT_EQ(vecUsers.size(), 1u);
    EXPECT_TRUE(vecUsers[0]->GetPersistent());
    EXPECT_EQ(InfoOf(vecUsers[0])->GetMachineId(), param.szMachineId);
}

const std::string kId = "<id>" + kStudentId + "</id>";
const std::string kName = "<machine_name>Lab 1</machine_name>";
const std::string kIP = "<ip_address>10.0.0.5</ip_address>";
const std::string kMAC = "<mac_address>103685814950400</mac_address>";
const std::string kMachine = "<machine_id>" + kMachineId + "</machine_id>";
const std::string kNick = "<nickname>Ann</nickname>";

INSTANTIATE_TEST_SUITE_P(
    ClassroomFileRecord, StudentFileKeys,
    testing::Values(StudentKeysCase{"no_id", kName + kIP + kMAC + kMachine + kNick, true, u"Lab 1", kStudentIP,
                                    kStudentMAC, kMachineId.c_str(), u"Ann"},
                    StudentKeysCase{"no_machine_name", kId + kIP + kMAC + kMachine + kNick, false, u"", kStudentIP,
                                    kStudentMAC, kMachineId.c_str(), u"Ann"},
                    StudentKeysCase{"bad_ip", kId + kName + "<ip_address>x</ip_address>" + kMAC + kMachine + kNick,
                                    false, u"Lab 1", 0u, kStudentMAC, kMachineId.c_str(), u"Ann"},
                    StudentKeysCase{"bad_mac", kId + kName + kIP + "<mac_address>-1x</mac_address>" + kMachine + kNick,
                                    false, u"Lab 1", kStudentIP, 0u, kMachineId.c_str(), u"Ann"},
                    StudentKeysCase{"no_machine_id", kId + kName + kIP + kMAC + kNick, false, u"Lab 1", kStudentIP,
                                    kStudentMAC, "", u"Ann"}),
    [](const testing::TestParamInfo<StudentKeysCase>& info) { return std::string(info.param.szName); });

TEST(ClassroomFileRecord, StudentWithAllKeysLoadsTrueAndNicknameIsOptional) {
    for (const std::string& strElements : {kFullStudent, kId + kName + kIP + kMAC + kMachine}) {
        auto spStorage = std::make_shared<COrluneXmlStorage>();
        ASSERT_TRUE(spStorage->DeserializeFromString("<user>" + strElements + "</user>"));
        CRepositoryUserLocal user;
        COrluneLogCapture log;
        EXPECT_TRUE(user.Load(spStorage->GetChildren("")[0]));
        EXPECT_EQ(user.GetMachineId(), kMachineId);
        EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
    }
}

TEST(ClassroomFileRecord, SavingAPartlyReadStudentKeepsTheValuesThatRead) {
    auto spClassroom =
        LoadFromText(FileWithStudents({kId + kName + "<ip_address>bad</ip_address>" + kMAC + kMachine + kNick}));
    const std::string strText = SaveToText(*spClassroom);
    EXPECT_NE(strText.find("<machine_name>Lab 1</machine_name><ip_address>0.0.0.0</ip_address>"
                           "<mac_address>103685814950400</mac_address><machine_id>" +
                           kMachineId + "</machine_id><nickname>Ann</nickname>"),
              std::string::npos)
        << strText;
}

TEST(ClassroomFileRecord, EveryChildOfUsersIsAStudentAndADuplicateIdIsDropped) {
    const std::string strSecond = kId + "<machine_name>Second</machine_name>" + kIP + kMAC + kMachine;
    COrluneLogCapture log;
    auto spClassroom = LoadFromText(FileWithStudents({kFullStudent, strSecond}));
    const UserList vecUsers = AllUsers(*spClassroom);
    ASSERT_EQ(vecUsers.size(), 1u);
    EXPECT_EQ(InfoOf(vecUsers[0])->GetMachineName(), u"Lab 1");
    EXPECT_EQ(log.Count("WARNING", "COrluneEntityClassroomImpl::AddUser - user allready added."), 1u);
}

TEST(ClassroomFileRecord, StudentsWithUnsafeIdsInTheFileAreDropped) {
    const std::vector<std::string> vecIds = {
        "a.b", "x&lt;y", "../etc", "", "0F8FAD5B_D9CB_469F_A165_70867728950E", kStudentId + "0"};
    std::vector<std::string> vecStudents;
    for (const auto& strId : vecIds) {
        vecStudents.push_back("<id>" + strId + "</id>" + kName + kIP + kMAC + kMachine);
    }
    vecStudents.push_back("<id>" + kOtherStudentId + "</id>" + kName + kIP + kMAC + kMachine);

    COrluneLogCapture log;
    auto spClassroom = LoadFromText(FileWithStudents(vecStudents));
    const UserList vecUsers = AllUsers(*spClassroom);
    ASSERT_EQ(vecUsers.size(), 1u);
    EXPECT_EQ(vecUsers[0]->GetId(), kOtherStudentId);
    EXPECT_EQ(log.Count("ERROR", "CRepositoryClassroomLocal::LoadUsers - student with an invalid id dropped."),
              vecIds.size());
}

// A student id becomes an element name: one that is not a GUID would split
// the key path or break the file's markup.
TEST(ClassroomFileRecord, StudentWithAnUnsafeIdIsNotWrittenAndFailsTheSave) {
    auto spClassroom = MakeSampleClassroom();
    const std::vector<std::string> vecBadIds = {"a.b", "x<y", "../z", "", "user id"};
    for (const auto& strId : vecBadIds) {
        auto spBad = MakeSampleStudent(strId);
        spBad->SetMachineName(u"bad");
        ASSERT_TRUE(spClassroom->AddUser(spBad));
    }

    COrluneLogCapture log;
    bool bSaved = true;
    const std::string strText = SaveToText(*spClassroom, &bSaved);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(log.Count("ERROR", "CRepositoryUserLocal::Save - invalid GUID parameter."), vecBadIds.size());
    EXPECT_EQ(strText.find("bad"), std::string::npos);
    EXPECT_EQ(AllUsers(*LoadFromText(strText)).size(), 1u);
}

TEST(ClassroomFileRecord, StudentWithoutAFileSideFailsTheSaveAndTheOthersAreWritten) {
    auto spClassroom = MakeSampleClassroom();
    auto spTransient = std::make_shared<CRepositoryUserTransient>();
    spTransient->SetId("00000000-0000-0000-0000-000000000001");  // sorts before the sample student
    spTransient->SetPersistent(true);
    ASSERT_TRUE(spClassroom->AddUser(spTransient));

    COrluneLogCapture log;
    bool bSaved = true;
    const std::string strText = SaveToText(*spClassroom, &bSaved);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(log.Count("ERROR", "CRepositoryClassroomLocal::SaveUsers - student is not serializable."), 1u);
    EXPECT_EQ(strText, kSampleFile);
}

struct TextValueCase {
    const char* szName;
    orlune::q_string strWritten;
    orlune::q_string strRead;
    friend void PrintTo(const TextValueCase& testCase, std::ostream* pOut) { *pOut << testCase.szName; }
};

class ClassroomFileTextValues : public testing::TestWithParam<TextValueCase> {};

// Machine names come from the students' own reports; no value may make the
// file unreadable.
TEST_P(ClassroomFileTextValues, ValuesSurviveOrLoseOnlyWhatAFileCannotHold) {
    const auto& param = GetParam();
    auto spClassroom = MakeSampleClassroom();
    spClassroom->SetName(param.strWritten);
    spClassroom->SetDescription(param.strWritten);
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spClassroom->GetUser(kStudentId, spUser));
    InfoOf(spUser)->SetMachineName(param.strWritten);
    spUser->SetNickname(u"n" + param.strWritten);

    bool bSaved = false;
    const std::string strText = SaveToText(*spClassroom, &bSaved);
    EXPECT_TRUE(bSaved);
    auto spLoaded = LoadFromText(strText);
    EXPECT_EQ(spLoaded->GetName(), param.strRead);
    EXPECT_EQ(spLoaded->GetDescription(), param.strRead);
    std::shared_ptr<IOrluneEntityUser> spLoadedUser;
    ASSERT_TRUE(spLoaded->GetUser(kStudentId, spLoadedUser));
    EXPECT_EQ(InfoOf(spLoadedUser)->GetMachineName(), param.strRead);
    EXPECT_EQ(spLoadedUser->GetNickname(), u"n" + param.strRead);
}

INSTANTIATE_TEST_SUITE_P(
    ClassroomFileRecord, ClassroomFileTextValues,
    testing::Values(TextValueCase{"markup", u"Lab \"7\" <B> & 'C' Gr\u00fcn \u00e9l\u00e8ve \u4e2d \U0001F600",
                                  u"Lab \"7\" <B> & 'C' Gr\u00fcn \u00e9l\u00e8ve \u4e2d \U0001F600"},
                    TextValueCase{
                        "controls",
                        orlune::q_string{u'A', 0x01, u'B', 0x1F, u'C', 0x08, u'D', 0x0B, u'E', 0x00, u'F', 0x7F},
                        orlune::q_string{u'A', u'B', u'C', u'D', u'E', u'F', 0x7F}},
                    TextValueCase{"kept_white_space", u"A\tB\r\nC", u"A\tB\r\nC"},
                    TextValueCase{"unpaired_surrogates",
                                  orlune::q_string(u"A") + char16_t(0xD800) + u"B" + char16_t(0xDC00), u"AB"}),
    [](const testing::TestParamInfo<TextValueCase>& info) { return std::string(info.param.szName); });

TEST(ClassroomFileRecord, ControlCharactersOfAMachineIdAreDropped) {
    auto spClassroom = MakeSampleClassroom();
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(spClassroom->GetUser(kStudentId, spUser));
    InfoOf(spUser)->SetMachineId(std::string("M\x01-") + '\0' + "1");

    std::shared_ptr<IOrluneEntityUser> spLoaded;
    ASSERT_TRUE(LoadFromText(SaveToText(*spClassroom))->GetUser(kStudentId, spLoaded));
    EXPECT_EQ(InfoOf(spLoaded)->GetMachineId(), "M-1");
}

TEST(ClassroomFileRecord, TraceDescribesTheClassroomWithoutItsPassword) {
    auto spClassroom = MakeSampleClassroom();
    spClassroom->SetPassword(u"secret");
    std::string strTrace = "before";
    static_cast<const IOrluneSerializable&>(*spClassroom).Trace(strTrace);
    EXPECT_EQ(strTrace.rfind("before", 0), 0u);
    EXPECT_NE(strTrace.find("\n| \tm_strId: " + kClassroomId), std::string::npos);
    EXPECT_NE(strTrace.find("\n| \tm_strName: Math"), std::string::npos);
    EXPECT_NE(strTrace.find("\n| \tPassword: YES"), std::string::npos);
    EXPECT_EQ(strTrace.find("secret"), std::string::npos);

    std::string strUserTrace;
    MakeSampleStudent()->Trace(strUserTrace);
    EXPECT_TRUE(strUserTrace.empty());
}

TEST(ClassroomFileRecord, StoragesOtherThanTreesAndEmptyOnesAreRefused) {
    auto spClassroom = MakeSampleClassroom();
    EXPECT_FALSE(spClassroom->Load(nullptr));
    EXPECT_FALSE(spClassroom->Save(nullptr));
    EXPECT_FALSE(spClassroom->LoadUsers(nullptr));
    EXPECT_FALSE(spClassroom->SaveUsers(nullptr));
    EXPECT_FALSE(spClassroom->LoadUsers(std::make_shared<COrluneMemStorage>()));
    EXPECT_FALSE(MakeSampleStudent()->Load(nullptr));
    EXPECT_FALSE(MakeSampleStudent()->Save(nullptr));
}

}  // namespace
