#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "OrluneLogCapture.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/StudentClassroomManager.h"
#include "controls/StudentCustomColors.h"
#include "windows/StudentLocalizedText.h"
#include "windows/StudentMainViewController.h"

namespace orlune {
namespace {

using Hub = CStudentClassroomManager;

class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spCenter = COrluneNotificationCenter::Create();
        m_spView = std::make_unique<CStudentMainViewController>(m_spCenter);
        m_spView->resize(360, 480);
    }

    void Post(const char* pName, const QVariantMap& info = {}) {
        m_spCenter->post(QString::fromLatin1(pName), this, info);
    }

    void Add(const QString& id, const QString& name, const QString& teacher = QStringLiteral("Ms. Lane")) {
        Post(Hub::kAddClassroom, {{Hub::kClassroomId, id}, {Hub::kClassroomName, name}, {Hub::kTeacherName, teacher}});
    }

    void Remove(const QString& id) { Post(Hub::kRemoveClassroom, {{Hub::kClassroomId, id}}); }

    static QVariantMap Connection(const QString& id, bool openEnrollment) {
        return {{Hub::kClassroomId, id},
                {Hub::kClassroomName, QStringLiteral("Physics")},
                {Hub::kTeacherName, QStringLiteral("Mr. Ode")},
                {Hub::kClassroomOpenEnrollment, openEnrollment}};
    }

    QStringList Names() const {
        QStringList names;
        for (const auto* pRow : m_spView->tableContents()) {
            names << pRow->getClassName();
        }
        return names;
    }

    std::vector<bool> JoinEnabled() const {
        std::vector<bool> enabled;
        for (const auto* pRow : m_spView->tableContents()) {
            enabled.push_back(pRow->joinButton()->isEnabled());
        }
        return enabled;
    }

    struct Face {
        QString key;
        QColor color;
        bool bold;
        bool italic;
        int size;
    };

    void ExpectFace(const Face& face) const {
        const QLabel* pField = m_spView->availableClassesTextField();
        EXPECT_EQ(m_spView->availableClassesKey(), face.key);
        EXPECT_EQ(pField->text(), CStudentLocalizedText::text(face.key));
        EXPECT_FALSE(pField->text().isEmpty());
        EXPECT_EQ(pField->palette().color(QPalette::WindowText), face.color);
        EXPECT_EQ(pField->font().family(), QStringLiteral("Helvetica"));
        EXPECT_EQ(pField->font().bold(), face.bold);
        EXPECT_EQ(pField->font().italic(), face.italic);
        EXPECT_EQ(pField->font().pixelSize(), face.size);
    }

    const Face kNoneNotConnected{QStringLiteral("ID_No_Classrooms_Available_Not_Connected"),
                                 CStudentCustomColors::greyColor(), false, true, 12};
    const Face kSomeNotConnected{QStringLiteral("ID_Classrooms_Available_Not_Connected"),
                                 CStudentCustomColors::greenTextColor(), true, false, 14};
    const Face kSomeConnected{QStringLiteral("ID_Classrooms_Available_Connected"), CStudentCustomColors::greyColor(),
                              false, true, 12};
    const Face kNoneConnected{QStringLiteral("ID_No_Classrooms_Available_Connected"), CStudentCustomColors::greyColor(),
                              false, true, 12};

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::unique_ptr<CStudentMainViewController> m_spView;
};

