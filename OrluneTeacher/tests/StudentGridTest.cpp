#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrluneLogCapture.h"
#include "StudentCollectionController.h"
#include "StudentItemController.h"
#include "TeacherNotifications.h"

using namespace orlune;
using namespace orlune::test;

namespace {

namespace tn = teacher_notifications;
using CallLog = std::vector<std::string>;

class FakeHost : public IStudentGridHost {
public:
    int nZoomLevel = 2;
    bool bCanZoom = true, bCanEdit = true;
    CallLog log;

    int getStudentThumbnailZoomLevel() override { return nZoomLevel; }
    void updateThumbnailImageSize(const QSizeF& size) override {
        log.push_back("size " + std::to_string(int(size.width())) + "x" + std::to_string(int(size.height())));
    }
    void numberOfStudentstChanged(bool bRemoved) override { log.push_back("changed " + std::to_string(bRemoved)); }
    void numberOfSelectedStudentsChanged(unsigned n) override { log.push_back("selected " + std::to_string(n)); }
    bool canDisplayZoomWindow() override { return bCanZoom; }
    bool canEditClassroomStudents() override { return bCanEdit; }
    QWidget* getMainWindow() override { return nullptr; }
    std::shared_ptr<TeacherClassroomActionsDelegate> getClassroomActionsDelegate() override { return nullptr; }
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() override { return nullptr; }
    QString getCurrentClassroomId() override { return QStringLiteral("room"); }
    void validateVisibleItems() override { log.push_back("validate"); }
};

QVariantMap Student(const char* szId, bool bMember, int nMcsId = 0, bool bConnected = false) {
    return {{QStringLiteral("StudentID"), QString::fromLatin1(szId)},
            {QStringLiteral("StudentName"), QStringLiteral("pc-") + QString::fromLatin1(szId)},
            {QStringLiteral("StudentIsAddedByTeacher"), bMember},
            {QStringLiteral("StudentIsConnected"), bConnected},
            {tn::kStudentMCSId, nMcsId}};
}

QImage Solid(QColor colour) {
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class StudentGridTest : public testing::Test {
protected:
    void SetUp() override {
        m_spCenter = COrluneNotificationCenter::Create();
        m_spHost = std::make_shared<FakeHost>();
        m_spGrid = StudentCollectionController::Create(m_spCenter);
        m_spGrid->setHost(m_spHost);
    }
    void TearDown() override {
        m_spGrid.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Post(const QString& strName, const QVariantMap& info) { m_spCenter->post(strName, nullptr, info); }
    // "id:mcs:connected" for each cell, in order.
    std::vector<std::string> Cells() const {
        std::vector<std::string> cells;
        for (const QVariantMap& entry : m_spGrid->students())
            cells.push_back(entry.value("StudentID").toString().toStdString() + ":" +
                            std::to_string(entry.value(tn::kStudentMCSId).toInt()) + ":" +
                            std::to_string(entry.value("StudentIsConnected").toBool()));
        EXPECT_EQ(m_spGrid->thumbnailsColView()->count(), static_cast<int>(cells.size()));
        return cells;
    }

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::shared_ptr<FakeHost> m_spHost;
    std::shared_ptr<StudentCollectionController> m_spGrid;
};

TEST_F(StudentGridTest, NotificationsChangeTheCells) {
    struct Step {
        QString strNotification;
        QVariantMap info;
        std::vector<std::string> cells;
    };
    struct Case {
        const char* szName;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"member joins in place, leaves back to offline",
         {{tn::kAddClassStudent, Student("a", true), {"a:0:0"}},
          {tn::kAddClassStudent, Student("b", true), {"a:0:0", "b:0:0"}},
          {tn::kStudentJoin, Student("a", true, 7, true), {"a:7:1", "b:0:0"}},
          {tn::kStudentLeave, Student("a", true, 7, true), {"a:0:1", "b:0:0"}}}},
        {"open enrolment joins at the end and leaves the grid",
         {{tn::kAddClassStudent, Student("a", true), {"a:0:0"}},
          {tn::kStudentJoin, Student("x", false, 9, true), {"a:0:0", "x:9:1"}},
          {tn::kStudentLeave, Student("x", false, 9, true), {"a:0:0"}}}},
        {"a second join of one student updates its cell",
         {{tn::kStudentJoin, Student("x", false, 9, true), {"x:9:1"}},
          {tn::kStudentJoin, Student("x", false, 10, true), {"x:10:1"}},
          {tn::kStudentLeave, Student("x", false, 10, true), {}}}},
        {"a leave of an unknown student changes nothing",
         {{tn::kStudentJoin, Student("x", false, 9, true), {"x:9:1"}},
          {tn::kStudentLeave, Student("y", false, 3, true), {"x:9:1"}}}},
        {"a leave never removes a member shown under an open-enrolment id",
         {{tn::kAddClassStudent, Student("a", true), {"a:0:0"}}, {tn::kStudentLeave, Student("a", false), {"a:0:0"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SetUp();
        for (const Step& step : c.steps) {
            Post(step.strNotification, step.info);
            EXPECT_EQ(Cells(), step.cells) << step.strNotification.toStdString();
        }
    }
}

TEST_F(StudentGridTest, StopAndAnotherClassroomFollowTheMainWindowsCalls) {
    Post(tn::kAddClassStudent, Student("a", true));
    Post(tn::kStudentJoin, Student("a", true, 5, true));
    Post(tn::kStudentJoin, Student("x", false, 6, true));
    Post(tn::kAddClassStudent, Student("b", true));
    ASSERT_EQ(Cells(), (std::vector<std::string>{"a:5:1", "x:6:1", "b:0:0"}));
    EXPECT_EQ(m_spGrid->getNumberOfConnectedStudents(), 2u);
    EXPECT_TRUE(m_spGrid->classHasConnectedStudents());

    // Stop: selection cleared, members offline, open-enrolment students gone.
    m_spGrid->thumbnailsColView()->setSelectionIndexes({0, 1});
    m_spGrid->clearSelection();
    m_spGrid->resetStandartStudents();
    m_spGrid->removeAllStudentsFromClassGUI(true);
    EXPECT_EQ(Cells(), (std::vector<std::string>{"a:0:1", "b:0:0"}));
    EXPECT_EQ(m_spGrid->getStudentNames(), (QStringList{"pc-a", "pc-b"}));

    // Another classroom: every cell goes, members too.
    m_spHost->log.clear();
    m_spGrid->removeAllStudentsFromClassGUI(false);
    EXPECT_EQ(Cells(), std::vector<std::string>{});
    EXPECT_EQ(std::count(m_spHost->log.begin(), m_spHost->log.end(), "changed 1"), 2);
}

TEST_F(StudentGridTest, SelectionFollowsRemovalAndIsReported) {
    for (const char* szId : {"a", "b", "c"})
        Post(tn::kStudentJoin, Student(szId, false, 1, true));
    m_spGrid->thumbnailsColView()->setSelectionIndexes({0, 2});
    m_spHost->log.clear();
    Post(tn::kStudentLeave, Student("a", false));
    EXPECT_EQ(m_spGrid->thumbnailsColView()->selectionIndexes(), (QList<int>{1}));
    EXPECT_EQ(m_spHost->log, (CallLog{"selected 1", "changed 1"}));
    const QVariantList selected = m_spGrid->getSelectedStudentsInfo(false);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].toMap().value("StudentID").toString(), QStringLiteral("c"));
    EXPECT_TRUE(m_spGrid->hasSelectedStudentsAddedByTeacher(false));
    EXPECT_FALSE(m_spGrid->hasSelectedStudentsAddedByTeacher(true));
    EXPECT_EQ(m_spGrid->getNumberOfSelectedStudents(true), 1u);
}

TEST_F(StudentGridTest, AnEntryWithoutTheConnectedFlagIsNotCountedAndLogged) {
    QVariantMap student = Student("a", true);
    student.remove("StudentIsConnected");
    Post(tn::kAddClassStudent, student);
    COrluneLogCapture capture;
    EXPECT_EQ(m_spGrid->getNumberOfConnectedStudents(), 0u);
    EXPECT_FALSE(m_spGrid->classHasConnectedStudents());
    EXPECT_EQ(capture.Count("ERROR", "Student entry without the connected flag (KEY_STUDENT_IS_CONNECTED)"), 1u);
}

TEST_F(StudentGridTest, PicturesReachTheirEntryOnly) {
    Post(tn::kStudentJoin, Student("a", false, 3, true));
    Post(tn::kStudentJoin, Student("b", false, -2, true));
    const QImage disconnected = m_spGrid->students()[0].value(tn::kStudentThumbnail).value<QImage>();
    ASSERT_FALSE(disconnected.isNull());

    // The id compares as 16 bits: 65534 is -2.
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 65534}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    EXPECT_EQ(m_spGrid->students()[1].value(tn::kStudentThumbnail).value<QImage>(), Solid(Qt::red));
    EXPECT_EQ(m_spGrid->thumbnailsColView()->info(1).value(tn::kStudentThumbnail).value<QImage>(), Solid(Qt::red));
    EXPECT_EQ(m_spGrid->students()[0].value(tn::kStudentThumbnail).value<QImage>(), disconnected);

    COrluneLogCapture capture;
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 0}, {tn::kStudentThumbnail, Solid(Qt::blue)}});
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 44}, {tn::kStudentThumbnail, Solid(Qt::blue)}});
    // No picture: the cell keeps its last one.
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, -2}});
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, -2}, {tn::kStudentThumbnail, QImage()}});
    EXPECT_EQ(m_spGrid->students()[1].value(tn::kStudentThumbnail).value<QImage>(), Solid(Qt::red));
    EXPECT_EQ(m_spGrid->students()[0].value(tn::kStudentThumbnail).value<QImage>(), disconnected);
    EXPECT_EQ(capture.Count("INFO", "Thumbnail has been received with zero MCS identifier"), 1u);
}

