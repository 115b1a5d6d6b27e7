#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OrluneLogCapture.h"
#include "TestEntities.h"

namespace {

using UserList = std::vector<std::shared_ptr<IOrluneEntityUser>>;

std::string Ids(const UserList& vecUsers) {
    std::string strIds;
    for (const auto& spUser : vecUsers) {
        strIds += spUser->GetId();
    }
    return strIds;
}

// Eight students, one per combination of persistent, selected, connected,
// added out of id order.
class ClassroomStudents : public testing::Test {
protected:
    void SetUp() override {
        const struct {
            const char* szId;
            bool bPersistent, bSelected, bConnected;
        } students[] = {
            {"H", true, true, true},   {"A", false, false, false}, {"D", false, true, true},  {"F", true, false, true},
            {"B", false, false, true}, {"G", true, true, false},   {"C", false, true, false}, {"E", true, false, false},
        };
        for (const auto& s : students) {
            ASSERT_TRUE(m_classroom.AddUser(MakeUser(s.szId, s.bPersistent, s.bSelected, s.bConnected)));
        }
    }

    CRepositoryClassroomTransient m_classroom;
};

struct FilterCase {
    std::uint32_t nFilter;
    const char* szExpectedIds;
};

class ClassroomFilterTable : public ClassroomStudents, public testing::WithParamInterface<FilterCase> {};

TEST_P(ClassroomFilterTable, AppendsPassingStudentsInIdOrderWithoutClearing) {
    const auto eFilter = static_cast<orlune::ClassroomFilter>(GetParam().nFilter);
    auto spEarlier = MakeUser("earlier");
    UserList vecUsers{spEarlier};

    ASSERT_TRUE(m_classroom.GetUsers(eFilter, vecUsers));
    ASSERT_TRUE(m_classroom.GetUsers(eFilter, vecUsers));

    const std::string strExpected = GetParam().szExpectedIds;
    EXPECT_EQ(Ids(vecUsers), "earlier" + strExpected + strExpected);
}

INSTANTIATE_TEST_SUITE_P(Classroom, ClassroomFilterTable,
                         testing::Values(FilterCase{0, "ABCDEFGH"}, FilterCase{1, "BDFH"}, FilterCase{2, "ACEG"},
                                         FilterCase{3, "CDGH"}, FilterCase{4, "ABEF"}, FilterCase{5, "DH"},
                                         FilterCase{6, "EFGH"}, FilterCase{7, "ABCD"}, FilterCase{8, "ABCDEFGH"},
                                         FilterCase{9, "ABCDEFGH"}, FilterCase{0xFFFFFFFFu, "ABCDEFGH"}));

struct RemovalCase {
    bool bPersistent;
    bool bDismissed;
    bool bByPointer;
    bool bKept;
};

class ClassroomRemovalRules : public testing::TestWithParam<RemovalCase> {};

TEST_P(ClassroomRemovalRules, OnlyAPersistentStudentNotDismissedStaysAndEveryoneIsReset) {
    const RemovalCase& c = GetParam();
    CRepositoryClassroomTransient classroom;
    auto spUser = MakeUser("S1", c.bPersistent, true, true);
    spUser->SetDismissed(c.bDismissed);
    spUser->SetMCSId(1002);
    ASSERT_TRUE(classroom.AddUser(spUser));

    const bool bResult = c.bByPointer ? classroom.RemoveUser(std::shared_ptr<IOrluneEntityUser>(spUser))
                                      : classroom.RemoveUser(std::string("S1"));
    EXPECT_TRUE(bResult);

    UserList vecAll;
    ASSERT_TRUE(classroom.GetUsers(orlune::eClassroomFilterAll, vecAll));
    EXPECT_EQ(vecAll.size(), c.bKept ? 1u : 0u);
    // Whoever still holds the student sees it reset.
    EXPECT_FALSE(spUser->GetSelected());
    EXPECT_FALSE(spUser->GetConnected());
    EXPECT_EQ(spUser->GetMCSId(), 0);
    EXPECT_EQ(spUser->GetPersistent(), c.bPersistent);
    EXPECT_EQ(spUser->GetDismissed(), c.bDismissed);
}

INSTANTIATE_TEST_SUITE_P(Classroom, ClassroomRemovalRules,
                         testing::Values(RemovalCase{false, false, false, false},
                                         RemovalCase{false, true, false, false}, RemovalCase{true, false, false, true},
                                         RemovalCase{true, true, false, false}, RemovalCase{false, false, true, false},
                                         RemovalCase{false, true, true, false}, RemovalCase{true, false, true, true},
                                         RemovalCase{true, true, true, false}));

TEST(Classroom, NewClassroomHasGuidIdNoCodeAndNoFlags) {
    CRepositoryClassroomTransient first;
    CRepositoryClassroomTransient second;
    EXPECT_EQ(first.GetId().size(), 36u);
    EXPECT_NE(first.GetId(), second.GetId());
    EXPECT_TRUE(first.GetCode().empty());
    EXPECT_FALSE(first.GetGlobal());
    EXPECT_FALSE(first.GetOpenEnrollment());
    EXPECT_FALSE(first.GetConnected());
    EXPECT_EQ(first.GetType(), orlune::eClassroomManagerTransient);
}

TEST(Classroom, SecondStudentWithSameIdIsRefusedAndFirstStays) {
    CRepositoryClassroomTransient classroom;
    auto spFirst = MakeUser("S1");
    auto spSecond = MakeUser("S1");
    ASSERT_TRUE(classroom.AddUser(spFirst));

    COrluneLogCapture log;
    EXPECT_FALSE(classroom.AddUser(spSecond));
    EXPECT_EQ(log.Count("WARNING", "COrluneEntityClassroomImpl::AddUser - user allready added."), 1u);

    std::shared_ptr<IOrluneEntityUser> spFound;
    ASSERT_TRUE(classroom.GetUser("S1", spFound));
    EXPECT_EQ(spFound, spFirst);
}

TEST(Classroom, EmptyStudentPointerIsRefused) {
    CRepositoryClassroomTransient classroom;
    COrluneLogCapture log;
    EXPECT_FALSE(classroom.AddUser(nullptr));
    EXPECT_FALSE(classroom.RemoveUser(std::shared_ptr<IOrluneEntityUser>()));
    EXPECT_EQ(log.Count("WARNING", "COrluneEntityClassroomImpl::AddUser - invalid parameter."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneEntityClassroomImpl::RemoveUser - invalid parameter."), 1u);
}

struct LookupCase {
    const char* szId;
    const char* szSeverity;
    const char* szLog;
};

class ClassroomLookupRefusals : public testing::TestWithParam<LookupCase> {};

TEST_P(ClassroomLookupRefusals, RemoveAndGetRefuseWithTheirLogAndLeaveOutputAlone) {
    CRepositoryClassroomTransient classroom;
    auto spStudent = MakeUser("ab12");
    ASSERT_TRUE(classroom.AddUser(spStudent));
    auto spBefore = MakeUser("before");
    std::shared_ptr<IOrluneEntityUser> spOut = spBefore;

    COrluneLogCapture log;
    EXPECT_FALSE(classroom.GetUser(GetParam().szId, spOut));
    EXPECT_FALSE(classroom.RemoveUser(std::string(GetParam().szId)));
    EXPECT_EQ(spOut, spBefore);
    EXPECT_EQ(
        log.Count(GetParam().szSeverity, std::string("COrluneEntityClassroomImpl::GetUser - ") + GetParam().szLog), 1u);
    EXPECT_EQ(
        log.Count(GetParam().szSeverity, std::string("COrluneEntityClassroomImpl::RemoveUser - ") + GetParam().szLog),
        1u);

    UserList vecAll;
    classroom.GetUsers(orlune::eClassroomFilterAll, vecAll);
    EXPECT_EQ(vecAll.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Classroom, ClassroomLookupRefusals,
                         testing::Values(LookupCase{"", "ERROR", "invalid GUID parameter."},
                                         LookupCase{"nothere", "WARNING", "user not found."},
                                         LookupCase{"AB12", "WARNING", "user not found."}));

TEST(Classroom, StudentWithoutInformationSideIsResetToo) {
    CRepositoryClassroomTransient classroom;
    auto spBare = std::make_shared<CBareTestUser>();
    spBare->SetSelected(true);
    spBare->SetConnected(true);
    ASSERT_TRUE(classroom.AddUser(spBare));
    EXPECT_TRUE(classroom.RemoveUser(spBare->GetId()));
    EXPECT_FALSE(spBare->GetSelected());
    EXPECT_FALSE(spBare->GetConnected());
}

TEST(Classroom, StudentStaysFiledUnderItsIdAtAddTime) {
    CRepositoryClassroomTransient classroom;
    auto spUser = MakeUser("old");
    ASSERT_TRUE(classroom.AddUser(spUser));
    spUser->SetId("new");

    std::shared_ptr<IOrluneEntityUser> spFound;
    EXPECT_TRUE(classroom.GetUser("old", spFound));
    EXPECT_EQ(spFound, spUser);
    EXPECT_FALSE(classroom.GetUser("new", spFound));
}

TEST_F(ClassroomStudents, RemoveOEUsersDropsGuestsResetAndLeavesPersistentUntouched) {
    UserList vecAll;
    ASSERT_TRUE(m_classroom.GetUsers(orlune::eClassroomFilterAll, vecAll));
    for (const auto& spUser : vecAll) {
        std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser)->SetMCSId(1100);
    }

    ASSERT_TRUE(m_classroom.RemoveOEUsers());

    UserList vecLeft;
    ASSERT_TRUE(m_classroom.GetUsers(orlune::eClassroomFilterAll, vecLeft));
    EXPECT_EQ(Ids(vecLeft), "EFGH");
    for (const auto& spUser : vecAll) {
        const auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
        if (spUser->GetPersistent()) {
            EXPECT_EQ(spInfo->GetMCSId(), 1100) << spUser->GetId();
        } else {
            EXPECT_FALSE(spUser->GetSelected()) << spUser->GetId();
            EXPECT_FALSE(spUser->GetConnected()) << spUser->GetId();
            EXPECT_EQ(spInfo->GetMCSId(), 0) << spUser->GetId();
        }
    }
    UserList vecSelectedConnected;
    m_classroom.GetUsers(orlune::eClassroomFilterSelectedConnected, vecSelectedConnected);
    EXPECT_EQ(Ids(vecSelectedConnected), "H");
}

TEST_F(ClassroomStudents, RemoveAllUsersResetsEveryoneAndEmptiesTheSet) {
    UserList vecAll;
    ASSERT_TRUE(m_classroom.GetUsers(orlune::eClassroomFilterAll, vecAll));

    ASSERT_TRUE(m_classroom.RemoveAllUsers());

    UserList vecLeft;
    ASSERT_TRUE(m_classroom.GetUsers(orlune::eClassroomFilterAll, vecLeft));
    EXPECT_TRUE(vecLeft.empty());
    for (const auto& spUser : vecAll) {
        EXPECT_FALSE(spUser->GetSelected());
        EXPECT_FALSE(spUser->GetConnected());
    }
}

TEST(Classroom, SelectionIsRefused) {
    CRepositoryClassroomTransient classroom;
    COrluneLogCapture log;
    classroom.SetSelected(true);
    EXPECT_FALSE(classroom.GetSelected());
    EXPECT_EQ(log.Count("WARNING", "COrluneEntityClassroomImpl::SetSelected - selection is not allowed."), 1u);
}

TEST(Classroom, TraceListsFieldsButNeverThePassword) {
    CRepositoryClassroomTransient classroom;
    classroom.SetId("C1");
    classroom.SetName(u"Math\u00E9");
    classroom.SetDomain(orlune::q_string{u'l', u'a', u'b', u'\0', u'x'});
    classroom.SetDescription(u"\u0141x");
    classroom.SetPassword(u"hunter2");
    classroom.SetGlobal(true);
    classroom.SetConnected(true);
    classroom.SetCode("ABCD1234");

    std::string strTrace = "before";
    classroom.Trace(strTrace);
    EXPECT_EQ(strTrace,
              "before"
              "\n| \tm_strId: C1"
              "\n| \tm_strName: Math\xE9"
              "\n| \tm_strDomain: lab"
              "\n| \tm_strDescription: Ax"
              "\n| \tPassword: YES"
              "\n| \tm_bGlobal: 1"
              "\n| \tm_bOpenEnrollment: 0"
              "\n| \tm_bConnected: 1");

    classroom.SetPassword(u"");
    std::string strEmpty;
    classroom.Trace(strEmpty);
    EXPECT_NE(strEmpty.find("Password: NO"), std::string::npos);
}

}  // namespace