TEST_F(MainViewTest, RowsAreSortedByNameWithoutRegardToCase) {
    Add(QStringLiteral("1"), QStringLiteral("beta"));
    Add(QStringLiteral("2"), QStringLiteral("Alpha"));
    Add(QStringLiteral("3"), QStringLiteral("gamma"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
}

TEST_F(MainViewTest, AvailableTextFollowsFirstAddAndLastRemove) {
    ExpectFace(kNoneNotConnected);
    Add(QStringLiteral("1"), QStringLiteral("beta"));
    ExpectFace(kSomeNotConnected);
    Add(QStringLiteral("2"), QStringLiteral("alpha"));
    Remove(QStringLiteral("1"));
    ExpectFace(kSomeNotConnected);
    Remove(QStringLiteral("2"));
    ExpectFace(kNoneNotConnected);
    EXPECT_TRUE(m_spView->tableContents().empty());
}

TEST_F(MainViewTest, AvailableTextWhileConnected) {
    Add(QStringLiteral("1"), QStringLiteral("beta"));
    Add(QStringLiteral("2"), QStringLiteral("alpha"));
    Post(Hub::kClassroomConnected, Connection(QStringLiteral("1"), false));
    ExpectFace(kSomeConnected);
    Remove(QStringLiteral("2"));
    ExpectFace(kNoneConnected);
    Post(Hub::kClassroomDisconnected);
    ExpectFace(kNoneNotConnected);
}

TEST_F(MainViewTest, RepeatedIdKeepsOneRowWithTheNewName) {
    Add(QStringLiteral("1"), QStringLiteral("beta"));
    Add(QStringLiteral("2"), QStringLiteral("gamma"));
    Add(QStringLiteral("2"), QStringLiteral("Alpha"), QStringLiteral("Mr. New"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(m_spView->findJoinViewControllerWithId(QStringLiteral("2"))->getTeacherName(), QStringLiteral("Mr. New"));
    Remove(QStringLiteral("2"));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("beta")});
    EXPECT_EQ(m_spView->findJoinViewControllerWithId(QStringLiteral("2")), nullptr);
}

TEST_F(MainViewTest, UnknownRemovalChangesNothing) {
    Add(QStringLiteral("1"), QStringLiteral("beta"));
    Remove(QStringLiteral("9"));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("beta")});
    ExpectFace(kSomeNotConnected);
}

TEST_F(MainViewTest, StatusFaces) {
    struct Case {
        const char* name;
        std::optional<bool> openEnrollment;  // none: disconnected
        const char* notification;
        bool connectingShown;
        bool leaveShown;
        const char* image;
        bool joinEnabled;
        bool notConnectedShown;
    };
    const Case cases[] = {
        {"connecting", true, Hub::kClassroomConnecting, true, false, "user_not_connected", false, false},
        {"connected open", true, Hub::kClassroomConnected, true, true, "user_connected", true, false},
        {"connected closed", false, Hub::kClassroomConnected, true, false, "user_connected", true, false},
        {"disconnecting", std::nullopt, Hub::kClassroomDisconnecting, true, false, "user_connected", false, false},
        {"disconnected", std::nullopt, Hub::kClassroomDisconnected, false, false, "user_not_connected", true, true},
    };
    Add(QStringLiteral("1"), QStringLiteral("Physics"));
    Add(QStringLiteral("2"), QStringLiteral("Art"));
    const auto* pStatus = m_spView->statusViewController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Post(c.notification, c.openEnrollment ? Connection(QStringLiteral("1"), *c.openEnrollment) : QVariantMap{});
        EXPECT_EQ(!pStatus->connectingLabel()->isHidden(), c.connectingShown);
        EXPECT_EQ(!pStatus->leaveButton()->isHidden(), c.leaveShown);
        EXPECT_EQ(pStatus->imageName(), QString::fromLatin1(c.image));
        EXPECT_EQ(!m_spView->notConnectedTextField()->isHidden(), c.notConnectedShown);
        EXPECT_EQ(Names(), QStringList{QStringLiteral("Art")});
        EXPECT_EQ(JoinEnabled(), std::vector<bool>{c.joinEnabled});
    }
    EXPECT_FALSE(pStatus->classroomId().has_value());
    EXPECT_TRUE(pStatus->className().isEmpty());
}

TEST_F(MainViewTest, ConnectingShowsNamesAndConnectingText) {
    Post(Hub::kClassroomConnecting, Connection(QStringLiteral("7"), false));
    const auto* pStatus = m_spView->statusViewController();
    EXPECT_EQ(pStatus->classroomId(), std::optional<QString>(QStringLiteral("7")));
    EXPECT_EQ(pStatus->className(), QStringLiteral("Physics"));
    EXPECT_EQ(pStatus->teacherName(), QStringLiteral("Mr. Ode"));
    EXPECT_EQ(pStatus->statusText(), CStudentLocalizedText::text(QStringLiteral("ID_Connecting")));
    ExpectFace(kNoneConnected);
}

