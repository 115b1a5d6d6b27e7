#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "ConnectorTestSupport.h"
#include "IOrluneEntityInfo.h"
#include "MessageTestSupport.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneFeatureBlankScreen.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "TeacherClassroomFixture.h"

namespace {

using connector_test::CScriptedStudent;
constexpr std::uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network order
constexpr std::uint32_t kGenericCode = 0xC065006C;
constexpr std::uint32_t kTemporaryCode = 0xC065007E;

// Students joining the classroom over real MCS links on the teacher host's
// loopback.
class TeacherControllerStudents : public TeacherControllerClassroomBase {
protected:
    explicit TeacherControllerStudents(unsigned hosts = 1) : TeacherControllerClassroomBase(false, hosts) {}

    std::unique_ptr<CScriptedStudent> Join(const std::string& machineId, const orlune::q_string& name = u"pc",
                                           std::uint16_t claimedId = 0) {
        CScriptedStudent::Options options;
        options.m_strMachineId = machineId;
        options.m_strMachineName = name;
        options.m_nClaimedId = claimedId;
        return Join(options);
    }
    std::unique_ptr<CScriptedStudent> Join(const CScriptedStudent::Options& options) {
        auto student =
            m_spLab->RunIn(kTeacherHost, [&] { return std::make_unique<CScriptedStudent>(kConnectorPort, options); });
        EXPECT_TRUE(student->Started());
        EXPECT_TRUE(student->WaitJoined());
        return student;
    }
    // The reason of the disconnect the student was sent, once it came.
    static std::uint32_t WaitDisconnect(const CScriptedStudent& student) {
        student.Wire().WaitFor([](const connector_test::Messages& messages) {
            for (const auto& message : messages) {
                if (message->GetMsgType() == orlune::eDomainDisconnect) {
                    return true;
                }
            }
            return false;
        });
        return student.DisconnectReason();
    }
    std::shared_ptr<IOrluneEntityUser> Student(const std::string& id) {
        std::shared_ptr<IOrluneEntityUser> student;
        m_room.m_spClassroom->GetUser(id, student);
        return student;
    }
    static std::uint16_t McsId(const std::shared_ptr<IOrluneEntityUser>& student) {
        return std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->GetMCSId();
    }
    std::size_t StudentCount() {
        std::vector<std::shared_ptr<IOrluneEntityUser>> students;
        m_room.m_spClassroom->GetUsers(orlune::eClassroomFilterAll, students);
        return students.size();
    }
    std::size_t CountEvents(const std::string& text) {
        const auto events = m_spSink->GetEvents();
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), text));
    }
    // Waits, event by event under the sink's watchdog, until done() holds.
    bool WaitForEventsUntil(const std::function<bool()>& done) {
        for (;;) {
            const std::size_t seen = m_spSink->GetEvents().size();
            if (done()) {
                return true;
            }
            if (!m_spSink->WaitForEvents(seen + 1)) {
                return done();
            }
        }
    }
};

// The messages that reached the student over its own user channel or a
// command channel, once one of the type is among them.
bool WaitForMessageOn(const CScriptedStudent& student, std::uint16_t channel, orlune::MessageType type) {
    return student.Indications().WaitFor([&](const connector_test::Messages&) {
        for (const auto& message : student.CommandsOn(channel)) {
            if (message->GetMsgType() == type) {
                return true;
            }
        }
        return false;
    });
}

TEST_F(TeacherControllerStudents, AnOpenClassroomTakesAnUnknownComputerAsAGuest) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto computer = Join("M-GUEST", u"guest-pc");
    ASSERT_TRUE(computer->SendMarker());
    ASSERT_TRUE(m_spSink->WaitForEvents(2));
    ASSERT_EQ(m_spSink->Students().size(), 1u);
    const auto guest = m_spSink->Students()[0];
    EXPECT_EQ(m_spSink->GetEvents(), (CStateSink::Events{"join " + guest->GetId(), "data " + guest->GetId()}));
    EXPECT_FALSE(guest->GetPersistent());
    EXPECT_TRUE(guest->GetConnected());
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(guest);
    EXPECT_EQ(info->GetMCSId(), computer->User());
    EXPECT_EQ(info->GetMachineId(), "M-GUEST");
    EXPECT_EQ(info->GetIPAddress(), kLoopback);
    EXPECT_EQ(m_room.m_spManager->Updates(), 0u);  // a guest is never saved

    ASSERT_TRUE(computer->Leave(0));
    ASSERT_TRUE(m_spSink->WaitForEvent("leave " + guest->GetId()));
    EXPECT_FALSE(Student(guest->GetId()));
}