TEST_F(StudentGridTest, LiveViewFramesGoToTheSinkWithTheStudentsName) {
    std::vector<std::string> frames;
    m_spGrid->setLiveViewSink([&](const QImage& image, std::int16_t nId, const QString& strName) {
        frames.push_back(std::to_string(nId) + " " + strName.toStdString() + " " + std::to_string(image.width()));
    });
    Post(tn::kStudentJoin, Student("a", false, 3, true));
    COrluneLogCapture capture;
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 0}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 4}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 3}});
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 3}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    EXPECT_EQ(frames, (std::vector<std::string>{"3 pc-a 32"}));
    EXPECT_EQ(capture.Count("INFO", "Live view has been received with zero MCS identifier"), 1u);
}

TEST_F(StudentGridTest, ZoomLevelPicksCellSizeAndDisconnectedImage) {
    for (int nLevel : {1, 2, 3, 7}) {
        SCOPED_TRACE(nLevel);
        m_spHost->nZoomLevel = nLevel;
        m_spHost->log.clear();
        m_spGrid->changeStudentItemPrototype();
        const QSize thumb = StudentItemController::thumbnailRect(nLevel).size();
        EXPECT_EQ(m_spHost->log,
                  (CallLog{"size " + std::to_string(thumb.width()) + "x" + std::to_string(thumb.height())}));
        EXPECT_EQ(m_spGrid->getThumnailImageSize(), QSizeF(StudentItemController::cellSize(nLevel)));
        EXPECT_EQ(m_spGrid->getMinWidth(), StudentItemController::cellSize(nLevel).width());
        EXPECT_EQ(m_spGrid->getStudentDisconnectedImage().size(), thumb);
    }
    EXPECT_EQ(m_spGrid->getStudentItemNib(), QStringLiteral("StudentItemController"));
    EXPECT_NE(StudentItemController::cellSize(1), StudentItemController::cellSize(2));
    EXPECT_NE(StudentItemController::cellSize(2), StudentItemController::cellSize(3));
    EXPECT_EQ(StudentItemController::disconnectedImageName(1), QStringLiteral("student_comp_small"));
    EXPECT_EQ(StudentItemController::disconnectedImageName(3), QStringLiteral("student_comp_large"));
    EXPECT_EQ(StudentItemController::disconnectedImageName(0), QStringLiteral("student_comp_medium"));
    EXPECT_EQ(StudentItemController::itemNibName(1), QStringLiteral("StudentItemControllerSmall"));
    EXPECT_EQ(StudentItemController::itemNibName(3), QStringLiteral("StudentItemControllerLarge"));
}

}  // namespace

