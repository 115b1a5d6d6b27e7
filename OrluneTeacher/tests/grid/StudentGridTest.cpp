#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "browser/NetworkMachineDragPayload.h"
#include "OrluneLogCapture.h"
#include "grid/StudentCollectionController.h"
#include "grid/OrluneThumbnailHover.h"
#include "grid/StudentItemController.h"
#include "grid/ThumbnailZoomWindowController.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "mainwindow/TeacherMainWindowGridHost.h"
#include "hub/TeacherNotifications.h"

using namespace orlune;
using namespace orlune::test;

namespace {

namespace tn = teacher_notifications;

// Records what the drop asks of the classroom; names listed in refused are
// not taken.
class DropHub : public FakeHub {
public:
    QStringList refused;
    CallLog& calls;
    DropHub(CallLog& log, int) : FakeHub(log), calls(log) {}
    bool addStudentToClassroom(const QString& id, QVariantMap& student) override {
        const QString strName = student.value("StudentName").toString();
        calls.push_back("add " + Str(id) + " " + Str(strName));
        if (refused.contains(strName))
            return false;
        student.insert("StudentID", "id-" + strName);
        return true;
    }
    bool saveClassroomToStorage(const QString& id) override {
        calls.push_back("save " + Str(id));
        return true;
    }
};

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
    QWidget* pMainWindow = nullptr;
    QWidget* getMainWindow() override { return pMainWindow; }
    std::shared_ptr<DropHub> spHub = std::make_shared<DropHub>(log, 0);
    std::shared_ptr<TeacherClassroomActionsDelegate> getClassroomActionsDelegate() override { return spHub; }
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() override { return spHub; }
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

TEST_F(StudentGridTest, EachCellsSelectionChangeIsPosted) {
    std::vector<std::string> posts;
    auto token = m_spCenter->addObserver("NotificationStudentSelected", nullptr, [&](const COrluneNotification& n) {
        std::string s;
        for (auto it = n.mapInfo.begin(); it != n.mapInfo.end(); ++it)
            s += Str(it.key()) + "=" + Str(it.value().toString()) + " ";
        posts.push_back(s);
    });
    Post(tn::kStudentJoin, Student("a", false, 1, true));
    QVariantMap noFlag = Student("b", true);
    noFlag.remove("StudentIsAddedByTeacher");
    Post(tn::kAddClassStudent, noFlag);
    QVariantMap noId = Student("c", true);
    noId.remove("StudentID");
    Post(tn::kAddClassStudent, noId);
    m_spGrid->thumbnailsColView()->setSelectionIndexes({0, 1, 2});
    m_spGrid->thumbnailsColView()->setSelectionIndexes({1});
    EXPECT_EQ(posts, (std::vector<std::string>{"Selection=true StudentID=a StudentIsAddedByTeacher=false ",
                                               "Selection=true StudentID=b ",
                                               "Selection=false StudentID=a StudentIsAddedByTeacher=false "}));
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

TEST_F(StudentGridTest, LiveViewFramesGoToTheSinkWithTheStudentsIdAndName) {
    std::vector<std::string> frames;
    m_spGrid->setLiveViewSink(
        [&](const QImage& image, std::int16_t nId, const QString& strStudentId, const QString& strName) {
            frames.push_back(std::to_string(nId) + " " + strStudentId.toStdString() + " " + strName.toStdString() +
                             " " + std::to_string(image.width()));
        });
    Post(tn::kStudentJoin, Student("a", false, 3, true));
    COrluneLogCapture capture;
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 0}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 4}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 3}});
    Post(tn::kLiveViewReceived, {{tn::kStudentMCSId, 3}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    EXPECT_EQ(frames, (std::vector<std::string>{"3 a pc-a 32"}));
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
    for (const char* szVersion : {"Yosemite", "Mavericks", "El Capitan"})
        EXPECT_EQ(StudentItemController::placeholderImageName({{"StudentOSVersion", szVersion}}), "mac.png");
    for (const char* szVersion : {"Sierra", "", "yosemite"})
        EXPECT_EQ(StudentItemController::placeholderImageName({{"StudentOSVersion", szVersion}}), "unknown.png");
    EXPECT_EQ(StudentItemController::placeholderImageName({}), "unknown.png");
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

namespace {

QVariantMap Machine(const char* szName, qulonglong nIp = 0x0a000001, qulonglong nMac = 0x001122334455) {
    return {{tn::kMachineHostName, QString::fromUtf8(szName)},
            {tn::kMachineIp, QVariant::fromValue(nIp)},
            {tn::kMachineMac, QVariant::fromValue(nMac)}};
}

TEST_F(StudentGridTest, DroppedMachinesBecomeMembersOnceByExactName) {
    Post(tn::kAddClassStudent, Student("a", true));  // named "pc-a"
    m_spHost->log.clear();
    const QByteArray payload =
        NetworkMachineDragPayload::encode({Machine("pc-b", 0xc0a80102), Machine("pc-a"), Machine("PC-A")});
    EXPECT_TRUE(m_spGrid->acceptDrop(payload));
    EXPECT_EQ(m_spHost->log,
              (CallLog{"hit thumbnailArea addStudents 'dragAndDrop' 3", "add room pc-b", "selected 0", "changed 0",
                       "add room PC-A", "selected 0", "changed 0", "changed 0", "save room"}));
    ASSERT_EQ(m_spGrid->getNumberOfStudents(), 3u);
    const QVariantMap added = m_spGrid->students()[1];
    EXPECT_EQ(added.value("StudentID").toString(), QStringLiteral("id-pc-b"));
    EXPECT_EQ(added.value("StudentIP").toULongLong(), 0xc0a80102u);
    EXPECT_EQ(added.value("StudentMAC").toULongLong(), 0x001122334455u);
    EXPECT_TRUE(added.value("StudentIsAddedByTeacher").toBool());
    EXPECT_FALSE(added.value("StudentIsConnected").toBool());
    EXPECT_EQ(added.value(tn::kStudentMCSId).toInt(), 0);
}

TEST_F(StudentGridTest, TheViewTakesMachineDragsOnlyWhileAClassroomIsOpen) {
    QWidget* pViewport = m_spGrid->thumbnailsColView()->viewport();
    QMimeData machines;
    machines.setData(NetworkMachineDragPayload::kMimeType, NetworkMachineDragPayload::encode({Machine("pc-b")}));
    QMimeData text;
    text.setText("pc-c");
    auto enter = [&](const QMimeData& data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pViewport, &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    };
    m_spHost->bCanEdit = false;
    EXPECT_FALSE(enter(machines));
    m_spHost->bCanEdit = true;
    EXPECT_FALSE(enter(text));
    EXPECT_TRUE(enter(machines));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &machines, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pViewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(m_spGrid->getStudentNames(), QStringList{"pc-b"});
}

TEST_F(StudentGridTest, AMachineTheClassroomRefusesGetsNoCell) {
    m_spHost->spHub->refused = {"pc-x"};
    COrluneLogCapture capture;
    EXPECT_TRUE(m_spGrid->acceptDrop(NetworkMachineDragPayload::encode({Machine("pc-x"), Machine("pc-y")})));
    EXPECT_EQ(m_spGrid->getStudentNames(), QStringList{"pc-y"});
    EXPECT_EQ(capture.Count("ERROR", "[collectionView::acceptDrop] the classroom did not take the machine pc-x"), 1u);
}

TEST_F(StudentGridTest, MalformedDropsAddNothing) {
    QByteArray many = "[";
    for (int i = 0; i < 100000; ++i)
        many += i ? ",{}" : "{}";
    many += "]";
    const QByteArray payloads[] = {"", "not json", R"({"MachineHostName":"pc"})", "[1,2", many};
    for (const QByteArray& payload : payloads) {
        SCOPED_TRACE(payload.left(40).toStdString());
        m_spHost->log.clear();
        EXPECT_FALSE(m_spGrid->acceptDrop(payload));
        EXPECT_EQ(m_spHost->log, CallLog{});
        EXPECT_EQ(m_spGrid->getNumberOfStudents(), 0u);
    }
}

TEST(NetworkMachineDragPayloadTest, IllTypedItemsAreSkipped) {
    const std::string strLong(256, 'n');
    const std::string strFits(255, 'n');
    struct Case {
        std::string strItem;
        bool bKept;
    };
    const Case cases[] = {
        {R"({"MachineHostName":"pc","MachineIp":167772161,"MachineMac":1})", true},
        {R"({"MachineHostName":"pc","MachineIp":4294967295,"MachineMac":281474976710655})", true},
        {R"({"MachineHostName":"pc","MachineIp":4294967296,"MachineMac":1})", false},
        {R"({"MachineHostName":"pc","MachineIp":1,"MachineMac":281474976710656})", false},
        {R"({"MachineHostName":"pc","MachineIp":-1,"MachineMac":1})", false},
        {R"({"MachineHostName":"pc","MachineIp":1.5,"MachineMac":1})", false},
        {R"({"MachineHostName":"pc","MachineIp":"1","MachineMac":1})", false},
        {R"({"MachineHostName":"pc","MachineMac":1})", false},
        {R"({"MachineHostName":7,"MachineIp":1,"MachineMac":1})", false},
        {R"({"MachineHostName":")" + strFits + R"(","MachineIp":1,"MachineMac":1})", true},
        {R"({"MachineHostName":")" + strLong + R"(","MachineIp":1,"MachineMac":1})", false},
        {"[]", false},
        {"null", false},
        {R"("pc")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strItem.substr(0, 80));
        const auto decoded = NetworkMachineDragPayload::decode(QByteArray::fromStdString("[" + c.strItem + "]"));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->nItems, 1);
        EXPECT_EQ(decoded->machines.size(), c.bKept ? 1 : 0);
    }
    EXPECT_TRUE(NetworkMachineDragPayload::decode(QByteArray(1000, ' ').prepend('[').append(']')).has_value());
    QByteArray limit = "[0";
    for (int i = 1; i < 1000; ++i)
        limit += ",0";
    EXPECT_TRUE(NetworkMachineDragPayload::decode(limit + "]").has_value());
    EXPECT_FALSE(NetworkMachineDragPayload::decode(limit + ",0]").has_value());
    // Four mebibytes of payload are read; one byte more is not.
    QByteArray whole(4 * 1024 * 1024, ' ');
    whole.front() = '[';
    whole.back() = ']';
    EXPECT_TRUE(NetworkMachineDragPayload::decode(whole).has_value());
    EXPECT_FALSE(NetworkMachineDragPayload::decode(whole + ' ').has_value());
}

}  // namespace

namespace {

class ZoomTest : public StudentGridTest {
protected:
    void SetUp() override {
        StudentGridTest::SetUp();
        m_upMainWindow = std::make_unique<QWidget>();
        m_upMainWindow->resize(1000, 700);
        m_spHost->pMainWindow = m_upMainWindow.get();
        m_token = m_spCenter->addObserver("NotificationThumbnailZoom", nullptr, [this](const COrluneNotification& n) {
            m_requests.push_back(Str(n.mapInfo.value("StudentID").toString()));
        });
        for (int i = 1; i <= 3; ++i)
            Post(tn::kStudentJoin, Student(std::to_string(i).c_str(), false, i, true));
        m_spGrid->thumbnailsColView()->resize(900, 600);
        m_spGrid->thumbnailsColView()->doItemsLayout();
        m_spHost->log.clear();
    }
    void TearDown() override {
        m_token.reset();
        StudentGridTest::TearDown();
        m_upMainWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QPoint ThumbnailCentre(int nRow) const {
        OrluneCollectionView* pView = m_spGrid->thumbnailsColView();
        return pView->visualRect(pView->model()->index(nRow, 0)).topLeft() +
               StudentItemController::thumbnailRect(2).center();
    }
    void Zoom(const char* szId) { Post("NotificationThumbnailZoom", Student(szId, false)); }
    std::string SizeOf(QSize size) const {
        return "size " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    }

    std::unique_ptr<QWidget> m_upMainWindow;
    std::unique_ptr<COrluneObserverToken> m_token;
    std::vector<std::string> m_requests;
};

TEST_F(ZoomTest, HoverRequestsAZoomAfterItsTimeOnceAndASecondClosesIt) {
    OrluneThumbnailHover* pHover = m_spGrid->thumbnailHover();
    ASSERT_NE(pHover, nullptr);
    EXPECT_EQ(pHover->hoverTime(), 1.5);
    pHover->pointerAt(ThumbnailCentre(1));
    EXPECT_TRUE(pHover->isTimerActive());
    EXPECT_EQ(pHover->timerInterval(), 1500);
    // Moving within the thumbnail keeps the timer; leaving it stops it.
    pHover->pointerAt(ThumbnailCentre(1) + QPoint(3, 3));
    EXPECT_TRUE(pHover->isTimerActive());
    pHover->pointerAt(ThumbnailCentre(1) + QPoint(0, StudentItemController::thumbnailRect(2).height()));
    EXPECT_FALSE(pHover->isTimerActive());
    EXPECT_EQ(m_requests, std::vector<std::string>{});

    pHover->setHoverTime(0.01);
    pHover->pointerAt(ThumbnailCentre(1));
    ASSERT_TRUE(Until([&] { return !m_requests.empty(); }));
    EXPECT_EQ(m_requests, std::vector<std::string>{"2"});
    ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
    EXPECT_EQ(m_spGrid->zoomWindow()->studentMcsId(), 2);
    EXPECT_EQ(m_spGrid->zoomWindow()->name(), QStringLiteral("pc-2"));
    EXPECT_EQ(m_spHost->log, CallLog{SizeOf(m_spGrid->zoomWindow()->thumbnailImageSize())});

    // The same cell again does not ask twice; another cell's request closes.
    pHover->pointerAt(ThumbnailCentre(1) + QPoint(2, 2));
    EXPECT_FALSE(pHover->isTimerActive());
    pHover->pointerAt(ThumbnailCentre(2));
    ASSERT_TRUE(Until([&] { return m_requests.size() == 2; }));
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);
    EXPECT_EQ(m_spHost->log.back(), SizeOf(StudentItemController::cellSize(2)));
}

TEST_F(ZoomTest, ZoomWindowIsKeptInsideTheArea) {
    const QRect screen(0, 0, 1440, 900);
    const QRect thumb(6, 6, 208, 117);
    const QSize zoom(496, 304);
    struct Case {
        QPoint cell;
        QPoint expected;
    };
    const Case cases[] = {
        {{500, 300}, {500 + 6 - 144, 300 + 6 - 93}},  // centred over the thumbnail
        {{10, 10}, {0, 0}},                           // left of and above the screen
        {{1300, 800}, {1440 - 496, 900 - 304}},       // past the right and bottom edges
        {{1300, 10}, {1440 - 496, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudentCollectionController::placeZoomWindow(c.cell, thumb, zoom, screen), c.expected)
            << c.cell.x() << "," << c.cell.y();
    // A screen that does not start at 0.
    EXPECT_EQ(StudentCollectionController::placeZoomWindow({1500, 10}, thumb, zoom, QRect(1440, 0, 1920, 1080)),
              QPoint(1440, 0));
    // An area smaller than the window keeps its left and top edges.
    EXPECT_EQ(StudentCollectionController::placeZoomWindow({300, 250}, thumb, zoom, QRect(200, 150, 300, 200)),
              QPoint(200, 150));
}

TEST_F(ZoomTest, TheZoomWindowStaysInsideTheGrid) {
    // a grid a little larger than the zoom window, away from the screen's corner
    m_upMainWindow->move(40, 30);
    OrluneCollectionView* pView = m_spGrid->thumbnailsColView();
    pView->setParent(m_upMainWindow.get());
    pView->setGeometry(150, 60, 600, 400);
    pView->doItemsLayout();
    const QRect grid(pView->viewport()->mapToGlobal(QPoint(0, 0)), pView->viewport()->size());
    for (const char* szId : {"1", "2", "3"}) {
        SCOPED_TRACE(szId);
        Zoom(szId);
        ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
        const QRect zoom(m_spGrid->zoomWindow()->pos(), m_spGrid->zoomWindow()->size());
        EXPECT_TRUE(grid.contains(zoom)) << zoom.x() << "," << zoom.y() << " " << zoom.width() << "x" << zoom.height()
                                         << " in " << grid.x() << "," << grid.y() << " " << grid.width() << "x"
                                         << grid.height();
        m_spGrid->closeZoomWindow();
    }
    // the grid owns its view
    pView->setParent(nullptr);
}

TEST_F(ZoomTest, ZoomRequestsAndClosingEvents) {
    m_spHost->bCanZoom = false;
    Zoom("1");
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);
    m_spHost->bCanZoom = true;
    Zoom("nobody");
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);

    Zoom("1");
    ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
    // A thumbnail for the zoomed student reaches cell and window.
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 1}, {tn::kStudentThumbnail, Solid(Qt::red)}});
    EXPECT_EQ(m_spGrid->zoomWindow()->image(), Solid(Qt::red));
    EXPECT_EQ(m_spGrid->students()[0].value(tn::kStudentThumbnail).value<QImage>(), Solid(Qt::red));
    Post(tn::kThumbnailReceived, {{tn::kStudentMCSId, 2}, {tn::kStudentThumbnail, Solid(Qt::blue)}});
    EXPECT_EQ(m_spGrid->zoomWindow()->image(), Solid(Qt::red));

    // Another student's cell moving changes nothing; this one's closes.
    Post("NotificationStudentItemMoved", Student("2", false, 2));
    ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
    Post("NotificationStudentItemMoved", Student("1", false, 1));
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);

    Zoom("2");
    ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
    Post("NotificationMouseExited", {});
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);

    // The zoomed student leaving closes it.
    Zoom("3");
    ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
    Post(tn::kStudentLeave, Student("3", false, 3));
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);

    // The cell moving under the window (an earlier cell left) closes it.
    Zoom("2");
    ASSERT_NE(m_spGrid->zoomWindow(), nullptr);
    Post(tn::kStudentLeave, Student("1", false, 1));
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);

    // Without a main window nothing opens.
    m_spHost->pMainWindow = nullptr;
    Zoom("2");
    EXPECT_EQ(m_spGrid->zoomWindow(), nullptr);
}

}  // namespace

