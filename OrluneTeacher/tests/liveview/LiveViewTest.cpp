#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "liveview/TeacherLiveViewManager.h"
#include "hub/TeacherNotifications.h"

using namespace orlune;

namespace {

namespace tn = teacher_notifications;

// The student id of the student with multipoint id n.
QString Id(int n) {
    return QStringLiteral("student-%1").arg(n);
}

QImage Picture(int nWidth, int nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

class LiveViewTest : public testing::Test {
protected:
    void SetUp() override { Make(); }
    void TearDown() override {
        m_spManager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Make() {
        m_spCenter = COrluneNotificationCenter::Create();
        TeacherLiveViewManager::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.selectedMcsIds = [this] { return m_selected; };
        // The hub's off path stops live view, as it does in the application.
        deps.turnOff = [this] {
            m_log.push_back("turnOff");
            m_spManager->stopLiveView();
        };
        deps.validateVisibleItems = [this] { m_log.push_back("validate"); };
        deps.screenFrame = [this] { return m_screen; };
        deps.visibleFrame = [this] { return m_visible; };
        m_spManager = TeacherLiveViewManager::Create(std::move(deps));
    }

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::shared_ptr<TeacherLiveViewManager> m_spManager;
    std::vector<std::int16_t> m_selected{1, 2, 3};
    std::vector<std::string> m_log;
    QRect m_screen{0, 0, 1440, 900};
    QRect m_visible{0, 23, 1440, 877};
};

TEST_F(LiveViewTest, FrameSizeFitsThePictureToTheScreen) {
    struct Case {
        QSize picture;
        QRect visible;
        QSize expected;
    };
    const Case cases[] = {
        {{1600, 900}, {0, 23, 1440, 877}, {1024, 596}},
        // Very tall: the usable height minus 60, the width keeping the ratio.
        {{500, 4000}, {0, 23, 1440, 877}, {102, 837}},
        // A narrow screen: its width.
        {{1600, 900}, {0, 0, 800, 877}, {800, 470}},
    };
    for (const Case& c : cases) {
        m_visible = c.visible;
        EXPECT_EQ(m_spManager->defaultFillSizeForSize(c.picture), c.expected)
            << c.picture.width() << "x" << c.picture.height();
    }
}

TEST_F(LiveViewTest, WindowsCascadeAndTurnAtTheEdges) {
    m_selected.clear();
    for (std::int16_t i = 1; i <= 30; ++i)
        m_selected.push_back(i);
    m_spManager->startLiveView();
    m_spManager->showImage(Picture(1600, 900), 1, Id(1), "pc-1");
    // The first is centred.
    EXPECT_EQ(m_spManager->lastPosition(), QPoint((1440 - 1024) / 2, (900 - 596) / 2));
    EXPECT_EQ(m_spManager->window(Id(1))->pos(), QPoint(208, 152));
    m_spManager->showImage(Picture(1600, 900), 2, Id(2), "pc-2");
    EXPECT_EQ(m_spManager->lastPosition(), QPoint(248, 192));
    // x: 248 + 1024 + 40 > 1440 at the sixth step; y: 192 + 40 + 596 > 900 at the fourth.
    std::vector<QPoint> positions;
    for (std::int16_t i = 3; i <= 8; ++i) {
        m_spManager->showImage(Picture(1600, 900), i, Id(i), "pc");
        positions.push_back(m_spManager->lastPosition());
    }
    EXPECT_EQ(positions, (std::vector<QPoint>{{288, 232}, {328, 272}, {368, 232}, {408, 192}, {368, 152}, {328, 112}}));
    EXPECT_EQ(m_spManager->window(Id(2))->windowTitle(), QStringLiteral("pc-2"));
    EXPECT_EQ(m_spManager->window(Id(2))->image().size(), QSize(1600, 900));
}

// With two displays the main one may begin anywhere on the desktop: the
// windows are centred on it and cascade within it.
TEST_F(LiveViewTest, WindowsCentreAndCascadeOnAMainScreenAwayFromTheOrigin) {
    const struct {
        QRect screen;
        std::vector<QPoint> expected;  // the first eight windows' places
    } cases[] = {
        {{1600, 0, 1440, 900},
         {{1808, 152}, {1848, 192}, {1888, 232}, {1928, 272}, {1968, 232}, {2008, 192}, {1968, 152}, {1928, 112}}},
        {{0, 1080, 1440, 900},
         {{208, 1232}, {248, 1272}, {288, 1312}, {328, 1352}, {368, 1312}, {408, 1272}, {368, 1232}, {328, 1192}}},
        {{-1440, -200, 1440, 900},
         {{-1232, -48}, {-1192, -8}, {-1152, 32}, {-1112, 72}, {-1072, 32}, {-1032, -8}, {-1072, -48}, {-1112, -88}}},
    };
    m_selected.clear();
    for (std::int16_t i = 1; i <= 8; ++i)
        m_selected.push_back(i);
    for (const auto& c : cases) {
        m_screen = c.screen;
        m_visible = c.screen;
        m_spManager->startLiveView();
        std::vector<QPoint> positions;
        for (std::int16_t i = 1; i <= 8; ++i) {
            m_spManager->showImage(Picture(1600, 900), i, Id(i), "pc");
            positions.push_back(m_spManager->window(Id(i))->pos());
        }
        EXPECT_EQ(positions, c.expected) << c.screen.x() << "," << c.screen.y();
        m_spManager->stopLiveView();
    }
}

TEST_F(LiveViewTest, OnlyStartedStudentsGetWindowsAndOnlyWhileOn) {
    m_spManager->showImage(Picture(160, 90), 1, Id(1), "pc-1");  // off
    m_selected = {1};
    m_spManager->startLiveView();
    m_spManager->showImage(Picture(160, 90), 2, Id(2), "pc-2");  // not selected at start
    m_spManager->showImage(QImage(), 1, Id(1), "pc-1");          // no picture
    EXPECT_EQ(m_spManager->windowCount(), 0u);
    m_spManager->showImage(Picture(160, 90), 1, Id(1), "pc-1");
    EXPECT_EQ(m_spManager->windowCount(), 1u);
    EXPECT_GE(m_spManager->window(Id(1))->width(), 320);
    EXPECT_GE(m_spManager->window(Id(1))->height(), 180);

    // Started with nobody selected: no window ever.
    m_spManager->stopLiveView();
    m_selected.clear();
    m_spManager->startLiveView();
    m_spManager->showImage(Picture(160, 90), 1, Id(1), "pc-1");
    EXPECT_EQ(m_spManager->windowCount(), 0u);
}

TEST_F(LiveViewTest, ClosingWindowsAndLeaves) {
    m_spManager->startLiveView();
    m_spManager->showImage(Picture(160, 90), 1, Id(1), "pc-1");
    m_spManager->showImage(Picture(160, 90), 2, Id(2), "pc-2");
    m_spManager->showImage(Picture(160, 90), 3, Id(3), "pc-3");

    // The teacher closes one: it stays closed while pictures come.
    m_spManager->window(Id(1))->close();
    EXPECT_TRUE(m_spManager->window(Id(1))->isClosed());
    m_spManager->showImage(Picture(320, 180), 1, Id(1), "pc-1");
    EXPECT_TRUE(m_spManager->window(Id(1))->isClosed());
    EXPECT_EQ(m_spManager->window(Id(1))->image().size(), QSize(160, 90));
    EXPECT_FALSE(m_spManager->window(Id(1))->isVisible());

    // Another window of the application closing changes nothing.
    QWidget other;
    other.show();
    other.close();
    EXPECT_TRUE(m_spManager->isLiveViewStarted());
    EXPECT_EQ(m_log, std::vector<std::string>{});

    // A leave closes and forgets its window.
    QPointer<TeacherLiveViewWindow> pTwo = m_spManager->window(Id(2));
    m_spCenter->post(tn::kStudentLeave, nullptr, {{tn::kStudentID, Id(2)}, {tn::kStudentMCSId, 2}});
    EXPECT_EQ(m_spManager->window(Id(2)), nullptr);
    ASSERT_TRUE(pTwo);
    EXPECT_FALSE(pTwo->isVisible());
    EXPECT_EQ(m_log, std::vector<std::string>{});

    // The last open one closing turns live view off; the hub's stop leaves no window.
    m_spManager->window(Id(3))->close();
    EXPECT_EQ(m_log, (std::vector<std::string>{"turnOff", "validate"}));
    EXPECT_FALSE(m_spManager->isLiveViewStarted());
    EXPECT_EQ(m_spManager->windowCount(), 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pTwo);
}

// A leave as the hub tells it: the student's information as the core holds
// it then. For a student kept in the classroom (added by the teacher, or
// joined by code) the core has already given up its multipoint id, which the
// domain hands to the next computer that joins; a guest of an open classroom
// has been taken out of it.
TEST_F(LiveViewTest, ALeaveClosesThatStudentsWindowWhateverItsMultipointIdNowSays) {
    struct Case {
        const char* pszHow;
        bool bAddedByTeacher;
        int nMcsIdAtLeave;
    };
    const Case cases[] = {
        {"joined by code", true, 0},
        {"saved computer", true, 0},
        {"open enrolment", false, 0},
        // Its old id already given to the newcomer that has the third window.
        {"id reused", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszHow);
        m_log.clear();
        m_spManager->startLiveView();
        m_spManager->showImage(Picture(160, 90), 1, Id(1), "pc-1");
        m_spManager->showImage(Picture(160, 90), 2, Id(2), "pc-2");
        m_spManager->showImage(Picture(160, 90), 3, Id(3), "pc-3");
        QPointer<TeacherLiveViewWindow> pLeaver = m_spManager->window(Id(2));
        ASSERT_TRUE(pLeaver);
        ASSERT_TRUE(pLeaver->isVisible());

        m_spCenter->post(tn::kStudentLeave, nullptr,
                         {{tn::kStudentID, Id(2)},
                          {QStringLiteral("StudentName"), QStringLiteral("pc-2")},
                          {QStringLiteral("StudentIsAddedByTeacher"), c.bAddedByTeacher},
                          {QStringLiteral("StudentIsConnected"), false},
                          {tn::kStudentMCSId, QVariant::fromValue<quint16>(c.nMcsIdAtLeave)}});
        EXPECT_EQ(m_spManager->window(Id(2)), nullptr);
        ASSERT_TRUE(pLeaver);
        EXPECT_FALSE(pLeaver->isVisible());
        // The others stay open and live view goes on.
        ASSERT_NE(m_spManager->window(Id(1)), nullptr);
        ASSERT_NE(m_spManager->window(Id(3)), nullptr);
        EXPECT_TRUE(m_spManager->window(Id(1))->isVisible());
        EXPECT_TRUE(m_spManager->window(Id(3))->isVisible());
        EXPECT_TRUE(m_spManager->isLiveViewStarted());
        EXPECT_EQ(m_log, std::vector<std::string>{});

        // The last open ones leaving turn live view off, with no window left.
        for (int n : {1, 3})
            m_spCenter->post(tn::kStudentLeave, nullptr, {{tn::kStudentID, Id(n)}, {tn::kStudentMCSId, 0}});
        EXPECT_EQ(m_log, (std::vector<std::string>{"turnOff", "validate"}));
        EXPECT_FALSE(m_spManager->isLiveViewStarted());
        EXPECT_EQ(m_spManager->windowCount(), 0u);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(pLeaver);
    }
}

TEST_F(LiveViewTest, StopClosesEveryWindowOnceAndNoneStays) {
    // The hub reaches the manager through its interface.
    std::shared_ptr<ITeacherLiveViewWindows> spHubsView = m_spManager;
    spHubsView->startLiveView();
    m_spManager->showImage(Picture(160, 90), 1, Id(1), "pc-1");
    m_spManager->showImage(Picture(160, 90), 2, Id(2), "pc-2");
    QPointer<TeacherLiveViewWindow> pOne = m_spManager->window(Id(1));
    QPointer<TeacherLiveViewWindow> pTwo = m_spManager->window(Id(2));
    // The last close asks the hub, whose off path stops again, nested.
    m_spManager->stopLiveView();
    EXPECT_EQ(m_log, (std::vector<std::string>{"turnOff", "validate"}));
    EXPECT_EQ(m_spManager->windowCount(), 0u);
    EXPECT_FALSE(m_spManager->isLiveViewStarted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pOne);
    EXPECT_FALSE(pTwo);

    // Started again, a student's window comes back, centred.
    m_spManager->startLiveView();
    m_spManager->showImage(Picture(1600, 900), 1, Id(1), "pc-1");
    EXPECT_EQ(m_spManager->lastPosition(), QPoint(208, 152));
}

}  // namespace