TEST_F(MainViewTest, ConnectedSaysSoInWords) {
    Post(Hub::kClassroomConnected, Connection(QStringLiteral("7"), false));
    const auto* pStatus = m_spView->statusViewController();
    EXPECT_EQ(pStatus->statusText(), QStringLiteral("Connected"));
    // The classroom's name shows once, on the line above.
    EXPECT_EQ(pStatus->className(), QStringLiteral("Physics"));
    EXPECT_FALSE(pStatus->statusText().contains(QStringLiteral("Physics")));
    EXPECT_FALSE(pStatus->connectingLabel()->isHidden());
    Post(Hub::kClassroomDisconnected);
    EXPECT_TRUE(pStatus->statusText().isEmpty());
}

TEST_F(MainViewTest, TheListShowsOnlyWhileItHasRows) {
    // Not connected, connected, and connected with other classrooms on offer:
    // the list box is there only with rows in it, the text above it always.
    m_spView->show();
    const QWidget* pList = m_spView->classroomList();
    EXPECT_TRUE(pList->isHidden());
    EXPECT_TRUE(m_spView->availableClassesTextField()->isVisible());
    Post(Hub::kClassroomConnected, Connection(QStringLiteral("7"), false));
    EXPECT_TRUE(pList->isHidden());
    EXPECT_EQ(m_spView->availableClassesKey(), QStringLiteral("ID_No_Classrooms_Available_Connected"));
    Add(QStringLiteral("8"), QStringLiteral("Art"));
    EXPECT_FALSE(pList->isHidden());
    Remove(QStringLiteral("8"));
    EXPECT_TRUE(pList->isHidden());
    // The connected classroom's own row goes when it connects.
    Post(Hub::kClassroomDisconnected);
    Add(QStringLiteral("7"), QStringLiteral("Physics"));
    EXPECT_FALSE(pList->isHidden());
    Post(Hub::kClassroomConnected, Connection(QStringLiteral("7"), false));
    EXPECT_TRUE(pList->isHidden());
}

TEST(JoinRowTest, TheBarredTitleCountsWholeSecondsUp) {
    const std::pair<qint64, const char*> cases[] = {
        {180000, "Join in 3:00"}, {179001, "Join in 3:00"}, {61000, "Join in 1:01"},
        {59999, "Join in 1:00"},  {1, "Join in 0:01"},      {-5, "Join in 0:00"},
    };
    for (const auto& [nMilliseconds, szTitle] : cases) {
        SCOPED_TRACE(nMilliseconds);
        EXPECT_EQ(CStudentJoinViewController::BarredTitle(nMilliseconds), QString::fromLatin1(szTitle));
    }
}

TEST_F(MainViewTest, ABarCountsDownOnTheJoinButtonOfItsClassroomOnly) {
    Add(QStringLiteral("2"), QStringLiteral("Art"));
    Post(Hub::kClassroomConnected, Connection(QStringLiteral("1"), false));
    Post(Hub::kClassroomBarred, {{Hub::kBarSeconds, 2}});
    Post(Hub::kClassroomDisconnected);
    // the teacher announces the classroom again while the bar runs
    Add(QStringLiteral("1"), QStringLiteral("Physics"));
    ASSERT_EQ(Names(), (QStringList{QStringLiteral("Art"), QStringLiteral("Physics")}));
    const CStudentJoinViewController* pArt = m_spView->tableContents()[0];
    const CStudentJoinViewController* pPhysics = m_spView->tableContents()[1];
    EXPECT_TRUE(pPhysics->isBarred());
    EXPECT_TRUE(pPhysics->joinButton()->text().startsWith(QStringLiteral("Join in 0:0")))
        << pPhysics->joinButton()->text().toStdString();
    // the whole title shows in the button, and the student may still try
    EXPECT_EQ(pPhysics->joinButton()->displayedTitle(), pPhysics->joinButton()->text());
    EXPECT_TRUE(pPhysics->joinButton()->isEnabled());
    EXPECT_FALSE(pArt->isBarred());
    EXPECT_EQ(pArt->joinButton()->text(), QStringLiteral("Join"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pPhysics->isBarred(); }, 10000));
    EXPECT_EQ(pPhysics->joinButton()->text(), QStringLiteral("Join"));
}