namespace {

// Runs the event loop until the condition holds or a generous deadline passes.
bool Until(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

TEST_F(StudentGridTest, OneThumbnailRepaintsItsCellAlone) {
    for (int i = 1; i <= 12; ++i)
        Post(tn::kStudentJoin, Student(std::to_string(i).c_str(), false, i, true));
    OrluneCollectionView* pView = m_spGrid->thumbnailsColView();
    pView->resize(1200, 800);
    pView->show();
    StudentItemController* pItem = m_spGrid->itemDelegate();
    ASSERT_TRUE(Until([&] { return pItem->paintCount() >= 12; }));
    // Whatever the first show still paints is over once a marker repaint of
    // one known cell has come through.
    auto paintOne = [&](int nRow) {
        const unsigned nBefore = pItem->paintCount();
        Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, nRow + 1}, {tn::kStudentThumbnail, Solid(Qt::green)}});
        EXPECT_TRUE(Until([&] { return pItem->paintCount() > nBefore; }));
        return pItem->paintedRows();
    };
    paintOne(0);

    pItem->clearPaintedRows();
    // An unknown id and a zero id change nothing; the marker paints row 4 only.
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 99}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 0}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    EXPECT_EQ(paintOne(4), (std::vector<int>{4}));
    pView->hide();
}

}  // namespace
