#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IOrluneEntityInfo.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneFeatureBase.h"
#include "OrluneImage.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneNetworkErrorSource.h"
#include "TeacherClassroomFixture.h"

namespace {

constexpr std::uint32_t kLink = 0x0100007F;
constexpr std::uint32_t kElsewhere = 0x0200007F;
constexpr std::uint16_t kStudentId = 1200;

using FeatureUsers = std::vector<std::shared_ptr<IOrluneEntityUser>>;

class TeacherControllerPictures : public TeacherControllerClassroomBase {
protected:
    TeacherControllerPictures() : TeacherControllerClassroomBase(false) {}

    void Queue(const std::shared_ptr<COrluneMessageBase>& message) {
        ASSERT_TRUE(m_spController->OnClassroomMessageReceived(message));
    }
    // The demo stop is handled in every state: once it arrived, everything
    // queued before it was handled.
    void Marker() {
        Queue(std::make_shared<COrluneMessageDemoStop>());
        ASSERT_TRUE(m_spSink->WaitForEvent("demostop"));
    }
    static std::shared_ptr<COrluneMessageFrameSend> Thumbnail(std::uint16_t id, std::uint32_t address) {
        auto frame = std::make_shared<COrluneMessageFrameSend>();
        frame->m_nMCSId = id;
        frame->m_nIPAddress = address;
        return frame;
    }
    static std::shared_ptr<COrluneMessageLiveViewFrameSend> LiveView(std::uint16_t id, std::uint32_t address) {
        auto frame = std::make_shared<COrluneMessageLiveViewFrameSend>();
        frame->m_nMCSId = id;
        frame->m_nIPAddress = address;
        return frame;
    }
    static std::shared_ptr<COrluneEventUpdateFrame> ShowcaseFrame(std::uint16_t width) {
        auto event = std::make_shared<COrluneEventUpdateFrame>();
        event->m_pImage = std::make_unique<OrluneImage>(width, 1, 4, orlune::eImageRaw, true);
        return event;
    }
};

TEST_F(TeacherControllerPictures, PicturesReachTheApplicationOnlyFromTheStudentsLink) {
    COrluneLogCapture capture;
    StartRunning();
    auto student = m_room.AddStudent("T", kLink, "M-T", true, u"t", true);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->SetMCSId(kStudentId);
    m_room.AddStudent("A", kElsewhere, "M-A", true, u"a", false);  // absent, id 0
    auto liveView = std::make_shared<CFakeFeature>(orlune::eFeatureLiveView);
    liveView->AddUser(student);
    liveView->Run();
    m_spFeatures->Put(liveView);

    Queue(Thumbnail(kStudentId, kLink));
    Queue(Thumbnail(kStudentId, kElsewhere));  // forged by another host
    Queue(Thumbnail(1300, kLink));             // no such student
    Queue(LiveView(kStudentId, kLink));
    Queue(LiveView(kStudentId, kElsewhere));
    auto start = std::make_shared<COrluneMessageDemoStart>();
    start->m_nDisplayOption = 0x0101;  // only the low byte counts
    Queue(start);
    Queue(std::make_shared<COrluneMessageDemoSetPreferences>());
    auto cursor = std::make_shared<COrluneMessageDemoMoveCursor>();
    cursor->m_nXPosition = 5;
    cursor->m_nYPosition = -3;
    Queue(cursor);
    Marker();

    EXPECT_EQ(m_spSink->GetEvents(), (CStateSink::Events{"thumbnail T", "liveview T", "demostart 1", "demochanged 0",
                                                         "cursor 5,-3", "demostop"}));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnMsgScreenFrameReceived cannot get the users in class"), 1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "not the student's link, dropped."), 2u);
}

// A student's connection to the demo's screen sender ended while it stays
// (it could not show the teacher's screen, or the connection failed): the
// teacher's log names that student. An id of nobody in the classroom names
// no one.
TEST_F(TeacherControllerPictures, AStudentWhoseDemoConnectionEndedIsNamed) {
    COrluneLogCapture capture;
    StartRunning();
    auto student = m_room.AddStudent("S7", kLink, "M-7", true, u"Desk 7", true);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->SetMCSId(kStudentId);
    for (const std::uint16_t id : {kStudentId, std::uint16_t{1300}}) {
        auto error = std::make_shared<COrluneEventNetworkError>();
        error->m_eErrorSource = orlune::eDemoEngine;
        error->m_eErrorCategory = orlune::eReceive;
        error->m_nGeneratorUserId = id;
        error->m_strErrorDescription = "End of file";
        Queue(error);
    }
    Marker();
    EXPECT_EQ(capture.CountContaining("WARNING", "no longer shows the demo"), 1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "student Desk 7[127.0.0.1] no longer shows the demo"), 1u);
}