// The machine name finds only students that have no machine id yet.
TEST_F(TeacherControllerStudents, ANewMachineIdUnderAKnownStudentsNameIsANewStudent) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    m_room.AddStudent("P", kLoopback, "M-P", true, u"pc-7");
    m_room.AddStudent("N", kLoopback, "", true, u"pc-9");
    StartRunning();
    auto newcomer = Join("M-NEW", u"PC-7");
    auto named = Join("M-NINE", u"PC-9");
    ASSERT_TRUE(m_spSink->WaitForEvent("join N"));
    ASSERT_TRUE(m_spSink->WaitForEvents(2));
    EXPECT_EQ(newcomer->DisconnectReason(), 0u);
    EXPECT_EQ(StudentCount(), 3u);
    EXPECT_FALSE(Student("P")->GetConnected());
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(Student("P"))->GetMachineId(), "M-P");
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(Student("N"))->GetMachineId(), "M-NINE");
}

TEST_F(TeacherControllerStudents, AClosedClassroomDismissesAnUnknownComputer) {
    m_room.AddStudent("P", kLoopback, "M-P", true, u"p");
    StartRunning();
    auto stranger = Join("M-STRANGER");
    EXPECT_EQ(WaitDisconnect(*stranger), kGenericCode);
    // The known computer after it is admitted, and is the only join.
    auto known = Join("M-P");
    ASSERT_TRUE(known->SendMarker());
    ASSERT_TRUE(m_spSink->WaitForEvent("data P"));
    EXPECT_EQ(m_spSink->GetEvents(), (CStateSink::Events{"join P", "data P"}));
    EXPECT_EQ(StudentCount(), 1u);
}

TEST_F(TeacherControllerStudents, AStudentIsKnownByTheLinksIdNotTheClaimedOne) {
    m_room.AddStudent("P", 0x0900000A, "M-P", true, u"p");
    StartRunning();
    auto computer = Join("M-P", u"p", 1500);
    ASSERT_TRUE(m_spSink->WaitForEvent("join P"));
    const auto student = Student("P");
    EXPECT_EQ(McsId(student), computer->User());
    EXPECT_NE(McsId(student), 1500);
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(student)->GetIPAddress(), kLoopback);
    EXPECT_TRUE(m_room.m_spManager->WaitForUpdates(1));  // its new facts are saved
}

