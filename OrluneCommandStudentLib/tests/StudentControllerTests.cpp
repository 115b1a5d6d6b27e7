// The student controller against a recording application sink, the real
// transient repository and the real connector (whose joins fail at once:
// nobody listens on its port).

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <iostream>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IOrluneEntityInfo.h"
#include "OrluneDemoData.h"
#include "OrluneEventConnectionState.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentDismissed.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneLogCapture.h"
#include "OrluneLogRateLimit.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneNetworkConverter.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"
#include "RepositoryClassroomTransient.h"
#include "RepositoryTransientManager.h"
#include "ClassroomListReports.h"
#include "ClassroomOfferCap.h"
#include "ConnectRequestPace.h"
#include "StudentController.h"
#include "StudentControllerTestSink.h"
#include "IBlankScreenData.h"
#include "IRemoteControlKbdData.h"
#include "IRemoteControlMiceData.h"
#include "IOrluneEntityClassroom.h"

namespace {

using MessagePtr = std::shared_ptr<COrluneMessageBase>;

class CStudentData : public COrluneFakeStudentData {
public:
    std::uint16_t GetRejoinTimeout() const override { return m_nRejoin; }
    std::uint16_t GetRejoinNoInternetTimeout() const override { return m_nNoInternet; }
    bool IsInternetAvailable() const override { return m_bInternet.load(); }
    std::uint16_t m_nRejoin = 180;
    std::uint16_t m_nNoInternet = 600;
    std::atomic<bool> m_bInternet{true};
};

// A transient classroom whose age the test sets.
class CAgedClassroom : public CRepositoryClassroomTransient {
public:
    orlune::q_int64 GetDuration() const override { return m_nAge.load(); }
    std::atomic<orlune::q_int64> m_nAge{0};
};

// The transient repository, making aged classrooms.
class CAgedRepository : public CRepositoryTransientManager {
public:
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override {
        spClassroom = std::make_shared<CAgedClassroom>();
        return true;
    }
    void SetAge(const std::string& id, orlune::q_int64 age) {
        std::shared_ptr<IOrluneEntityClassroom> classroom;
        ASSERT_TRUE(GetClassroom(id, classroom));
        std::dynamic_pointer_cast<CAgedClassroom>(classroom)->m_nAge = age;
    }
};

const std::uint32_t kTeacherIp = orlune::string_to_ip_address("127.0.0.1");
const std::uint32_t kSpoofIp = orlune::string_to_ip_address("127.0.0.2");

// One of many loopback addresses, each a host of its own for the student.
std::uint32_t HostAddress(int nNet, int nHost) {
    return orlune::string_to_ip_address("127." + std::to_string(nNet) + "." + std::to_string(nHost / 256) + "." +
                                        std::to_string(nHost % 256));
}

class StudentControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spData = std::make_shared<CStudentData>();
        m_spData->m_strMachineId = "STUDENT-ID";
        m_spData->m_strMachineName = u"Student-PC";
        // Nobody listens there, so every join fails at once.
        m_spData->m_nConnectorPort = OrluneFreeTcpPort();
        m_spData->m_nDiscoveryPort = 0;
        m_spData->m_nRejoin = 2;
        m_spData->m_nNoInternet = 4;
        m_spSink = std::make_shared<CRecordingSink>();
        m_spRepository = std::make_shared<CAgedRepository>();
        m_spController = std::make_shared<CStudentController>(m_spData, m_spSink, m_spRepository);
        // Without a discovery port the engine does not start, but the
        // controller does: messages are handed in directly.
        EXPECT_FALSE(m_spController->Start());
    }
    void TearDown() override {
        // A test that failed while holding the sink must not hang the stop.
        m_spSink->HoldDemoStart(false);
        m_spSink->HoldDismissed(false);
        m_spController->Stop();
    }

    void Announce(const std::string& id, bool open, std::uint32_t ip = kTeacherIp,
                  const std::u16string& name = u"Room") {
        auto announce = std::make_shared<COrluneMessageTeacherAnnounce>();
        announce->m_strClassroomId = id;
        announce->m_strClassroomName = name;
        announce->m_strMachineId = "TEACHER-" + id;
        announce->m_strMachineName = u"teacher";
        announce->m_nIPAddress = ip;
        announce->SetOpenEnrollment(open);
        ASSERT_TRUE(m_spController->OnDiscoveryMessageReceived(announce));
    }
    void Request(const std::string& id, const std::string& userId, const std::u16string& userName,
                 std::uint32_t ip = kTeacherIp, const std::string& teacherMachineId = "") {
        auto request = std::make_shared<COrluneMessageTeacherConnectRequest>();
        request->m_strClassroomId = id;
        request->m_strClassroomName = u"Room";
        request->m_strMachineId = teacherMachineId.empty() ? "TEACHER-" + id : teacherMachineId;
        request->m_strMachineName = u"teacher";
        request->m_strUserMachineId = userId;
        request->m_strUserMachineName = userName;
        request->m_nIPAddress = ip;
        ASSERT_TRUE(m_spController->OnDiscoveryMessageReceived(request));
    }
    void Leaving(const std::string& id, std::uint32_t ip = kTeacherIp) {
        auto leaving = std::make_shared<COrluneMessageTeacherLeaving>();
        leaving->m_strClassroomId = id;
        leaving->m_nIPAddress = ip;
        ASSERT_TRUE(m_spController->OnDiscoveryMessageReceived(leaving));
    }
    // Everything the discovery queue did before a marker classroom shows up.
    Events DiscoveryDone() {
        const std::string marker = "marker-" + std::to_string(++m_nMarker);
        // Each marker from a host of its own, so that markers never fill a
        // teacher's share of the list.
        Announce(marker, true, HostAddress(200, m_nMarker));
        // Past a burst of reports the marker's own waits for its turn, which
        // a refresh gives it (removing nothing at this age).
        bool seen = false;
        for (int tries = 0; tries < 600 && !seen; ++tries) {
            seen = m_spSink->WaitFor("Available:" + marker, std::chrono::milliseconds(100)) ||
                   (m_spController->RefreshClassrooms(std::numeric_limits<std::uint64_t>::max()) &&
                    m_spSink->WaitFor("Available:" + marker, std::chrono::milliseconds(0)));
        }
        EXPECT_TRUE(seen);
        if (!seen) {
            return m_spSink->Take();
        }
        Events events = m_spSink->Take();
        events.erase(std::find(events.begin(), events.end(), "Available:" + marker));
        return events;
    }
    void Classroom(const MessagePtr& message) { ASSERT_TRUE(m_spController->OnClassroomMessageReceived(message)); }
    // Everything the classroom queue did before a marker dismissal. A
    // second marker shows that the first one's own leave is over, so the
    // test may set the state again.
    Events ClassroomDone() {
        const std::string first = Dismiss(100 + ++m_nMarker);
        const std::string second = Dismiss(100 + ++m_nMarker);
        EXPECT_TRUE(m_spSink->WaitFor(second));
        Events events = m_spSink->Take();
        events.erase(std::find(events.begin(), events.end(), first), events.end());
        return events;
    }
    std::string Dismiss(int reason) {
        auto dismissed = std::make_shared<COrluneEventStudentDismissed>();
        dismissed->nReason = reason;
        Classroom(dismissed);
        return "Dismissed:" + std::to_string(reason);
    }
    static MessagePtr ConnectionState(orlune::ConnectionState state) {
        auto event = std::make_shared<COrluneEventConnectionState>();
        event->nState = state;
        return event;
    }
    static MessagePtr NetworkError(orlune::NetworkErrorSource source) {
        auto error = std::make_shared<COrluneEventNetworkError>();
        error->m_eErrorSource = source;
        return error;
    }
    // A classroom in the list, flagged connected as a finished join leaves it.
    void JoinedClassroom(const std::string& id, bool open) {
        std::shared_ptr<IOrluneEntityClassroom> classroom;
        ASSERT_TRUE(m_spRepository->CreateClassroom(classroom));
        classroom->SetId(id);
        classroom->SetOpenEnrollment(open);
        classroom->SetConnected(true);
        auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(classroom);
        info->SetIPAddress(kTeacherIp);
        info->SetMachineId("TEACHER-" + id);
        ASSERT_TRUE(m_spRepository->AddClassroom(classroom));
        m_spController->SetConnectionState(orlune::eConnected);
        m_spSink->Take();
    }

    std::shared_ptr<CStudentData> m_spData;
    std::shared_ptr<CRecordingSink> m_spSink;
    std::shared_ptr<CAgedRepository> m_spRepository;
    std::shared_ptr<CStudentController> m_spController;
    int m_nMarker = 0;
};