// The demo sender reports the teacher's screen grown too large while the
// demo runs: the demo loses its students (which stops a real feature, as
// its last student's leave does), the log says why and the application
// hears one demo stop, however often the report comes. Another kind of
// global event ends nothing.
TEST_F(TeacherControllerPictures, AScreenGrownTooLargeEndsTheRunningDemoOnce) {
    COrluneLogCapture capture;
    StartRunning();
    auto student = m_room.AddStudent("S7", kLink, "M-7", true, u"Desk 7", true);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->SetMCSId(kStudentId);
    auto demo = std::make_shared<CFakeFeature>(orlune::eFeatureDemo);
    demo->AddUser(student);
    demo->Run();
    m_spFeatures->Put(demo);
    const auto report = [](std::uint32_t type) {
        auto event = std::make_shared<COrluneEventGlobal>();
        event->nType = type;
        return event;
    };
    Queue(report(2));
    Marker();
    FeatureUsers users;
    ASSERT_TRUE(demo->GetUsers(users));
    EXPECT_EQ(users.size(), 1u);

    m_spSink->Clear();
    Queue(report(4));
    Queue(report(4));
    // Handled after both reports, and told apart from their demo stops.
    Queue(std::make_shared<COrluneMessageDemoStart>());
    ASSERT_TRUE(m_spSink->WaitForEvent("demostart 0"));
    ASSERT_TRUE(demo->GetUsers(users));
    EXPECT_TRUE(users.empty());
    EXPECT_EQ(m_spSink->GetEvents(), (CStateSink::Events{"demostop", "demostart 0"}));
    EXPECT_EQ(capture.Count("WARNING",
                            "CTeacherController::OnEventDemoScreenTooLarge - the teacher's screen grew too "
                            "large to send as a demo; the demo is ended."),
              1u);
    // The stop went to the connector, once; it runs no demo here, and says
    // so.
    EXPECT_EQ(capture.Count("WARNING", "COrluneUserCommandManager::StopCommand - command doesn't exist."), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnEventDemoScreenTooLarge - the demo's stop failed."), 1u);
}

// A student sends live-view frames only while its live view runs: any other
// is not handed on.
TEST_F(TeacherControllerPictures, LiveViewFramesComeOnlyFromStudentsWhoseLiveViewRuns) {
    StartRunning();
    auto shown = m_room.AddStudent("S", kLink, "M-S", true, u"s", true);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(shown)->SetMCSId(kStudentId);
    auto other = m_room.AddStudent("O", kElsewhere, "M-O", true, u"o", true);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(other)->SetMCSId(kStudentId + 1);
    auto liveView = std::make_shared<CFakeFeature>(orlune::eFeatureLiveView);
    liveView->AddUser(shown);
    struct Case {
        const char* name;
        bool registered;
        bool running;
        CStateSink::Events events;
    };
    const Case cases[] = {
        {"no live-view feature", false, false, {"demostop"}},
        {"the feature stopped", true, false, {"demostop"}},
        {"the feature runs", true, true, {"liveview S", "demostop"}},
    };
    for (const auto& c : cases) {
        if (c.registered) {
            m_spFeatures->Put(liveView);
        }
        if (c.running) {
            liveView->Run();
        }
        m_spSink->Clear();
        Queue(LiveView(kStudentId, kLink));
        Queue(LiveView(kStudentId + 1, kElsewhere));
        Marker();
        EXPECT_EQ(m_spSink->GetEvents(), c.events) << c.name;
    }
}

TEST_F(TeacherControllerPictures, ShowcaseFramesWaitingForABusySinkKeepOnlyTheNewest) {
    StartRunning();
    m_spSink->HoldFrames(true);
    Queue(ShowcaseFrame(1));
    ASSERT_TRUE(m_spSink->WaitForEvent("frame 1"));  // the sink now holds the queue
    for (std::uint16_t width = 2; width <= 300; ++width) {
        Queue(ShowcaseFrame(width));
    }
    m_spSink->HoldFrames(false);
    Marker();
    EXPECT_EQ(m_spSink->GetEvents(), (CStateSink::Events{"frame 1", "frame 300", "demostop"}));
}

TEST_F(TeacherControllerPictures, PicturesAndDemoEventsWaitForAStartedClassroom) {
    auto student = m_room.AddStudent("T", kLink, "M-T", true, u"t", true);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->SetMCSId(kStudentId);
    std::thread::id caller;
    std::shared_ptr<IOrluneEntityClassroom> started;
    // The start is held at its Starting report, before the domain is up:
    // what is queued now is handled while the classroom is Starting.
    m_spSink->Hold(true);
    std::thread starter([&] { StartClassroom(caller, started); });
    ASSERT_TRUE(m_spSink->WaitForReports(1));
    Queue(ShowcaseFrame(9));
    Queue(Thumbnail(kStudentId, kLink));
    Queue(std::make_shared<COrluneMessageDemoStart>());
    m_spSink->Hold(false);
    starter.join();
    ASSERT_TRUE(m_spSink->WaitForReports(2));
    Marker();
    EXPECT_EQ(m_spSink->GetEvents(), (CStateSink::Events{"demostop"}));
}

// Each of the forwarding operations refuses while the classroom does not
// run, with its own warning.
TEST_F(TeacherControllerPictures, CommandsAreRefusedUnlessTheClassroomRuns) {
    COrluneLogCapture capture;
    EXPECT_FALSE(m_spController->StartCommand(nullptr, {}));
    EXPECT_FALSE(m_spController->StopCommand(nullptr));
    EXPECT_FALSE(m_spController->SendData({}, 1, "x", 1));
    EXPECT_FALSE(m_spController->SetThumbnailSize(300, 170));
    m_spController->Stop(true);
    EXPECT_FALSE(m_spController->SetThumbnailSize(300, 170));
    for (const char* operation : {"StartCommand", "StopCommand", "SendData", "SetThumbnailSize"}) {
        EXPECT_EQ(capture.Count("WARNING", std::string("CTeacherController::") + operation +
                                               " - classroom is not started [current state is Stopped]."),
                  1u)
            << operation;
    }
    EXPECT_EQ(capture.Count("WARNING", "CTeacherController::SetThumbnailSize - controller is not started."), 1u);
}

TEST_F(TeacherControllerPictures, CommandsNeedAFeatureThatCanSayWhatAndToWhom) {
    COrluneLogCapture capture;
    StartRunning();
    // The base feature has no command message and no students.
    auto feature = std::make_shared<COrluneFeatureBase>(nullptr, m_room.m_spClassroom);
    EXPECT_FALSE(m_spController->StartCommand(nullptr, {}));
    EXPECT_FALSE(m_spController->StartCommand(feature, {}));
    EXPECT_FALSE(m_spController->StopCommand(feature));
    EXPECT_TRUE(m_spController->SetThumbnailSize(-4, 170));  // whatever the connector made of it
    EXPECT_TRUE(m_spController->SendData({}, 7, nullptr, 0));
    ASSERT_TRUE(m_spController->StopClassroom());
    EXPECT_FALSE(m_spController->RemoveUserFromFeatures(m_room.AddStudent("X", kLink, "M-X", false)));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::StartCommand - invalid feature base object."), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::StartCommand - invalid command message object."), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::StopCommand - invalid selection."), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::RemoveUserFromFeatures - feature manager is not available."),
              1u);
}

}  // namespace