TEST_F(TeacherControllerStudents, ANewcomerWithALeaversIdGetsNothingOfItsPlace) {
    m_room.AddStudent("P", kLoopback, "M-P", true, u"p");
    m_room.AddStudent("Q", kLoopback, "M-Q", true, u"q");
    m_room.AddStudent("R", kLoopback, "M-R", true, u"r");
    StartRunning();
    auto first = Join("M-P");
    auto staying = Join("M-R");
    ASSERT_TRUE(m_spSink->WaitForEvent("join P"));
    ASSERT_TRUE(m_spSink->WaitForEvent("join R"));
    // Both under a blank screen, which the leaver does not leave in the
    // application's feature (the test's feature manager keeps everyone).
    auto feature = std::make_shared<COrluneFeatureBlankScreen>(nullptr, m_room.m_spClassroom);
    ASSERT_TRUE(
        feature->InitializeWithText(u"Eyes up", u"Sans", 40, 0xFFFFFF, 0, orlune::eAlignCenter, false, false, false));
    ASSERT_TRUE(feature->AddUsers({Student("P"), Student("R")}));
    ASSERT_TRUE(m_spController->StartCommand(feature, {Student("P"), Student("R")}));
    ASSERT_TRUE(WaitForMessageOn(*first, connector_test::kFirstChannel, orlune::eBlankScreenText));

    const std::uint16_t leaverId = first->User();
    ASSERT_TRUE(first->Leave(0));
    ASSERT_TRUE(m_spSink->WaitForEvent("leave P"));
    // A persistent leaver keeps its place, not its id.
    const auto leaver = Student("P");
    ASSERT_TRUE(leaver);
    EXPECT_FALSE(leaver->GetConnected());
    EXPECT_EQ(McsId(leaver), 0);

    // The domain gives the id again once the leaver's link is gone. The
    // leave is reported as the leaver's detach arrives, and the link goes
    // with the disconnect that follows it, which a busy teacher may take
    // after a newcomer's join: that newcomer gets another id, leaves and
    // comes again.
    std::unique_ptr<CScriptedStudent> newcomer;
    std::size_t joins = 0;
    while (!newcomer || newcomer->User() != leaverId) {
        if (newcomer) {
            ASSERT_TRUE(newcomer->Leave(0));
            ASSERT_TRUE(WaitForEventsUntil([&] { return CountEvents("leave Q") == joins; }));
        }
        ASSERT_LT(joins, 5u) << "the leaver's id never came free";
        newcomer = Join("M-Q");
        ++joins;
        ASSERT_TRUE(WaitForEventsUntil([&] { return CountEvents("join Q") == joins; }));
    }
    auto thumbnail = std::make_shared<COrluneMessageFrameSend>();
    thumbnail->m_nMCSId = newcomer->User();
    thumbnail->m_nIPAddress = kLoopback;
    ASSERT_TRUE(m_spController->OnClassroomMessageReceived(thumbnail));
    ASSERT_TRUE(m_spSink->WaitForEvent("thumbnail Q"));
    // The end of the command goes to the student still in it, not to the
    // newcomer holding the leaver's old id.
    ASSERT_TRUE(m_spController->StopCommand(feature));
    ASSERT_TRUE(WaitForMessageOn(*staying, connector_test::kFirstChannel, orlune::eBlankScreenStop));
    ASSERT_TRUE(newcomer->Leave(0));
    ASSERT_TRUE(WaitForEventsUntil([&] { return CountEvents("leave Q") == joins; }));
    EXPECT_EQ(CountEvents("leave P"), 1u);
    EXPECT_EQ(CountEvents("thumbnail P"), 0u);
    EXPECT_TRUE(newcomer->CommandsOn(connector_test::kFirstChannel).empty());
    EXPECT_TRUE(newcomer->AdmitsNamingMe().empty());
}

TEST_F(TeacherControllerStudents, ABarredAddressIsDismissedAgainUntilItsDeadline) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    m_spData->m_nDismissTime = 2;
    StartRunning();
    auto guest = Join("M-G");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    ASSERT_EQ(m_spSink->Students().size(), 1u);
    const std::string id = m_spSink->Students()[0]->GetId();
    ASSERT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), id, orlune::eDismissTemporary));
    EXPECT_EQ(WaitDisconnect(*guest), kTemporaryCode);
    EXPECT_FALSE(Student(id));

    // Back from the same address before the deadline, the last moment
    // included: refused before it is a student.
    for (const auto elapsed : {std::chrono::milliseconds(0), std::chrono::milliseconds(1999)}) {
        m_spClock->Advance(elapsed);
        auto again = Join("M-G");
        EXPECT_EQ(WaitDisconnect(*again), kTemporaryCode) << elapsed.count() << " ms";
    }
    EXPECT_EQ(m_spSink->Students().size(), 1u);
    EXPECT_EQ(StudentCount(), 0u);
}

