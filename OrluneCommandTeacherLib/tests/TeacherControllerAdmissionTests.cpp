#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "IOrluneEntityInfo.h"
#include "OrluneLogCapture.h"
#include "OrluneLogRateLimit.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "TeacherClassroomFixture.h"

namespace {

constexpr std::uint32_t kAddressP = 0x0A00000A;
constexpr std::uint32_t kAddressNew = 0x0B00000A;
constexpr std::uint32_t kAddressBarred = 0x0D00000A;

std::shared_ptr<COrluneMessageStudentAnnounce> Announce(const std::string& machineId, const orlune::q_string& name,
                                                        std::uint32_t address) {
    auto announce = std::make_shared<COrluneMessageStudentAnnounce>();
    announce->m_strMachineId = machineId;
    announce->m_strMachineName = name;
    announce->m_nIPAddress = address;
    return announce;
}

std::shared_ptr<COrluneMessageStudentConnectRequest> Request(const std::string& code, const std::string& machineId,
                                                             const orlune::q_string& name, std::uint32_t address) {
    auto request = std::make_shared<COrluneMessageStudentConnectRequest>();
    request->m_strClassroomCode = code;
    request->m_strMachineId = machineId;
    request->m_strMachineName = name;
    request->m_strAppVersion = "2.1";
    request->m_nAppBuild = 77;
    request->m_nIPAddress = address;
    return request;
}

std::string Lower(std::string text) {
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Classroom files on disk, as the application keeps them.
class TeacherControllerAdmission : public TeacherControllerClassroomBase {
protected:
    TeacherControllerAdmission() : TeacherControllerClassroomBase(true) {}

    // Queues until the bounded queue takes it (a flood may fill it).
    void Discover(const std::shared_ptr<COrluneMessageBase>& message) {
        for (int attempt = 0; attempt < 1000000 && !m_spController->OnDiscoveryMessageReceived(message); ++attempt) {
            std::this_thread::yield();
        }
    }
    // A new computer admitted by code: once it is a student, everything
    // queued before it was handled (its own save may still be on its way).
    void Marker() {
        const std::string id = "M-MARK" + std::to_string(++m_nMarkers);
        Discover(Request(m_room.m_spClassroom->GetCode(), id, u"mark", 1));
        // The marker's own save ends the wait: every save asked before it
        // is counted by then.
        ASSERT_TRUE(m_room.m_spManager->WaitForSaveWith(id));
    }
    std::shared_ptr<IOrluneEntityInfo> Find(const std::string& machineId) {
        std::vector<std::shared_ptr<IOrluneEntityUser>> students;
        m_room.m_spClassroom->GetUsers(orlune::eClassroomFilterAll, students);
        for (const auto& student : students) {
            auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
            if (info->GetMachineId() == machineId) {
                return info;
            }
        }
        return {};
    }

    int m_nMarkers = 0;
};

TEST_F(TeacherControllerAdmission, ConnectRequestsAreAdmittedByCodeAlone) {
    COrluneLogCapture capture;
    m_room.AddStudent("P", kAddressP, "M-P", true, u"p");
    m_room.AddStudent("N", kAddressP, "", true, u"Nameless");
    StartRunning();
    // A guest barred by the teacher: its address stays barred for a while.
    m_room.AddStudent("G", kAddressBarred, "M-G", false);
    ASSERT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), "G", orlune::eDismissTemporary));
    const std::string code = m_room.m_spClassroom->GetCode();
    const std::size_t before = m_room.m_spManager->Updates();

    Discover(Request(Lower(code), "M-NEW", u"new", kAddressNew));  // any letter case
    Discover(Request("WRONG\n", "M-W", u"w", kAddressNew));        // refused
    Discover(Request(code, "M-P", u"p", kAddressNew));             // known: unchanged
    Discover(Request(code, "", u"NAMELESS", kAddressNew));         // known by name
    Discover(Request(code, "", u"", kAddressNew));                 // no id, no name: new
    Discover(Request(code, "M-G2", u"g2", kAddressBarred));        // barred address
    Discover(Request(code, "M-Z", u"z", 0));                       // no address
    Marker();

    const auto admitted = Find("M-NEW");
    ASSERT_TRUE(admitted);
    EXPECT_EQ(admitted->GetIPAddress(), kAddressNew);
    EXPECT_EQ(admitted->GetMachineName(), u"new");
    EXPECT_EQ(admitted->GetAppVersion(), "2.1");
    EXPECT_EQ(admitted->GetAppBuild(), 77u);
    EXPECT_TRUE(std::dynamic_pointer_cast<IOrluneEntityUser>(admitted)->GetPersistent());
    EXPECT_FALSE(Find("M-W"));
    EXPECT_FALSE(Find("M-G2"));
    EXPECT_EQ(Find("M-P")->GetIPAddress(), kAddressP);
    std::shared_ptr<IOrluneEntityUser> nameless;
    ASSERT_TRUE(m_room.m_spClassroom->GetUser("N", nameless));
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(nameless)->GetIPAddress(), kAddressP);
    // Admitted: M-NEW, the anonymous computer and the marker, each saved.
    ASSERT_TRUE(m_room.m_spManager->WaitForUpdates(before + 3));
    EXPECT_EQ(m_room.m_spManager->Updates() - before, 3u);
    EXPECT_EQ(capture.CountContaining("INFO", "received wrong classroom code WRONG\\x0A from w[10.0.0.11]"), 1u);
    EXPECT_EQ(capture.CountContaining("INFO", "barred address, request refused from g2[10.0.0.13]"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CTeacherController::OnMsgStudentRequestConnection - invalid IP address."), 1u);
}

TEST_F(TeacherControllerAdmission, AnOpenClassroomTakesNoRequest) {
    COrluneLogCapture capture;
    m_room.m_spClassroom->SetOpenEnrollment(true);
    m_room.AddStudent("P", kAddressP, "M-P", true, u"p");
    StartRunning();
    Discover(Request(m_room.m_spClassroom->GetCode(), "M-NEW", u"new", kAddressNew));
    // The announce of a known student with a new address saves once: it
    // was queued behind the request.
    Discover(Announce("M-P", u"p", kAddressNew));
    ASSERT_TRUE(m_room.m_spManager->WaitForUpdates(1));
    EXPECT_FALSE(Find("M-NEW"));
    EXPECT_EQ(capture.Count("INFO",
                            "CTeacherController::OnMsgStudentRequestConnection - can't connect to an open enrollment "
                            "classroom."),
              1u);
}

TEST_F(TeacherControllerAdmission, AnnouncesKeepAbsentAddressesWithFewSaves) {
    m_room.AddStudent("P", kAddressP, "M-P", true, u"p");
    m_room.AddStudent("C", kAddressP, "M-C", true, u"c");
    StartRunning();
    std::shared_ptr<IOrluneEntityUser> connected;
    ASSERT_TRUE(m_room.m_spClassroom->GetUser("C", connected));
    connected->SetConnected(true);

    Discover(Announce("M-P", u"p", kAddressP));    // same address
    Discover(Announce("M-C", u"c", kAddressNew));  // connected
    Discover(Announce("M-X", u"x", kAddressNew));  // not a student
    Discover(Announce("M-P", u"p", kAddressNew));  // moved: saved at once
    ASSERT_TRUE(m_room.m_spManager->WaitForUpdates(1));
    EXPECT_EQ(Find("M-P")->GetIPAddress(), kAddressNew);
    EXPECT_EQ(Find("M-C")->GetIPAddress(), kAddressP);

    // Spoofed announces flipping the address: memory stays bounded (the
    // queue drops what it cannot hold) and the file is not rewritten for
    // each one.
    for (std::uint32_t n = 0; n < 10000; ++n) {
        m_spController->OnDiscoveryMessageReceived(Announce("M-P", u"p", (n % 2) != 0U ? kAddressP : kAddressNew));
    }
    Marker();
    const std::size_t saves = m_room.m_spManager->Updates();
    EXPECT_LE(saves, 4u);
    // What is still unsaved is saved when the classroom stops.
    m_spController->StopClassroom();
    EXPECT_LE(m_room.m_spManager->Updates(), saves + 1);
}

// Requests any host on the network may send as often as it likes reach the
// log a few lines at a time, whatever refuses them.
TEST_F(TeacherControllerAdmission, RefusedRequestsOfAFloodAreLoggedAFewAtATime) {
    StartRunning();
    m_room.AddStudent("G", kAddressBarred, "M-G", false);
    ASSERT_TRUE(m_spController->Dismiss(m_room.m_spClassroom->GetId(), "G", orlune::eDismissTemporary));
    const std::string code = m_room.m_spClassroom->GetCode();
    constexpr int kRequests = 300;
    struct Flood {
        const char* name;
        const char* line;
        std::function<std::shared_ptr<COrluneMessageBase>(int)> request;
    };
    const Flood floods[] = {
        {"wrong codes", "received wrong classroom code",
         [](int n) { return Request("WRONG", "M-W" + std::to_string(n), u"w", kAddressNew); }},
        {"a barred address", "barred address, request refused",
         [&](int n) { return Request(code, "M-B" + std::to_string(n), u"b", kAddressBarred); }},
        {"no address", "invalid IP address", [&](int n) { return Request(code, "M-Z" + std::to_string(n), u"z", 0); }},
    };
    for (const auto& flood : floods) {
        COrluneLogCapture capture;
        for (int n = 0; n < kRequests; ++n) {
            Discover(flood.request(n));
        }
        // A request admitted last: everything queued before it was handled.
        Marker();
        const std::size_t lines =
            capture.CountContaining("INFO", flood.line) + capture.CountContaining("ERROR", flood.line);
        EXPECT_GE(lines, 1u) << flood.name;
        EXPECT_LE(lines, 5u) << flood.name;
    }
}

}  // namespace