TEST_F(StudentControllerTest, ClassroomListTable) {
    Announce("open", true);
    Announce("closed", false);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:open"}));

    // A repeat changes nothing; a spoofed address for a listed id is dropped.
    Announce("open", true);
    Announce("open", false, kSpoofIp);
    Announce("closed", true, kSpoofIp);
    EXPECT_EQ(DiscoveryDone(), Events{});

    // Open enrolment switched on later offers it; off again withdraws it.
    Announce("closed", true);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:closed"}));
    Announce("closed", false);
    EXPECT_EQ(DiscoveryDone(), (Events{"Unavailable:closed"}));

    // Teacher leaving removes a listed classroom; the application hears of
    // it only where it was offered (the closed one was withdrawn already),
    // and an unknown id reports nothing.
    Leaving("nobody");
    EXPECT_EQ(DiscoveryDone(), Events{});
    Leaving("open");
    Leaving("closed");
    EXPECT_EQ(DiscoveryDone(), (Events{"Unavailable:open"}));
    Announce("closed", true);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:closed"}));
}

// Only the classroom's own teacher can make it leave the list, and for a
// while after it did, no other computer can list the id as its own.
TEST_F(StudentControllerTest, ATeachersLeavingCountsOnlyFromItsAddressAndHoldsThePin) {
    COrluneLogCapture capture;
    Announce("open", true);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:open"}));
    // The entry as listed now; a leaving keeps it as the pin.
    std::shared_ptr<CAgedClassroom> aged;
    const auto keepListed = [&] {
        std::shared_ptr<IOrluneEntityClassroom> listed;
        ASSERT_TRUE(m_spRepository->GetClassroom("open", listed));
        aged = std::dynamic_pointer_cast<CAgedClassroom>(listed);
        ASSERT_TRUE(aged);
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        Events expected;
    };
    const Step steps[] = {
        {"a spoofed leaving is dropped", [&] { Leaving("open", kSpoofIp); }, {}},
        {"and so is the spoofer's announce", [&] { Announce("open", true, kSpoofIp); }, {}},
        {"the teacher's own leaving removes it", [&] { Leaving("open"); }, {"Unavailable:open"}},
        {"another address announcing the id right after is refused", [&] { Announce("open", true, kSpoofIp); }, {}},
        {"so is its connect request", [&] { Request("open", "STUDENT-ID", u"", kSpoofIp); }, {}},
        {"so is its leaving", [&] { Leaving("open", kSpoofIp); }, {}},
        {"the teacher announcing again is taken", [&] { Announce("open", true); }, {"Available:open"}},
        {"it leaves again",
         [&] {
             keepListed();
             Leaving("open");
         },
         {"Unavailable:open"}},
        {"once the hold is over another address may take the id",
         [&] {
             aged->m_nAge = 10000 + 1;
             Announce("open", true, kSpoofIp);
         },
         {"Available:open"}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(DiscoveryDone(), step.expected) << step.name;
    }
    std::shared_ptr<IOrluneEntityClassroom> now;
    ASSERT_TRUE(m_spRepository->GetClassroom("open", now));
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(now)->GetIPAddress(), kSpoofIp);
    EXPECT_EQ(capture.CountContaining("WARNING", "OnMsgTeacherLeaving - dropped leaving for classroom open from " +
                                                     orlune::ip_address_to_string(kSpoofIp)),
              1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "has just left it."), 2u);
}

// Another computer sending a classroom's leaving and announces at will
// reaches the log a few lines at a time.
TEST_F(StudentControllerTest, DroppedLeavingsAndAnnouncesFromAnotherAddressAreLoggedAFewAtATime) {
    COrluneLogCapture capture;
    Announce("open", true);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:open"}));
    for (int n = 0; n < 40; ++n) {
        Leaving("open", kSpoofIp);
        Announce("open", true, kSpoofIp);
    }
    EXPECT_EQ(DiscoveryDone(), Events{});
    const std::size_t lines = capture.CountContaining("WARNING", "dropped leaving for classroom open") +
                              capture.CountContaining("WARNING", "dropped announce for classroom open");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
}

TEST_F(StudentControllerTest, ConnectRequestMatching) {
    struct Case {
        std::string userId;
        std::u16string userName;
        bool accepted;
    };
    const Case cases[] = {
        {"STUDENT-ID", u"", true},
        {"OTHER", u"student-pc", true},
        {"", u"STUDENT-PC", true},
        // A teacher that knows only the address sends no id: the request is
        // for whoever is there.
        {"", u"", true},
        {"", u"10.0.0.7", true},
        {"OTHER", u"other-pc", false},
        {"student-id", u"", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "req-" + std::to_string(++n);
        // Each from a teacher of its own: one teacher's requests are paced.
        Request(id, c.userId, c.userName, HostAddress(1, n));
        const Events events = DiscoveryDone();
        if (c.accepted) {
            // Offered, then a join that the connector fails.
            ASSERT_GE(events.size(), 2u) << id;
            EXPECT_EQ(events[0], "Available:" + id);
            EXPECT_EQ(events[1], "State:1");
            // The failure may be reported before or after the marker.
            if (std::find(events.begin(), events.end(), "State:2") == events.end()) {
                EXPECT_TRUE(m_spSink->WaitFor("State:2")) << id;
            }
            m_spSink->Take();
        } else {
            EXPECT_EQ(events, Events{}) << id;
        }
    }
}

TEST_F(StudentControllerTest, RequestWhileConnectedElsewhere) {
    Announce("other", false);
    DiscoveryDone();
    JoinedClassroom("mine", false);
    // Another classroom's teacher asks: that classroom leaves the list
    // (never offered, so the application hears nothing of it).
    Request("other", "STUDENT-ID", u"");
    // A request for an unknown classroom while connected is ignored.
    Request("third", "STUDENT-ID", u"");
    EXPECT_EQ(DiscoveryDone(), Events{});
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> listed;
    ASSERT_TRUE(m_spRepository->GetClassrooms(IOrluneClassroomManager::eFilterAll, listed));
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [](const auto& c) { return c->GetId() == "other"; }));
    // The same classroom while Connected changes nothing.
    Request("mine", "STUDENT-ID", u"");
    EXPECT_EQ(DiscoveryDone(), Events{});
}

TEST_F(StudentControllerTest, ConnectAndRefusedJoin) {
    Announce("closed", false);
    DiscoveryDone();
    EXPECT_FALSE(m_spController->Connect("unknown"));
    ASSERT_TRUE(m_spController->Connect("closed"));
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"Available:closed", "State:1", "State:2"}));
    // The failed join left no flag behind: a second try joins again.
    ASSERT_TRUE(m_spController->Connect("closed"));
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"Available:closed", "State:1", "State:2"}));
}