// The leave that a dismissal's disconnect provokes may be handled before the
// dismissal is through: here it comes between the features and the
// classroom, and a second student's data shows when it was handled. The
// dismissal still succeeds, and no leave is reported for its student.
TEST_F(TeacherControllerStudents, ALeaveThatOvertakesItsDismissalLeavesTheStudentToTheDismissal) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto dismissed = Join("M-D");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    auto other = Join("M-O");
    ASSERT_TRUE(m_spSink->WaitForEvents(2));
    const std::string id = m_spSink->Students()[0]->GetId();
    const std::string otherId = m_spSink->Students()[1]->GetId();
    const std::uint16_t mcsId = McsId(Student(id));
    const std::uint16_t otherMcsId = McsId(Student(otherId));
    m_spFeatures->OnNextRemoval([&] {
        auto leave = std::make_shared<COrluneEventStudentLeave>();
        leave->m_userId = mcsId;
        EXPECT_TRUE(m_spController->OnClassroomMessageReceived(leave));
        auto data = std::make_shared<COrluneMessageDataContainer>();
        data->SetMCSId(otherMcsId);
        EXPECT_TRUE(m_spController->OnClassroomMessageReceived(data));
        EXPECT_TRUE(m_spSink->WaitForEvent("data " + otherId));
    });

    EXPECT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), id, orlune::eDismissTemporary));
    EXPECT_EQ(WaitDisconnect(*dismissed), kTemporaryCode);
    EXPECT_FALSE(Student(id));
    EXPECT_EQ(CountEvents("leave " + id), 0u);
    EXPECT_EQ(StudentCount(), 1u);
}

// A persistent student dismissed for a while leaves the list (the classroom
// is saved without it), and its dismissal bars neither that computer nor
// another one at its address.
TEST_F(TeacherControllerStudents, ATemporaryDismissalOfAPersistentStudentBarsNobody) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    m_spData->m_nDismissTime = 600;
    m_room.AddStudent("P", kLoopback, "M-P", true, u"p");
    StartRunning();
    auto computer = Join("M-P");
    ASSERT_TRUE(m_spSink->WaitForEvent("join P"));
    const std::size_t saves = m_room.m_spManager->Updates();
    // False here only because the memory repository stores nothing.
    EXPECT_FALSE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), "P", orlune::eDismissTemporary));
    EXPECT_EQ(WaitDisconnect(*computer), kTemporaryCode);
    EXPECT_GT(m_room.m_spManager->Updates(), saves);
    EXPECT_FALSE(Student("P"));

    auto back = Join("M-P");
    auto guest = Join("M-G");
    const auto joins = [&] {
        const auto events = m_spSink->GetEvents();
        return std::count_if(events.begin(), events.end(), [](const auto& e) { return e.rfind("join ", 0) == 0; });
    };
    EXPECT_TRUE(WaitForEventsUntil([&] { return joins() == 3; }));
    EXPECT_EQ(back->DisconnectReason(), 0u);
    EXPECT_EQ(guest->DisconnectReason(), 0u);
    EXPECT_EQ(StudentCount(), 2u);
}

TEST_F(TeacherControllerStudents, FrameRequestsAndDataReachConnectedStudents) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto computer = Join("M-S");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    const auto student = m_spSink->Students()[0];

    ASSERT_TRUE(m_spController->OnClassroomMessageReceived(std::make_shared<COrluneMessageFrameRequest>()));
    EXPECT_TRUE(WaitForMessageOn(*computer, computer->User(), orlune::eFrameRequest));
    // No bytes: the type alone goes out.
    ASSERT_TRUE(m_spController->SendData({student}, 9, nullptr, 0));
    ASSERT_TRUE(WaitForMessageOn(*computer, computer->User(), orlune::eDataContainer));
    for (const auto& message : computer->CommandsOn(computer->User())) {
        if (const auto container = std::dynamic_pointer_cast<COrluneMessageDataContainer>(message)) {
            EXPECT_EQ(container->GetType(), 9u);
            EXPECT_EQ(container->GetSize(), 0u);
        }
    }
}