// The teacher refuses a join during the bar with the same dismissal (whose
// bar length is the teacher's default) and keeps the bar's first end.
TEST_F(MainViewTest, AJoinRefusedDuringTheBarKeepsItsEnd) {
    const auto Dismissal = [&](const QString& id, bool bConnected, int nSeconds) {
        Post(bConnected ? Hub::kClassroomConnected : Hub::kClassroomConnecting, Connection(id, false));
        Post(Hub::kClassroomBarred, {{Hub::kBarSeconds, nSeconds}});
        Post(Hub::kClassroomDisconnected);
        Add(id, QStringLiteral("Physics"));
    };
    const auto Title = [&] { return m_spView->tableContents().front()->joinButton()->text(); };
    const QStringList kAMinuteLeft{QStringLiteral("Join in 1:00"), QStringLiteral("Join in 0:59")};

    Dismissal(QStringLiteral("1"), true, 60);
    ASSERT_EQ(m_spView->tableContents().size(), 1u);
    EXPECT_TRUE(kAMinuteLeft.contains(Title())) << Title().toStdString();
    // The student clicks Join; the teacher refuses.
    Dismissal(QStringLiteral("1"), false, 180);
    ASSERT_EQ(m_spView->tableContents().size(), 1u);
    EXPECT_TRUE(kAMinuteLeft.contains(Title())) << "the countdown started again: " << Title().toStdString();

    // A dismissal after a bar ended starts a new one.
    Remove(QStringLiteral("1"));
    Dismissal(QStringLiteral("2"), true, 1);
    const CStudentJoinViewController* pRow = m_spView->tableContents().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pRow->isBarred(); }, 10000));
    Dismissal(QStringLiteral("2"), true, 60);
    EXPECT_TRUE(kAMinuteLeft.contains(Title())) << Title().toStdString();
}

TEST_F(MainViewTest, RowAddedWhileConnectingCannotBeJoined) {
    Post(Hub::kClassroomConnecting, Connection(QStringLiteral("7"), false));
    Add(QStringLiteral("1"), QStringLiteral("beta"));
    Add(QStringLiteral("2"), QStringLiteral("alpha"));
    EXPECT_EQ(JoinEnabled(), (std::vector<bool>{false, false}));
}

TEST_F(MainViewTest, ConnectionWithoutTeacherNameLogsAndChangesNothing) {
    Add(QStringLiteral("1"), QStringLiteral("Physics"));
    for (const char* pName : {Hub::kClassroomConnecting, Hub::kClassroomConnected}) {
        COrluneLogCapture capture;
        QVariantMap info = Connection(QStringLiteral("1"), true);
        info.remove(Hub::kTeacherName);
        Post(pName, info);
        const std::string line = std::string("MainViewController-") +
                                 (pName == Hub::kClassroomConnected ? "classroomConnected" : "classroomConnecting") +
                                 ": null classroom information";
        EXPECT_EQ(capture.Count("ERROR", line), 1u);
        EXPECT_EQ(Names(), QStringList{QStringLiteral("Physics")});
        EXPECT_FALSE(m_spView->statusViewController()->classroomId().has_value());
        EXPECT_EQ(JoinEnabled(), std::vector<bool>{true});
        ExpectFace(kSomeNotConnected);
    }
}

TEST_F(MainViewTest, JoinAndLeavePostTheirRequests) {
    std::vector<COrluneNotification> seen;
    auto joinToken = m_spCenter->addObserver(Hub::kStudentJoinRequest, nullptr,
                                             [&](const COrluneNotification& note) { seen.push_back(note); });
    auto leaveToken = m_spCenter->addObserver(Hub::kStudentLeaveRequest, nullptr,
                                              [&](const COrluneNotification& note) { seen.push_back(note); });
    Add(QStringLiteral("42"), QStringLiteral("Physics"));
    m_spView->show();
    auto* pRow = m_spView->tableContents().front();
    QTest::mouseClick(pRow->joinButton(), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].strName, QString::fromLatin1(Hub::kStudentJoinRequest));
    EXPECT_EQ(seen[0].pSender, pRow);
    EXPECT_EQ(seen[0].mapInfo.value(Hub::kClassroomId).toString(), QStringLiteral("42"));

    Post(Hub::kClassroomConnected, Connection(QStringLiteral("42"), true));
    auto* pStatus = m_spView->statusViewController();
    QTest::mouseClick(pStatus->leaveButton(), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].strName, QString::fromLatin1(Hub::kStudentLeaveRequest));
    EXPECT_EQ(seen[1].pSender, pStatus);
}

}  // namespace
}  // namespace orlune