TEST_F(StudentControllerTest, StateSequences) {
    // Connected from the connector; a first frame request while Connecting.
    m_spController->SetConnectionState(orlune::eConnecting);
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
    EXPECT_EQ(ClassroomDone(), (Events{"State:1", "State:0"}));

    // Leave: Disconnecting, then the connector's Disconnected.
    JoinedClassroom("mine", false);
    EXPECT_TRUE(m_spController->Disconnect());
    EXPECT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"Unavailable:mine", "State:2"}));

    // A Disconnected while Connected changes nothing.
    JoinedClassroom("again", false);
    Classroom(ConnectionState(orlune::eDisconnected));
    EXPECT_EQ(ClassroomDone(), Events{});

    // A frame request completes only a join: a late one after the leave
    // makes nobody connected.
    m_spController->SetConnectionState(orlune::eDisconnected);
    m_spSink->Take();
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
    EXPECT_EQ(ClassroomDone(), Events{});
}

// A leave or a dismissal waits on the classroom queue (held here in the
// sink) while its session ends another way, a discovery error, and a new
// one begins: it must not end the new one.
TEST_F(StudentControllerTest, ALeaveOrDismissalOfOneSessionNeverEndsTheNext) {
    struct Case {
        const char* name;
        std::function<void()> hold;  // leaves the classroom queue held with the request behind it
        std::function<void()> release;
    };
    const Case cases[] = {
        {"leave",
         [&] {
             m_spSink->HoldDemoStart(true);
             Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
             ASSERT_TRUE(m_spSink->WaitFor("DemoStart:0"));
             ASSERT_TRUE(m_spController->Disconnect());
         },
         [&] { m_spSink->HoldDemoStart(false); }},
        {"dismissal",
         [&] {
             m_spSink->HoldDismissed(true);
             Dismiss(7);
             ASSERT_TRUE(m_spSink->WaitFor("Dismissed:7"));
         },
         [&] { m_spSink->HoldDismissed(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JoinedClassroom("mine", false);
        c.hold();
        m_spSink->Take();
        ASSERT_TRUE(m_spController->OnDiscoveryMessageReceived(NetworkError(orlune::eDiscoveryEngine)));
        ASSERT_TRUE(m_spSink->WaitFor("State:2"));
        EXPECT_EQ(DiscoveryDone(), (Events{"Unavailable:mine", "State:2"}));
        JoinedClassroom("again", false);
        c.release();
        EXPECT_EQ(ClassroomDone(), Events{});
    }
}

TEST_F(StudentControllerTest, DismissalWithBar) {
    JoinedClassroom("mine", false);
    auto dismissed = std::make_shared<COrluneEventStudentDismissed>();
    dismissed->nReason = 4;
    Classroom(dismissed);
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"Dismissed:4", "Unavailable:mine", "State:2"}));
}

TEST_F(StudentControllerTest, BlankScreenCommandsHandOnEveryField) {
    JoinedClassroom("mine", false);
    auto image = std::make_shared<COrluneMessageBlankScreenImage>();
    image->m_strFileName = u"/srv/pictures/quiet.png";
    Classroom(image);
    ASSERT_TRUE(m_spSink->WaitFor("AttentionStart:1"));
    auto data = m_spSink->LastAttention();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->IsTextMode());
    EXPECT_TRUE(data->UseDefaultImage());
    EXPECT_EQ(data->GetImagePath(), u"/srv/pictures/quiet.png");
    m_spSink->Take();

    auto text = std::make_shared<COrluneMessageBlankScreenText>();
    text->m_strText = u"Eyes up";
    text->m_strFontName = u"Serif";
    text->m_nFontSize = 48;
    text->m_nTextColor = 0x123456;
    text->m_nBackColor = 0x654321;
    text->m_eTextAlign = static_cast<orlune::eHorizontalAlign>(2);
    text->m_bUnderline = true;
    Classroom(text);
    ASSERT_TRUE(m_spSink->WaitFor("AttentionStart:2"));
    data = m_spSink->LastAttention();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->IsTextMode());
    EXPECT_EQ(data->GetText(), u"Eyes up");
    EXPECT_EQ(data->GetFontName(), u"Serif");
    EXPECT_EQ(data->GetFontSize(), 48);
    EXPECT_EQ(data->GetFontColor(), 0x123456u);
    EXPECT_EQ(data->GetBkgColor(), 0x654321u);
    EXPECT_TRUE(data->IsUnderline());
    EXPECT_FALSE(data->IsBold() || data->IsItalic());
    m_spSink->Take();

    // Bold and italic each alone: neither is dropped nor taken for the other.
    struct Style {
        bool bold;
        bool italic;
    };
    for (const Style style : {Style{true, false}, Style{false, true}}) {
        auto styled = std::make_shared<COrluneMessageBlankScreenText>();
        styled->m_strText = u"Eyes up";
        styled->m_eTextAlign = static_cast<orlune::eHorizontalAlign>(2);
        styled->m_bBold = style.bold;
        styled->m_bItalic = style.italic;
        Classroom(styled);
        ASSERT_TRUE(m_spSink->WaitFor("AttentionStart:2"));
        data = m_spSink->LastAttention();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->IsBold(), style.bold);
        EXPECT_EQ(data->IsItalic(), style.italic);
        EXPECT_FALSE(data->IsUnderline());
        m_spSink->Take();
    }
}

// Only exactly 1 and 2 centre or right the text; every other 32-bit value,
// whatever its low byte, draws it left.
TEST_F(StudentControllerTest, TheAlignmentIsLeftForEveryValueButOneAndTwo) {
    JoinedClassroom("mine", false);
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0, "AttentionStart:0"},          {1, "AttentionStart:1"},          {2, "AttentionStart:2"},
        {3, "AttentionStart:0"},          {0x80, "AttentionStart:0"},       {0xFF, "AttentionStart:0"},
        {0x101, "AttentionStart:0"},      {0x102, "AttentionStart:0"},      {0x10001, "AttentionStart:0"},
        {0x80000001, "AttentionStart:0"}, {0xFFFFFFFF, "AttentionStart:0"},
    };
    for (const auto& [nWire, strEvent] : cases) {
        auto text = std::make_shared<COrluneMessageBlankScreenText>();
        text->m_strText = u"Eyes up";
        text->m_eTextAlign = static_cast<orlune::eHorizontalAlign>(nWire);
        Classroom(text);
        ASSERT_TRUE(m_spSink->WaitFor(strEvent)) << std::hex << nWire;
        m_spSink->Take();
    }
}