TEST_F(TeacherControllerStudents, AFeatureCommandReachesItsStudentsAndEnds) {
    m_room.AddStudent("P", kLoopback, "M-P", true, u"p");
    StartRunning();
    auto computer = Join("M-P");
    ASSERT_TRUE(m_spSink->WaitForEvent("join P"));
    auto feature = std::make_shared<COrluneFeatureBlankScreen>(nullptr, m_room.m_spClassroom);
    ASSERT_TRUE(
        feature->InitializeWithText(u"Eyes up", u"Sans", 40, 0xFFFFFF, 0, orlune::eAlignCenter, true, false, false));
    ASSERT_TRUE(feature->AddUser(Student("P")));

    ASSERT_TRUE(m_spController->StartCommand(feature, {Student("P")}));
    EXPECT_TRUE(WaitForMessageOn(*computer, connector_test::kFirstChannel, orlune::eBlankScreenText));
    ASSERT_TRUE(m_spController->StopCommand(feature));
    EXPECT_TRUE(WaitForMessageOn(*computer, connector_test::kFirstChannel, orlune::eBlankScreenStop));
}

TEST_F(TeacherControllerStudents, ABarredAddressIsAdmittedAgainAtItsDeadline) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    m_spData->m_nDismissTime = 1;
    StartRunning();
    auto guest = Join("M-G");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    ASSERT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), m_spSink->Students()[0]->GetId(),
                                        orlune::eDismissTemporary));
    EXPECT_EQ(WaitDisconnect(*guest), kTemporaryCode);

    // The deadline counts from the dismissal, not from the next try.
    m_spClock->Advance(std::chrono::seconds(1));
    auto again = Join("M-G");
    ASSERT_TRUE(m_spSink->WaitForEvents(2));
    EXPECT_EQ(again->DisconnectReason(), 0u);
    EXPECT_EQ(StudentCount(), 1u);
}

std::vector<std::uint8_t> ThumbnailBytes(std::uint16_t mcsId) {
    COrluneMessageFrameSend thumbnail;
    thumbnail.m_nMCSId = mcsId;
    thumbnail.SetImageBuffer(orlune::test::BufferOf(std::vector<std::uint8_t>(32, 0xD8)));
    return orlune::test::SaveToBytes(thumbnail);
}

// The picture connection's address and the classroom link's address are
// recorded the same way, so a student's own thumbnails pass the check.
TEST_F(TeacherControllerStudents, AStudentsOwnThumbnailConnectionReachesTheApplication) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto computer = Join("M-S");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    const std::string id = m_spSink->Students()[0]->GetId();
    auto pictures = m_spLab->RunIn(kTeacherHost, [] {
        auto peer = std::make_unique<COrluneTestTcpPeer>();
        EXPECT_TRUE(peer->ConnectTo(kThumbnailPort));
        return peer;
    });
    ASSERT_TRUE(pictures->Write(ThumbnailBytes(computer->User())));
    EXPECT_TRUE(m_spSink->WaitForEvent("thumbnail " + id));
}

// The ways a student's link ends while a picture it sent is still on its
// way to the teacher: a student joins and sends its first thumbnail at once,
// whether or not the teacher keeps it.
enum class Parting { eRefusedWhileBarred, eRefusedAsUnknown, eDismissed, eLeft };