namespace {

// The real grid inside the main window: the window adopts the view, and the
// grid's reports reach the status line and the hub.
TEST(StudentGridInMainWindowTest, TheGridReportsToTheMainWindow) {
    CallLog log;
    auto spCenter = COrluneNotificationCenter::Create();
    auto spHub = std::make_shared<FakeHub>(log);
    auto spGrid = StudentCollectionController::Create(spCenter);
    TeacherMainWindowController::CDependencies deps;
    deps.spCenter = spCenter;
    deps.spGrid = spGrid;
    deps.spBrowser = std::make_shared<FakeBrowser>(log);
    deps.spDisplayChooser = std::make_shared<FakeDisplayChooser>(log);
    deps.spAlertPresenter = std::make_shared<ScriptedAlertPresenter>(log);
    auto upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
    upWindow->setClassroomActionsDelegate(spHub);
    upWindow->setClassroomManagerDelegate(spHub);
    spGrid->setHost(std::make_shared<TeacherMainWindowGridHost>(upWindow.get()));
    EXPECT_NE(spGrid->view()->parent(), nullptr);

    spCenter->post(tn::kOpenClassroom, spHub.get(),
                   {{tn::kClassroomGUID, QStringLiteral("C1")}, {tn::kClassroomName, QStringLiteral("Maths")}});
    spCenter->post(tn::kClassroomStateChanged, spHub.get(), {{tn::kClassroomState, static_cast<unsigned>(eStarted)}});
    spCenter->post(tn::kStudentJoin, nullptr, Student("a", false, 4, true));
    spCenter->post(tn::kStudentJoin, nullptr, Student("b", false, 5, true));
    EXPECT_EQ(upWindow->numberOfStudentsTextField()->text(), QStringLiteral("2 students connected"));
    log.clear();
    spGrid->thumbnailsColView()->setSelectionIndexes({1});
    EXPECT_EQ(upWindow->numberOfStudentsTextField()->text(), QStringLiteral("1 of 2 students selected"));
    EXPECT_NE(std::find(log.begin(), log.end(), "setStudentIsSelected 1 b C1"), log.end()) << log.size();

    // The window goes first; the grid then leaves the view alone.
    upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(spGrid->view(), nullptr);
    spCenter->post(tn::kStudentJoin, nullptr, Student("c", false, 6, true));
    EXPECT_EQ(spGrid->getNumberOfStudents(), 3u);
    spGrid.reset();
}

}  // namespace