TEST_F(StudentControllerTest, HandlerGatingTable) {
    struct Command {
        orlune::MessageType type;
        std::string event;  // what the sink hears while Connected
    };
    auto text = std::make_shared<COrluneMessageBlankScreenText>();
    text->m_eTextAlign = static_cast<orlune::eHorizontalAlign>(0x102);
    auto control = std::make_shared<COrluneMessageControl>();
    control->m_eControlCommand = orlune::eControlRestart;
    auto key = std::make_shared<COrluneMessageRemoteControlHookCommand>();
    key->m_eCommandType = COrluneMessageRemoteControlHookCommand::eKeyboardCommand;
    key->m_nKeyScanCode = 0x1E;
    auto mouse = std::make_shared<COrluneMessageRemoteControlHookCommand>();
    mouse->m_eCommandType = COrluneMessageRemoteControlHookCommand::eMouseCommand;
    mouse->m_nMousePos = 0xFFFF0010;
    auto demo = std::make_shared<COrluneMessageDemoStart>();
    demo->m_nDisplayOption = 0x101;
    const std::vector<std::pair<MessagePtr, std::string>> commands = {
        {text, "AttentionStart:0"},
        {COrluneMessageFactory::CreateMessage(orlune::eBlankScreenImage), "AttentionStart:1"},
        {COrluneMessageFactory::CreateMessage(orlune::eBlankScreenStop), "AttentionStop"},
        {COrluneMessageFactory::CreateMessage(orlune::eWebFilterStart), "LockWebStart"},
        {COrluneMessageFactory::CreateMessage(orlune::eWebFilterStop), "LockWebStop"},
        {COrluneMessageFactory::CreateMessage(orlune::eLiveViewStart), "LiveViewStart"},
        {COrluneMessageFactory::CreateMessage(orlune::eLiveViewStop), "LiveViewStop"},
        {demo, "DemoStart:1"},
        {COrluneMessageFactory::CreateMessage(orlune::eDemoSetPreferences), "DemoChanged:0"},
        {COrluneMessageFactory::CreateMessage(orlune::eRemoteControlStart), "RemoteControlStart"},
        {COrluneMessageFactory::CreateMessage(orlune::eRemoteControlStop), "RemoteControlStop"},
        {COrluneMessageFactory::CreateMessage(orlune::eShowcaseStart), "ShowcaseStart"},
        {COrluneMessageFactory::CreateMessage(orlune::eShowcaseStop), "ShowcaseStop"},
        {key, "Key:30+"},
        {mouse, "Mouse:16,-1"},
        {COrluneMessageFactory::CreateMessage(orlune::eDataContainer), "Data"},
        {control, "Control:1"},
        {COrluneMessageFactory::CreateMessage(orlune::eDemoStop), "DemoStop"},
    };
    const orlune::ConnectionState states[] = {orlune::eConnected, orlune::eConnecting, orlune::eDisconnected,
                                              orlune::eDisconnecting};
    for (auto state : states) {
        for (const auto& [message, event] : commands) {
            // Connected is set in queue order, behind the last marker's own
            // leave; the other states only gate, whatever that leave does.
            if (state == orlune::eConnected) {
                Classroom(ConnectionState(orlune::eConnected));
            } else {
                m_spController->SetConnectionState(state);
            }
            Classroom(message);
            Events events = ClassroomDone();
            const Events expected = state == orlune::eConnected ? Events{event} : Events{};
            // The marker's own leave may report states after the command.
            Events commandEvents;
            for (const auto& e : events) {
                if (e.rfind("State:", 0) != 0) {
                    commandEvents.push_back(e);
                }
            }
            EXPECT_EQ(commandEvents, expected) << message->GetMessageName() << " in state " << state;
        }
    }
}

TEST_F(StudentControllerTest, KeysKeepModifiersWithinOneSessionOnly) {
    JoinedClassroom("mine", false);
    auto key = [&](std::uint32_t code) {
        auto message = std::make_shared<COrluneMessageRemoteControlHookCommand>();
        message->m_eCommandType = COrluneMessageRemoteControlHookCommand::eKeyboardCommand;
        message->m_nKeyScanCode = code;
        Classroom(message);
    };
    key(0x1D);
    key(0x2A);
    key(0x1E);
    key(0xE0);
    key(0x9E);
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eRemoteControlStop));
    key(0x1E);
    EXPECT_EQ(ClassroomDone(), (Events{"Key:30+CS", "Key:30-CS", "RemoteControlStop", "Key:30+"}));
}

TEST_F(StudentControllerTest, DemoStopBehindQueuedFramesShowsNone) {
    JoinedClassroom("mine", false);
    m_spSink->HoldDemoStart(true);
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
    ASSERT_TRUE(m_spSink->WaitFor("DemoStart:0"));
    // The queue thread is held inside OnDemoStart while these queue up.
    for (int i = 0; i < 1000; ++i) {
        Classroom(std::make_shared<COrluneEventUpdateFrame>());
    }
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoMoveCursor));
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStop));
    // A blocked sink holds only the classroom queue: the application's calls
    // and the discovery queue go on.
    EXPECT_TRUE(m_spController->IsConnected());
    Announce("during-demo", true);
    EXPECT_TRUE(m_spSink->WaitFor("Available:during-demo"));
    m_spSink->HoldDemoStart(false);
    const Events events = ClassroomDone();
    EXPECT_EQ(events, (Events{"DemoStart:0", "Available:during-demo", "DemoStop"}));
}

// A frame event carrying a small picture whose width names it; weak holds
// the picture's pixels, to tell whether anything still keeps them.
MessagePtr DemoFrame(std::uint16_t width, std::weak_ptr<COrluneMemoryBuffer>* weak = nullptr) {
    auto frame = std::make_shared<COrluneEventUpdateFrame>();
    auto image = std::make_unique<OrluneImage>(OrluneImage::CreateRawImage(width, 4, 32, true));
    if (weak != nullptr) {
        *weak = image->GetPixelData();
    }
    frame->m_pImage = std::move(image);
    return frame;
}

// While the application still shows one frame, at most one more waits for
// it: each newer frame takes the waiting one's place, whose picture is freed
// there and then.
TEST_F(StudentControllerTest, OneDemoFrameWaitsForTheApplicationAndANewerOneReplacesIt) {
    JoinedClassroom("mine", false);
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
    m_spSink->HoldDemoFrame(true);
    Classroom(DemoFrame(1));
    ASSERT_TRUE(m_spSink->WaitFor("DemoFrame:1"));
    std::vector<std::weak_ptr<COrluneMemoryBuffer>> replaced(3);
    for (std::uint16_t width = 2; width <= 4; ++width) {
        Classroom(DemoFrame(width, &replaced[width - 2]));
    }
    Classroom(DemoFrame(5));
    // Frames 2 to 4 waited in turn and were let go as the next one came.
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        EXPECT_TRUE(replaced[i].expired()) << "frame " << i + 2;
    }
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoMoveCursor));
    m_spSink->HoldDemoFrame(false);
    EXPECT_EQ(ClassroomDone(), (Events{"DemoStart:0", "DemoFrame:1", "DemoFrame:5", "Cursor:0,0"}));
}

// A frame that comes after a demo stop and a new start never takes the
// place of one from before the stop, which the stop drops.
TEST_F(StudentControllerTest, AFrameOfTheNextDemoQueuesBehindItsStart) {
    JoinedClassroom("mine", false);
    m_spSink->HoldDemoStart(true);
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
    ASSERT_TRUE(m_spSink->WaitFor("DemoStart:0"));
    Classroom(DemoFrame(1));
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStop));
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
    Classroom(DemoFrame(2));
    m_spSink->HoldDemoStart(false);
    EXPECT_EQ(ClassroomDone(), (Events{"DemoStart:0", "DemoStop", "DemoStart:0", "DemoFrame:2"}));
}

TEST_F(StudentControllerTest, NetworkErrors) {
    // Connector error with an open-enrolment classroom: leave at once.
    JoinedClassroom("open", true);
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    EXPECT_EQ(ClassroomDone(), (Events{"Unavailable:open", "State:2"}));
    // Discovery error while connected: leave and end Disconnected.
    JoinedClassroom("mine", false);
    ASSERT_TRUE(m_spController->OnDiscoveryMessageReceived(NetworkError(orlune::eDiscoveryEngine)));
    EXPECT_EQ(DiscoveryDone(), (Events{"Unavailable:mine", "State:2"}));
    // Connector error with nothing connected: nothing.
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    EXPECT_EQ(ClassroomDone(), Events{});
}