class TeacherControllerLatePictures : public TeacherControllerStudents, public testing::WithParamInterface<Parting> {
protected:
    // A student whose link stays when it is sent away, as a busy student's
    // does until it gets round to leaving.
    std::unique_ptr<CScriptedStudent> JoinStaying(const std::string& machineId) {
        CScriptedStudent::Options options;
        options.m_strMachineId = machineId;
        options.m_strMachineName = u"pc";
        options.m_bLeaveOnDisconnect = false;
        return Join(options);
    }
    // The MCS id of a link the classroom has just refused, dismissed or
    // heard leave; the computers stay in m_computers.
    std::uint16_t Part(Parting parting) {
        switch (parting) {
            case Parting::eRefusedWhileBarred: {
                auto first = JoinStaying("M-B");
                EXPECT_TRUE(m_spSink->WaitForEvents(1));
                EXPECT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), m_spSink->Students().at(0)->GetId(),
                                                    orlune::eDismissTemporary));
                EXPECT_EQ(WaitDisconnect(*first), kTemporaryCode);
                auto again = JoinStaying("M-B");
                EXPECT_EQ(WaitDisconnect(*again), kTemporaryCode);
                m_computers.push_back(std::move(first));
                return Keep(std::move(again));
            }
            case Parting::eRefusedAsUnknown: {
                auto unknown = JoinStaying("M-U");
                EXPECT_EQ(WaitDisconnect(*unknown), kGenericCode);
                return Keep(std::move(unknown));
            }
            case Parting::eDismissed: {
                auto guest = JoinStaying("M-D");
                EXPECT_TRUE(m_spSink->WaitForEvents(1));
                EXPECT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), m_spSink->Students().at(0)->GetId(),
                                                    orlune::eDismissTemporary));
                return Keep(std::move(guest));
            }
            case Parting::eLeft: {
                auto guest = Join("M-L");
                EXPECT_TRUE(m_spSink->WaitForEvents(1));
                const std::string id = m_spSink->Students().at(0)->GetId();
                EXPECT_TRUE(guest->Leave(0));
                EXPECT_TRUE(m_spSink->WaitForEvent("leave " + id));
                return Keep(std::move(guest));
            }
        }
        return 0;
    }
    void Queue(const std::shared_ptr<COrluneMessageBase>& message) {
        EXPECT_TRUE(m_spController->OnClassroomMessageReceived(message));
    }
    template <class Picture>
    static std::shared_ptr<Picture> PictureOf(std::uint16_t mcsId) {
        auto picture = std::make_shared<Picture>();
        picture->m_nMCSId = mcsId;
        picture->m_nIPAddress = kLoopback;
        return picture;
    }

    std::vector<std::unique_ptr<CScriptedStudent>> m_computers;

private:
    std::uint16_t Keep(std::unique_ptr<CScriptedStudent> computer) {
        const std::uint16_t id = computer->User();
        m_computers.push_back(std::move(computer));
        return id;
    }
};

// Normal use writes no ERROR: the pictures of a link the classroom let go
// are dropped with a line that says why. A thumbnail of an id no link of
// the classroom ever had is still an error.
TEST_P(TeacherControllerLatePictures, APictureOfALinkLetGoIsDroppedWithoutAnError) {
    COrluneLogCapture capture;
    m_spData->m_nDismissTime = 600;
    m_room.m_spClassroom->SetOpenEnrollment(GetParam() != Parting::eRefusedAsUnknown);
    StartRunning();
    const std::uint16_t parted = Part(GetParam());
    ASSERT_NE(parted, 0);
    const std::size_t eventsBefore = m_spSink->GetEvents().size();

    constexpr std::uint16_t kNeverALink = 40000;  // beyond every id the domain gives
    Queue(PictureOf<COrluneMessageFrameSend>(parted));
    Queue(PictureOf<COrluneMessageLiveViewFrameSend>(parted));
    Queue(PictureOf<COrluneMessageFrameSend>(kNeverALink));
    for (const std::uint16_t sender : {parted, kNeverALink}) {
        auto data = std::make_shared<COrluneMessageDataContainer>();
        data->SetMCSId(sender);
        Queue(data);
    }
    // The demo stop is handled in every state: once it arrived, the
    // pictures queued before it were handled.
    Queue(std::make_shared<COrluneMessageDemoStop>());
    ASSERT_TRUE(m_spSink->WaitForEvent("demostop"));

    const auto events = m_spSink->GetEvents();
    EXPECT_EQ(CStateSink::Events(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), events.end()),
              CStateSink::Events{"demostop"});
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnMsgScreenFrameReceived cannot get the users in class"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnMsgDataContainer - cannot get the users in class."), 1u);
    std::string errors;
    for (const auto& record : capture.Records()) {
        if (record.strSeverity == "ERROR") {
            errors += "\n  [thread " + std::to_string(record.nThreadId) + "] " + record.strText;
        }
    }
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 2u) << "the ERROR lines:" << errors;
    EXPECT_EQ(capture.CountContaining("INFO", "for user " + std::to_string(parted) + " from 127.0.0.1 dropped:"), 2u);
    EXPECT_EQ(capture.CountContaining("INFO", "data of user " + std::to_string(parted) + " dropped:"), 1u);
}

// A student the teacher dismisses is asked for no more pictures from the
// moment its link is let go, even while the dismissal is still taking it
// out of the classroom: the link closes after a short grace, and a request
// written then would fail.
TEST_F(TeacherControllerLatePictures, AStudentBeingDismissedIsAskedForNoMorePictures) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    auto computer = JoinStaying("M-D");
    ASSERT_TRUE(m_spSink->WaitForEvents(1));
    const auto student = m_spSink->Students().at(0);
    // Inside the dismissal, after its disconnect went out: a round of frame
    // requests is handled, then a marker goes to the student's channel
    // behind whatever the round sent.
    m_spFeatures->OnNextRemoval([&] {
        Queue(std::make_shared<COrluneMessageFrameRequest>());
        Queue(std::make_shared<COrluneMessageDemoStop>());
        EXPECT_TRUE(m_spSink->WaitForEvent("demostop"));
        EXPECT_TRUE(m_spController->SendData({student}, 9, nullptr, 0));
    });
    EXPECT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), student->GetId(), orlune::eDismissTemporary));
    ASSERT_TRUE(WaitForMessageOn(*computer, computer->User(), orlune::eDataContainer));

    bool disconnected = false;
    std::size_t asked = 0;
    for (const auto& message : computer->Indications().Snapshot()) {
        if (message->GetMsgType() == orlune::eDomainDisconnect) {
            disconnected = true;
        }
        const auto data = std::dynamic_pointer_cast<COrluneEventMCSSendData>(message);
        if (disconnected && data && data->m_spDataMessage &&
            data->m_spDataMessage->GetMsgType() == orlune::eFrameRequest) {
            ++asked;
        }
    }
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(asked, 0u) << "frame requests after the disconnect";
}

// A classroom started again has let nobody go yet: a picture or data in the
// name of a link the class before let go is unexplained now, an error.
TEST_F(TeacherControllerLatePictures, TheNextClassForgetsTheLinksTheClassBeforeLetGo) {
    m_room.m_spClassroom->SetOpenEnrollment(true);
    StartRunning();
    const std::uint16_t parted = Part(Parting::eLeft);
    ASSERT_NE(parted, 0);
    ASSERT_TRUE(m_spController->StopClassroom());
    for (std::size_t seen = m_spSink->Reports().size(); m_spSink->Reports().back().first != orlune::eStopped;) {
        ASSERT_TRUE(m_spSink->WaitForReports(++seen)) << "the class never ended";
    }
    const std::size_t reportsBefore = m_spSink->Reports().size();
    std::thread::id caller;
    std::shared_ptr<IOrluneEntityClassroom> started;
    ASSERT_TRUE(StartClassroom(caller, started));
    ASSERT_TRUE(m_spSink->WaitForReports(reportsBefore + 2));
    ASSERT_TRUE(m_spController->IsClassroomStarted());

    COrluneLogCapture capture;
    Queue(PictureOf<COrluneMessageFrameSend>(parted));
    auto data = std::make_shared<COrluneMessageDataContainer>();
    data->SetMCSId(parted);
    Queue(data);
    Queue(std::make_shared<COrluneMessageDemoStop>());
    ASSERT_TRUE(m_spSink->WaitForEvent("demostop"));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnMsgScreenFrameReceived cannot get the users in class"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnMsgDataContainer - cannot get the users in class."), 1u);
    EXPECT_EQ(capture.CountContaining("INFO", "dropped: its link was refused, dismissed or left."), 0u);
}

// Data from a link that is no student of the classroom, sent over and over,
// writes a few ERROR lines, not one each.
TEST_F(TeacherControllerStudents, DataOfNoStudentSentOverAndOverWritesAFewLines) {
    COrluneLogCapture capture;
    StartRunning();
    constexpr int kSent = 200;
    for (int i = 0; i < kSent; ++i) {
        auto data = std::make_shared<COrluneMessageDataContainer>();
        data->SetMCSId(40000);
        EXPECT_TRUE(m_spController->OnClassroomMessageReceived(data));
    }
    EXPECT_TRUE(m_spController->OnClassroomMessageReceived(std::make_shared<COrluneMessageDemoStop>()));
    ASSERT_TRUE(m_spSink->WaitForEvent("demostop"));
    const std::size_t lines =
        capture.CountContaining("ERROR", "CTeacherController::OnMsgDataContainer - cannot get the users in class.");
    EXPECT_GE(lines, 1u);
    // Five a period, and a run that straddles two periods may write twice that.
    EXPECT_LE(lines, 2 * kLimitedLinesPerPeriod);
}