TEST_F(StudentControllerTest, RejoinPeriodTimesOut) {
    JoinedClassroom("mine", false);
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    // A second error during the period starts nothing new.
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    ASSERT_TRUE(m_spSink->WaitFor("State:1"));
    // A request from another address by another computer is dropped; the
    // period runs out.
    Request("mine", "STUDENT-ID", u"", kSpoofIp, "ANOTHER-COMPUTER");
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"State:1", "Unavailable:mine", "State:2"}));
}

// The teacher computer of a joined classroom comes back at a new address:
// its request from there ends the rejoin period at once, and the student
// joins it at the new address at the request that follows.
TEST_F(StudentControllerTest, TheJoinedTeacherAtANewAddressIsJoinedThere) {
    // A period far longer than the case: only the request could end it.
    m_spData->m_nRejoin = 600;
    m_spData->m_nNoInternet = 600;
    const std::uint32_t moved = HostAddress(9, 9);
    JoinedClassroom("moved", false);
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    ASSERT_TRUE(m_spSink->WaitFor("State:1"));
    Request("moved", "STUDENT-ID", u"", moved);
    ASSERT_TRUE(m_spSink->WaitFor("State:2", std::chrono::seconds(20)));
    EXPECT_EQ(m_spSink->Take(), (Events{"State:1", "Unavailable:moved", "State:2"}));
    // The teacher asks again (at most one request an address a second is
    // taken): the join starts at the new address.
    bool joining = false;
    for (int tries = 0; tries < 120 && !joining; ++tries) {
        Request("moved", "STUDENT-ID", u"", moved);
        joining = m_spSink->WaitFor("State:1", std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(joining);
    const Events events = m_spSink->Take();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "Available:moved");
    EXPECT_EQ(events[1], "State:1");
}

// The period lasts the rejoin time and a grace of two seconds when the
// internet is there, else the no-internet time. Only the least length can
// be told apart from a slow machine.
TEST_F(StudentControllerTest, RejoinPeriodLengthFollowsTheInternet) {
    struct Case {
        const char* name;
        bool internet;
        std::uint16_t rejoin;
        std::uint16_t noInternet;
        std::chrono::seconds least;
    };
    const Case cases[] = {
        // A no-internet time far past the wait: a period that ignores the
        // internet never ends within it.
        {"internet: rejoin time and grace", true, 1, 600, std::chrono::seconds(3)},
        {"no internet: the no-internet time", false, 1, 5, std::chrono::seconds(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_spData->m_nRejoin = c.rejoin;
        m_spData->m_nNoInternet = c.noInternet;
        m_spData->m_bInternet = c.internet;
        JoinedClassroom("mine-" + std::string(c.internet ? "on" : "off"), false);
        // As a real join reports it: it also ends the last case's period.
        Classroom(ConnectionState(orlune::eConnected));
        const auto start = std::chrono::steady_clock::now();
        Classroom(NetworkError(orlune::eClassConnectorEngine));
        ASSERT_TRUE(m_spSink->WaitFor("State:2", std::chrono::seconds(60)));
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.least);
        m_spSink->Take();
    }
}

// The teacher's request at the same address has the connector join again;
// here the join fails, which ends the period early. The connector reports
// that failure twice, Disconnected and then its connection's error, and the
// error may still be on its way when State:2 is seen: a join faked after
// this one would be found by that error and put into a rejoin period of its
// own. So this case stands alone.
TEST_F(StudentControllerTest, RejoinByTeacherRequestWhoseJoinFails) {
    JoinedClassroom("mine", false);
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    ASSERT_TRUE(m_spSink->WaitFor("State:1"));
    Request("mine", "STUDENT-ID", u"");
    ASSERT_TRUE(m_spSink->WaitFor("State:2"));
    EXPECT_EQ(m_spSink->Take(), (Events{"State:1", "State:2"}));
}

TEST_F(StudentControllerTest, RejoinPeriodEarlyEnds) {
    // A Connected from the connector ends the period: no leave follows.
    JoinedClassroom("again", false);
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    Classroom(ConnectionState(orlune::eConnected));
    Classroom(COrluneMessageFactory::CreateMessage(orlune::eBlankScreenStop));
    ASSERT_TRUE(m_spSink->WaitFor("AttentionStop"));
    EXPECT_EQ(m_spSink->Take(), (Events{"State:1", "State:0", "AttentionStop"}));

    // Stop ends a running period at once, and nothing follows it.
    m_spController->SetConnectionState(orlune::eConnected);
    Classroom(NetworkError(orlune::eClassConnectorEngine));
    ASSERT_TRUE(m_spSink->WaitFor("State:1"));
    m_spController->Stop();
    EXPECT_EQ(m_spSink->Take(), Events{"State:1"});
}

// A frame request completes only a join. One that comes after the session
// has ended some other way while its rejoin period runs (a discovery error
// leaves the student Disconnected, a leave under way Disconnecting) neither
// connects nor ends the rejoin thread: that thread still holds its place,
// so no second period starts beside it.
TEST_F(StudentControllerTest, AFrameRequestOutsideAJoinLeavesTheRejoinThreadAlone) {
    // A period far longer than the case: only the request could end it.
    m_spData->m_nRejoin = 60;
    m_spData->m_nNoInternet = 120;
    struct Case {
        const char* name;
        std::string id;
        std::function<void()> end;  // ends the session while its rejoin thread runs
        Events ended;               // what that reports
    };
    const Case cases[] = {
        {"disconnected by a discovery error",
         "mine-1",
         [&] { ASSERT_TRUE(m_spController->OnDiscoveryMessageReceived(NetworkError(orlune::eDiscoveryEngine))); },
         {"Unavailable:mine-1", "State:2"}},
        {"disconnecting", "mine-2", [&] { m_spController->SetConnectionState(orlune::eDisconnecting); }, {"State:3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JoinedClassroom(c.id, false);
        Classroom(NetworkError(orlune::eClassConnectorEngine));
        ASSERT_TRUE(m_spSink->WaitFor("State:1"));
        m_spSink->Take();
        c.end();
        EXPECT_EQ(DiscoveryDone(), c.ended);

        Classroom(COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
        // Nothing the sink hears marks the request's turn on the queue (a
        // dismissal would end the rejoin thread itself): a demo frame queued
        // behind it lets go of its picture once the queue has come to it.
        std::weak_ptr<COrluneMemoryBuffer> picture;
        Classroom(DemoFrame(1, &picture));
        ASSERT_TRUE(OrluneWaitUntil([&] { return picture.expired(); }, std::chrono::seconds(60)));
        EXPECT_EQ(m_spSink->Take(), Events{}) << "the request changed the state";

        // The rejoin thread is still held: a second period does not start.
        m_spController->StartRejoinClassroomsThread();
        EXPECT_EQ(m_spSink->Take(), Events{}) << "the request ended the rejoin thread";

        m_spController->StopRejoinClassroomsThread();
        m_spController->SetConnectionState(orlune::eDisconnected);
        m_spSink->Take();
    }
}

TEST_F(StudentControllerTest, AgeingKeepsTheExactLimitAndTheConnectedClassroom) {
    Announce("fresh", true);
    Announce("limit", true);
    Announce("stale", true);
    DiscoveryDone();
    JoinedClassroom("joined", false);
    m_spRepository->SetAge("limit", 10000);
    m_spRepository->SetAge("stale", 10001);
    m_spRepository->SetAge("joined", 50000);
    EXPECT_TRUE(m_spController->RefreshClassrooms(10000));
    EXPECT_EQ(m_spSink->Take(), (Events{"Unavailable:stale"}));
    // Not started: refused.
    m_spController->Stop();
    EXPECT_FALSE(m_spController->RefreshClassrooms(10000));
}

TEST_F(StudentControllerTest, ConcurrentCallersKeepOneStateStory) {
    // The application, both queues and the refresh thread at once; the
    // reports must tell a story that the state machine allows.
    std::atomic<bool> stop{false};
    std::thread refresh([&] {
        while (!stop) {
            m_spController->RefreshClassrooms(0);
        }
    });
    for (int i = 0; i < 20; ++i) {
        const std::string id = "c" + std::to_string(i);
        Announce(id, true);
        m_spController->Connect(id);
        Request(id, "STUDENT-ID", u"");
        Classroom(ConnectionState(orlune::eConnected));
        m_spController->Disconnect();
        Classroom(NetworkError(orlune::eClassConnectorEngine));
        Classroom(COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
    }
    EXPECT_TRUE(m_spSink->WaitFor(Dismiss(1)));
    stop = true;
    refresh.join();
    m_spController->Stop();
    std::string previous = "State:2";
    for (const auto& event : m_spSink->Take()) {
        if (event.rfind("State:", 0) == 0) {
            EXPECT_NE(event, previous) << "a change reported twice";
            previous = event;
        }
    }
}

// A host announcing ever new classrooms lists eight of them at most; other
// teachers' classrooms still show, and once the host's entries age out it
// may list new ones.
TEST_F(StudentControllerTest, OneAddressListsAtMostEightClassrooms) {
    COrluneLogCapture capture;
    COrluneLogRateLimit::StartAfresh();
    for (int n = 0; n < 40; ++n) {
        Announce("flood-" + std::to_string(n), true, kSpoofIp);
    }
    Announce("real", true);
    Events expected;
    for (int n = 0; n < 8; ++n) {
        expected.push_back("Available:flood-" + std::to_string(n));
    }
    expected.push_back("Available:real");
    EXPECT_EQ(DiscoveryDone(), expected);
    const std::size_t lines = capture.CountContaining("WARNING", "list of classrooms on offer is full");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);

    for (int n = 0; n < 8; ++n) {
        m_spRepository->SetAge("flood-" + std::to_string(n), 20000);
    }
    EXPECT_TRUE(m_spController->RefreshClassrooms(10000));
    m_spSink->Take();
    Announce("flood-later", true, kSpoofIp);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:flood-later"}));
}

// With 256 classrooms listed, a teacher at a new address takes the place of
// the least recently heard classroom of the address holding the most.
TEST_F(StudentControllerTest, AFullListMakesRoomForANewTeacher) {
    const std::uint32_t busy = HostAddress(2, 999);
    for (int n = 0; n < 8; ++n) {
        Announce("busy-" + std::to_string(n), true, busy);
    }
    ASSERT_TRUE(m_spSink->WaitFor("Available:busy-7"));
    for (int n = 0; n < 8; ++n) {
        m_spRepository->SetAge("busy-" + std::to_string(n), n == 3 ? 5000 : 100 + n);
    }
    // 35 hosts with seven classrooms and three with one: with the busy
    // host's eight, 256 in all.
    for (int host = 0; host < 35; ++host) {
        for (int n = 0; n < 7; ++n) {
            Announce("h" + std::to_string(host) + "-" + std::to_string(n), false, HostAddress(2, host));
        }
    }
    for (int host = 35; host < 38; ++host) {
        Announce("h" + std::to_string(host) + "-0", false, HostAddress(2, host));
    }
    Announce("newcomer", true, HostAddress(3, 0));
    // The marker, from a new host too, takes one more place: by then every
    // host holds seven.
    // The classroom it takes the place of was never offered: the
    // application hears nothing of that.
    const Events events = DiscoveryDone();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[8], "Unavailable:busy-3");
    EXPECT_EQ(events[9], "Available:newcomer");
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> listed;
    ASSERT_TRUE(m_spRepository->GetClassrooms(IOrluneClassroomManager::eFilterAll, listed));
    EXPECT_EQ(listed.size(), 256u);
}

// The choice the list makes for a newcomer, on lists built address by
// address: eight from one address at most, 256 in all; a full list gives
// up the least recently heard classroom of the address holding the most,
// never the joined one, and only when that address holds more than the
// newcomer's.
TEST(ClassroomOfferCap, NewcomersAgainstTheListsBounds) {
    using Verdict = CClassroomOfferCap::Verdict;
    struct Holder {
        std::uint32_t address;
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Holder> holders;
        std::uint32_t newcomer;
        // The listed id (address-index) joined; empty for none.
        std::string joined;
        Verdict verdict;
        std::string evicted;
    };
    // Thirty-one addresses with seven and thirty-one with one, 248 in all.
    std::vector<Holder> rest;
    for (std::uint32_t host = 0; host < 31; ++host) {
        rest.push_back({100 + host, 7});
        rest.push_back({200 + host, 1});
    }
    auto with = [&](std::vector<Holder> first) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // 64 addresses with four each, 256 in all; and one with five, 61 with
    // four and seven with one, 256 in all.
    std::vector<Holder> even;
    std::vector<Holder> uneven{{500, 5}};
    for (std::uint32_t host = 0; host < 64; ++host) {
        even.push_back({300 + host, 4});
        if (host < 61) {
            uneven.push_back({300 + host, 4});
        }
        if (host < 7) {
            uneven.push_back({600 + host, 1});
        }
    }
    const Case cases[] = {
        {"seven from the address", {{1, 7}}, 1, "", Verdict::eAdmit, ""},
        {"eight from the address", {{1, 8}}, 1, "", Verdict::eRefuse, ""},
        {"255 in all", with({{1, 7}}), 2, "", Verdict::eAdmit, ""},
        {"256 in all, the busiest holds eight", with({{1, 8}}), 2, "", Verdict::eEvict, "1-0"},
        {"the busiest's least recently heard is joined", with({{1, 8}}), 2, "1-0", Verdict::eEvict, "1-1"},
        {"the busiest holds as many as the newcomer's", even, 300, "", Verdict::eRefuse, ""},
        {"the busiest holds one more than the newcomer's", uneven, 300, "", Verdict::eEvict, "500-0"},
    };
    for (const Case& c : cases) {
        std::vector<CClassroomOfferCap::ClassroomPtr> listed;
        for (const Holder& holder : c.holders) {
            for (int n = 0; n < holder.count; ++n) {
                auto classroom = std::make_shared<CAgedClassroom>();
                const std::string id = std::to_string(holder.address) + "-" + std::to_string(n);
                classroom->SetId(id);
                classroom->SetIPAddress(holder.address);
                classroom->SetConnected(id == c.joined);
                // Within an address, the first listed was heard longest ago.
                classroom->m_nAge = 9000 - n;
                listed.push_back(classroom);
            }
        }
        CClassroomOfferCap::ClassroomPtr evicted;
        EXPECT_EQ(CClassroomOfferCap::Decide(listed, c.newcomer, evicted), c.verdict) << c.name;
        EXPECT_EQ(evicted ? evicted->GetId() : std::string(), c.evicted) << c.name;
    }
}

// A classroom of the list, known by its id alone.
std::shared_ptr<CAgedClassroom> ListedClassroom(const std::string& id) {
    auto made = std::make_shared<CAgedClassroom>();
    made->SetId(id);
    return made;
}

// The ids of the reports taken, in their order; with bWithChange each after
// "+" for an offer and "-" for a withdrawal.
std::vector<std::string> ReportedIds(const std::vector<CClassroomListReports::Report>& taken, bool bWithChange) {
    std::vector<std::string> found;
    for (const auto& report : taken) {
        found.push_back((bWithChange ? (report.bAvailable ? "+" : "-") : "") + report.spClassroom->GetId());
    }
    return found;
}

// The application hears of the list's real changes only, 32 at once after
// a quiet spell and 32 a second beyond them.
TEST(ClassroomListReports, OnlyRealChangesAtABoundedPace) {
    using namespace std::chrono_literals;
    CClassroomListReports reports;
    const auto start = CClassroomListReports::Clock::time_point{} + 1h;
    EXPECT_TRUE(reports.Take(start).empty());
    // Offered and withdrawn before its turn: never told. Offered, told,
    // withdrawn and offered again before the withdrawal's turn: nothing
    // more to tell.
    for (int n = 0; n < 40; ++n) {
        reports.Note(ListedClassroom("c" + std::to_string(n)), true);
    }
    const auto burst = ReportedIds(reports.Take(start), true);
    ASSERT_EQ(burst.size(), 32u);
    EXPECT_EQ(burst.front(), "+c0");
    EXPECT_EQ(burst.back(), "+c31");
    reports.Note(ListedClassroom("c35"), false);  // came and went unheard
    reports.Note(ListedClassroom("c0"), false);
    reports.Note(ListedClassroom("c0"), true);  // told, and back as told
    reports.Note(ListedClassroom("c1"), false);
    EXPECT_EQ(reports.Waiting(), 8u);
    // 250 ms: eight reports' worth.
    EXPECT_EQ(ReportedIds(reports.Take(start + 250ms), true),
              (std::vector<std::string>{"+c32", "+c33", "+c34", "+c36", "+c37", "+c38", "+c39", "-c1"}));
    // A flood of 1000 changes in one second tells 32 of them in that
    // second, whatever their number.
    std::size_t told = 0;
    for (int n = 0; n < 1000; ++n) {
        reports.Note(ListedClassroom("f" + std::to_string(n)), true);
        told += reports.Take(start + 1s + std::chrono::milliseconds(n)).size();
    }
    EXPECT_LE(told, 32u + 32u + 1u);
    EXPECT_GE(told, 32u);
    // Changes are never lost: the rest follow at the pace.
    std::size_t later = 0;
    for (int second = 3; second < 40 && reports.Waiting() > 0; ++second) {
        later += reports.Take(start + std::chrono::seconds(second)).size();
    }
    EXPECT_EQ(told + later, 1000u);
    // A join's offer and a leave are told at once, over any pace.
    reports.Note(ListedClassroom("joined"), false);
    reports.Now(ListedClassroom("joined"), true);
    EXPECT_EQ(reports.Waiting(), 0u);
}

// A classroom heard again while its report waits, or one noted ahead (its
// teacher known), is told before the classrooms heard once, in the order
// they were moved ahead; the pace stays the same.
TEST(ClassroomListReports, AClassroomHeardAgainGoesAheadOfThoseHeardOnce) {
    using namespace std::chrono_literals;
    CClassroomListReports reports;
    const auto start = CClassroomListReports::Clock::time_point{} + 1h;
    EXPECT_TRUE(reports.Take(start).empty());
    for (int n = 0; n < 100; ++n) {
        reports.Note(ListedClassroom("f" + std::to_string(n)), true);
    }
    ASSERT_EQ(reports.Take(start).size(), 32u);
    reports.Note(ListedClassroom("real"), true);
    reports.Note(ListedClassroom("back"), true, true);
    EXPECT_TRUE(reports.HeardAgain("real"));
    EXPECT_TRUE(reports.HeardAgain("real"));
    // Told already, or never noted: nothing waits.
    EXPECT_FALSE(reports.HeardAgain("f0"));
    EXPECT_FALSE(reports.HeardAgain("unknown"));
    reports.Note(ListedClassroom("f40"), true, true);  // waiting, moved ahead by a later note
    // 125 ms: four reports' worth.
    EXPECT_EQ(ReportedIds(reports.Take(start + 125ms), false),
              (std::vector<std::string>{"back", "real", "f40", "f32"}));
    EXPECT_EQ(ReportedIds(reports.Take(start + 125ms + 63ms), false), (std::vector<std::string>{"f33", "f34"}));
    // Withdrawn before its turn, a report moved ahead is never told either.
    reports.Note(ListedClassroom("gone"), true, true);
    reports.Note(ListedClassroom("gone"), false);
    // The ids heard once and not told: f35 to f99 but f40.
    EXPECT_EQ(reports.Waiting(), 64u);
    EXPECT_EQ(ReportedIds(reports.Take(start + 125ms + 63ms + 32ms), false), (std::vector<std::string>{"f35"}));
}

// Announces with fresh classroom ids from many hosts, and among them a real
// teacher announcing at its pace, or a teacher back at a classroom it has
// just left: that classroom is told within the first burst and second of
// reports, not after the ids heard once ahead of it.
struct FloodCase {
    const char* name;
    // The teacher announced and left the classroom before the flood.
    bool bLeftBefore;
};

class StudentControllerFlood : public StudentControllerTest, public testing::WithParamInterface<FloodCase> {};

TEST_P(StudentControllerFlood, TheRealClassroomGoesAheadOfIdsHeardOnce) {
    const std::uint32_t teacher = HostAddress(6, 0);
    if (GetParam().bLeftBefore) {
        Announce("real", true, teacher);
        ASSERT_TRUE(m_spSink->WaitFor("Available:real"));
        Leaving("real", teacher);
        ASSERT_TRUE(m_spSink->WaitFor("Unavailable:real"));
        m_spSink->Take();
    }
    // The list holds 256: the flood stays below, so that nothing is
    // evicted and every id heard once stays ahead of the real one.
    constexpr int kAhead = 200;
    constexpr int kBehind = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int host = 0; host < kAhead; ++host) {
        Announce("flood-" + std::to_string(host), true, HostAddress(5, host));
    }
    Announce("real", true, teacher);
    for (int host = kAhead; host < kAhead + kBehind; ++host) {
        Announce("flood-" + std::to_string(host), true, HostAddress(5, host));
        if (!GetParam().bLeftBefore && host == kAhead + kBehind / 2) {
            // The teacher's next announce.
            Announce("real", true, teacher);
        }
    }
    // Waiting reports go out at the refreshes too.
    Events told;
    bool reported = false;
    for (int tries = 0; tries < 600 && !reported; ++tries) {
        if (!m_spSink->WaitFor("Available:real", std::chrono::milliseconds(100))) {
            EXPECT_TRUE(m_spController->RefreshClassrooms(3600000));
        }
        for (const auto& event : m_spSink->Take()) {
            if (!reported) {
                told.push_back(event);
            }
            reported = reported || event == "Available:real";
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(reported);
    const auto floodBefore = static_cast<std::size_t>(std::count_if(
        told.begin(), told.end(), [](const std::string& e) { return e.rfind("Available:flood-", 0) == 0; }));
    std::cout << "[ figures  ] " << floodBefore << " flood reports before the real classroom's, " << seconds << " s"
              << std::endl;
    EXPECT_LT(floodBefore, static_cast<std::size_t>(kAhead)) << "told only after the ids heard once ahead of it";
    // The first burst, and the pace's share of the time it took.
    EXPECT_LE(static_cast<double>(floodBefore), 32.0 + 32.0 * seconds + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Flood, StudentControllerFlood,
                         testing::Values(FloodCase{"heardAgain", false}, FloodCase{"teacherBackAfterLeaving", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Announces with fresh classroom ids from 508 hosts: the application hears
// of the list at the pace of its reports, and in the end of the list as it
// is.
TEST_F(StudentControllerTest, AnAnnounceFloodReachesTheApplicationAtABoundedPace) {
    const auto start = std::chrono::steady_clock::now();
    constexpr int kHosts = 508;
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        for (int host = 0; host < kHosts; ++host) {
            Announce("flood-" + std::to_string(round) + "-" + std::to_string(host), true, HostAddress(5, host));
        }
    }
    // A real teacher after the flood.
    Announce("real", true, HostAddress(6, 0));
    std::set<std::string> shown;
    std::size_t reports = 0;
    auto apply = [&](const Events& events) {
        for (const auto& event : events) {
            if (event.rfind("Available:", 0) == 0) {
                shown.insert(event.substr(10));
                ++reports;
            } else if (event.rfind("Unavailable:", 0) == 0) {
                shown.erase(event.substr(12));
                ++reports;
            }
        }
    };
    auto offered = [&] {
        std::vector<std::shared_ptr<IOrluneEntityClassroom>> listed;
        EXPECT_TRUE(m_spRepository->GetClassrooms(IOrluneClassroomManager::eFilterAll, listed));
        std::set<std::string> ids;
        for (const auto& classroom : listed) {
            ids.insert(classroom->GetId());
        }
        return ids;
    };
    // The waiting reports go out at the refreshes (here every 100 ms or
    // so) until the application holds what is on offer.
    bool caughtUp = false;
    for (int tries = 0; tries < 600 && !caughtUp; ++tries) {
        m_spSink->WaitFor("Available:real", std::chrono::milliseconds(100));
        EXPECT_TRUE(m_spController->RefreshClassrooms(3600000));
        apply(m_spSink->Take());
        caughtUp = shown.contains("real") && shown == offered();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ figures  ] " << kHosts * kRounds << " announces: " << reports
              << " list reports to the application in " << seconds << " s" << std::endl;
    EXPECT_TRUE(caughtUp);
    EXPECT_EQ(offered().size(), 256u);
    // 32 at once, 32 a second.
    EXPECT_LE(static_cast<double>(reports), 32.0 + 32.0 * seconds + 1.0);
}

// A host announcing and leaving ever new classrooms leaves behind a bounded
// number of pins: past 256 the oldest goes.
TEST_F(StudentControllerTest, PinsOfLeftClassroomsAreBounded) {
    auto pin = [](int n) {
        std::string id = std::to_string(n);
        return "pin-" + std::string(3 - id.size(), '0') + id;
    };
    for (int n = 0; n < 264; ++n) {
        const std::uint32_t from = HostAddress(4, n / 8);
        Announce(pin(n), false, from);
        Leaving(pin(n), from);
    }
    // Never offered: the application heard nothing of them.
    EXPECT_EQ(DiscoveryDone().size(), 0u);
    // The first eight pins went; the last is still held.
    Announce(pin(0), true, kSpoofIp);
    Announce(pin(263), true, kSpoofIp);
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:" + pin(0)}));
}

// 256 pins are all held; the 257th makes the oldest go, wherever it stands
// among the ids, and never the youngest.
TEST_F(StudentControllerTest, TheOldestOfTwoHundredFiftySixPinsGoesForTheNext) {
    auto pin = [](int n) {
        std::string id = std::to_string(n);
        return "pin-" + std::string(3 - id.size(), '0') + id;
    };
    constexpr int kOldest = 100;
    constexpr int kYoungest = 200;
    std::size_t left = 0;
    for (int batch = 0; batch < 32; ++batch) {
        const std::uint32_t from = HostAddress(4, batch);
        for (int n = batch * 8; n < batch * 8 + 8; ++n) {
            Announce(pin(n), false, from);
        }
        left += DiscoveryDone().size();
        for (int n = batch * 8; n < batch * 8 + 8; ++n) {
            // Every pin still held; the oldest and the youngest apart.
            m_spRepository->SetAge(pin(n), n == kOldest ? 9000 : n == kYoungest ? 10 : 5000 - n);
            Leaving(pin(n), from);
        }
    }
    left += DiscoveryDone().size();
    EXPECT_EQ(left, 0u) << "never offered, never reported";
    // All 256 held: the first, the oldest and the last are refused to
    // another computer.
    for (const int n : {0, kOldest, 255}) {
        Announce(pin(n), true, kSpoofIp);
    }
    EXPECT_EQ(DiscoveryDone(), Events{});
    // The 257th.
    const std::uint32_t from = HostAddress(4, 32);
    Announce(pin(256), false, from);
    Leaving(pin(256), from);
    EXPECT_EQ(DiscoveryDone().size(), 0u);
    for (const int n : {kYoungest, 0, 255, 256, kOldest}) {
        Announce(pin(n), true, kSpoofIp);
    }
    EXPECT_EQ(DiscoveryDone(), (Events{"Available:" + pin(kOldest)}));
}

TEST(ConnectRequestPace, OneJoinPerTeacherAddressASecond) {
    using namespace std::chrono_literals;
    CConnectRequestPace pace;
    const auto start = CConnectRequestPace::Clock::time_point{} + 1h;
    struct Step {
        std::uint32_t address;
        std::chrono::milliseconds at;
        bool admitted;
    };
    const Step steps[] = {
        {1, 0ms, true},    {1, 1ms, false},    {2, 1ms, true},    {1, 999ms, false},
        {1, 1000ms, true}, {2, 1000ms, false}, {2, 1001ms, true}, {1, 1999ms, false},
        {1, 2500ms, true}, {1, 2600ms, false}, {3, 2600ms, true},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(pace.Admit(step.address, start + step.at), step.admitted)
            << step.address << " at " << step.at.count() << " ms";
    }
}

TEST(ConnectRequestPace, RemembersAtMost1024AddressesHeardWithinASecond) {
    using namespace std::chrono_literals;
    CConnectRequestPace pace;
    const auto start = CConnectRequestPace::Clock::time_point{} + 1h;
    for (std::uint32_t address = 1; address <= 1024; ++address) {
        ASSERT_TRUE(pace.Admit(address, start + 500ms));
    }
    EXPECT_FALSE(pace.Admit(5000, start + 600ms));
    // A second on, every earlier one is forgotten.
    EXPECT_TRUE(pace.Admit(5000, start + 1500ms));
    EXPECT_TRUE(pace.Admit(1, start + 1500ms));
}

// A host asking at will makes the student try to join it about once a
// second, and the accepted requests reach the log a few at a time.
TEST_F(StudentControllerTest, RequestsFromAnyHostArePacedAndLoggedAFewAtATime) {
    COrluneLogCapture capture;
    COrluneLogRateLimit::StartAfresh();
    // Each request comes once the join the last one started has failed,
    // as an attacker answering at once with a reset would see it.
    const auto start = std::chrono::steady_clock::now();
    int joins = 0;
    for (int n = 0; n < 10; ++n) {
        Request("asked-" + std::to_string(n), "", u"", HostAddress(5, 0));
        const Events events = DiscoveryDone();
        if (std::find(events.begin(), events.end(), "State:1") != events.end()) {
            ++joins;
            if (std::find(events.begin(), events.end(), "State:2") == events.end()) {
                EXPECT_TRUE(m_spSink->WaitFor("State:2"));
            }
        }
        m_spSink->Take();
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(joins, 1);
    EXPECT_LE(joins, 1 + seconds.count()) << "in " << seconds.count() << " s";

    for (int n = 0; n < 40; ++n) {
        Request("many-" + std::to_string(n), "", u"", HostAddress(6, n));
    }
    DiscoveryDone();
    EXPECT_TRUE(m_spController->WaitUntilDisconnected(kWait));
    EXPECT_TRUE(OrluneWaitLogged(capture, "INFO", "accepting request from"));
    const std::size_t lines = capture.CountContaining("INFO", "accepting request from");
    EXPECT_LE(lines, 5u);
}

}  // namespace