INSTANTIATE_TEST_SUITE_P(Partings, TeacherControllerLatePictures,
                         testing::Values(Parting::eRefusedWhileBarred, Parting::eRefusedAsUnknown, Parting::eDismissed,
                                         Parting::eLeft),
                         [](const testing::TestParamInfo<Parting>& info) {
                             switch (info.param) {
                                 case Parting::eRefusedWhileBarred:
                                     return std::string("RefusedWhileBarred");
                                 case Parting::eRefusedAsUnknown:
                                     return std::string("RefusedAsUnknown");
                                 case Parting::eDismissed:
                                     return std::string("Dismissed");
                                 case Parting::eLeft:
                                     return std::string("Left");
                             }
                             return std::string("Unknown");
                         });

// A computer on a second host of the lab, speaking discovery over UDP.
class CUdpPeer {
public:
    explicit CUdpPeer(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bOpen = m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0 &&
                  ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0 &&
                  ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~CUdpPeer() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CUdpPeer(const CUdpPeer&) = delete;
    CUdpPeer& operator=(const CUdpPeer&) = delete;

    bool IsOpen() const { return m_bOpen; }
    bool SendTo(const char* host, std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &address.sin_addr);
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Reads datagrams until one of the type arrives; false when none did
    // within the watchdog.
    bool WaitFor(std::uint16_t type, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + watchdog;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            std::uint8_t buffer[2048];
            const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (got >= 11 && (buffer[8] | (buffer[9] << 8)) == type) {
                return true;
            }
        }
    }

private:
    int m_fd;
    bool m_bOpen = false;
};

class TeacherControllerFlow : public TeacherControllerStudents {
protected:
    TeacherControllerFlow() : TeacherControllerStudents(2) {}
};

TEST_F(TeacherControllerFlow, ACodeAdmitsAComputerOfAnotherHostAndTheStopDismissesAndSaysGoodbye) {
    m_room.AddStudent("P", kLoopback, "M-P", true, u"p");
    auto peer = m_spLab->RunIn(1, [] { return std::make_unique<CUdpPeer>(kDiscoveryPort); });
    ASSERT_TRUE(peer->IsOpen());
    StartRunning();
    ASSERT_TRUE(peer->WaitFor(orlune::eTeacherAnnounce));

    COrluneMessageStudentConnectRequest request;
    std::string code = m_room.m_spClassroom->GetCode();
    std::transform(code.begin(), code.end(), code.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    request.m_strClassroomCode = code;
    request.m_strMachineId = "M-LAB";
    request.m_strMachineName = u"lab-pc";
    ASSERT_TRUE(peer->SendTo("10.77.0.1", kDiscoveryPort, orlune::test::SaveToBytes(request)));
    ASSERT_TRUE(m_room.m_spManager->WaitForUpdates(1));
    // Known now, absent and with an address: invited.
    ASSERT_TRUE(peer->WaitFor(orlune::eTeacherConnectRequest));
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    m_room.m_spClassroom->GetUsers(orlune::eClassroomFilterAll, students);
    ASSERT_EQ(students.size(), 2u);
    in_addr lab{};
    ::inet_pton(AF_INET, "10.77.0.2", &lab);
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(students[0]->GetId() == "P" ? students[1] : students[0])
                  ->GetIPAddress(),
              lab.s_addr);

    auto connected = Join("M-P");
    ASSERT_TRUE(m_spSink->WaitForEvent("join P"));
    ASSERT_TRUE(m_spController->StopClassroom());
    EXPECT_EQ(WaitDisconnect(*connected), kGenericCode);
    ASSERT_TRUE(peer->WaitFor(orlune::eTeacherLeaving));
    ASSERT_TRUE(m_spSink->WaitForReports(4));
    EXPECT_EQ(m_spSink->Reports()[3].first, orlune::eStopped);
}

}  // namespace
