// Feeds arbitrary messages from students into the teacher's classroom
// connector the way its MCS node hands them over, and what the connector
// hands up into a teacher controller whose classroom runs, so that the
// controller's student, admission and leave handlers see them too. Each
// input is a run of items, each starting with one byte: its low two bits say
// what follows (0: a framed message raised bare, as the MCS layer raises
// confirmations; 1: a framed message inside channel data from a student;
// 2 and 3: the leave of a student, no message) and its high bits pick the student
// (MCS user ids 1002 to 1065). A marker then goes through the controller's
// queue, and the input counts as handled once the marker came out.
//
// The controller and the connector live for the whole run (a classroom
// start costs far more than an input), so students that inputs admitted stay
// in the classroom until a later input makes them leave. Every port is a free
// loopback one, and addresses that messages carry are put on loopback.

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FuzzMessageInput.h"
#include "IOrluneClassroomEvents.h"
#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneEntityUser.h"
#include "IOrluneFeatureManager.h"
#include "ITeacherClassroomEvents.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneTestPorts.h"
#include "RepositoryTransientManager.h"
#include "TeacherController.h"

namespace {

constexpr std::uint16_t kFirstStudent = 1002;
constexpr std::int16_t kMarkerX = -32100;

// The application's side: waits for the classroom to run and for markers.
class CMarkerEvents : public ITeacherClassroomEvents {
public:
    void OnStateChanged(orlune::ClassroomState state) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_eState = state;
        m_changed.notify_all();
    }
    void OnStudentJoin(std::shared_ptr<IOrluneEntityUser>) override {}
    void OnStudentLeave(std::shared_ptr<IOrluneEntityUser>) override {}
    void OnDataReceived(std::shared_ptr<IDataContainer>) override {}
    void OnDemoStart(std::shared_ptr<IDemoData>) override {}
    void OnDemoStop() override {}
    void OnDemoChanged(std::shared_ptr<IDemoData>) override {}
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage>) override {}
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override {
        if (x != kMarkerX) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_nLastMarker = y;
        m_changed.notify_all();
    }
    void OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData>) override {}
    void OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame>) override {}

    bool WaitStarted() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_eState == orlune::eStarted; });
    }
    void WaitMarker(std::int16_t marker) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_nLastMarker == marker; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    orlune::ClassroomState m_eState = orlune::eStopped;
    std::int16_t m_nLastMarker = 0;
};

class CNoFeatures : public IOrluneFeatureManager {
public:
    bool CreateFeature(orlune::FeatureType, std::shared_ptr<IOrluneFeature>&) override { return false; }
    bool Stop(orlune::FeatureType) override { return false; }
    bool StopAll() override { return true; }
    bool Get(orlune::FeatureType, std::shared_ptr<IOrluneFeature>&) override { return false; }
    bool Initialize(const std::shared_ptr<IOrluneEntityClassroom>&, const std::shared_ptr<ITeacherManager>&) override {
        return true;
    }
    bool AddUser(std::shared_ptr<IOrluneEntityUser>) override { return true; }
    bool RemoveUser(std::shared_ptr<IOrluneEntityUser>) override { return true; }
    bool RemoveUser(const std::string&) override { return true; }
};

// Hands what the connector passes up to the controller, as the controller's
// own connector does.
class CToController : public IOrluneClassroomEvents {
public:
    explicit CToController(std::shared_ptr<CTeacherController> controller) : m_spController(std::move(controller)) {}
    bool OnDiscoveryMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        return m_spController->OnDiscoveryMessageReceived(message);
    }
    bool OnClassroomMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) override {
        return m_spController->OnClassroomMessageReceived(message);
    }

private:
    const std::shared_ptr<CTeacherController> m_spController;
};

struct CClassroom {
    std::shared_ptr<COrluneFakeTeacherData> m_spControllerData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<COrluneFakeTeacherData> m_spConnectorData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<CMarkerEvents> m_spEvents = std::make_shared<CMarkerEvents>();
    std::shared_ptr<CRepositoryTransientManager> m_spRepository = std::make_shared<CRepositoryTransientManager>();
    std::shared_ptr<CNoFeatures> m_spFeatures = std::make_shared<CNoFeatures>();
    std::shared_ptr<CTeacherController> m_spController;
    std::shared_ptr<COrluneTeacherClassConnectorManager> m_spConnector;
    // The connector holds its sinks weakly.
    std::shared_ptr<CToController> m_spForward;
    std::int16_t m_nMarker = 0;
};

// Made once the classroom runs, so that it is destroyed before the process's
// logger and I/O layer, which the classroom's threads use until they are
// joined.
class CStopAtExit {
public:
    explicit CStopAtExit(CClassroom& room) : m_room(room) {}
    ~CStopAtExit() {
        m_room.m_spConnector->Disconnect(true);
        m_room.m_spController->Stop(true);
        m_room.m_spConnector.reset();
        m_room.m_spForward.reset();
        m_room.m_spController.reset();
    }
    CStopAtExit(const CStopAtExit&) = delete;
    CStopAtExit& operator=(const CStopAtExit&) = delete;

private:
    CClassroom& m_room;
};

// A persistent student known by machine id and one known only by name, so
// that admission has someone to find besides guests.
void AddStudent(CClassroom& room, const std::shared_ptr<IOrluneEntityClassroom>& classroom, const std::string& id,
                const std::string& machineId, const orlune::q_string& name) {
    std::shared_ptr<IOrluneEntityUser> student;
    if (!room.m_spRepository->CreateUser(student)) {
        return;
    }
    student->SetId(id);
    student->SetPersistent(true);
    if (const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student)) {
        info->SetIPAddress(htonl(INADDR_LOOPBACK));
        info->SetMachineId(machineId);
        info->SetMachineName(name);
    }
    classroom->AddUser(student);
}

CClassroom* StartClassroom() {
    static CClassroom room;
    room.m_spControllerData->m_nConnectorPort = OrluneFreeTcpPort();
    room.m_spControllerData->m_nThumbnailPort = OrluneFreeTcpPort();
    room.m_spControllerData->m_nDiscoveryPort = OrluneFreeUdpPort();
    room.m_spConnectorData->m_nConnectorPort = OrluneFreeTcpPort();
    room.m_spConnectorData->m_nThumbnailPort = OrluneFreeTcpPort();
    std::shared_ptr<IOrluneEntityClassroom> classroom;
    if (!room.m_spRepository->CreateClassroom(classroom) || !room.m_spRepository->AddClassroom(classroom)) {
        return nullptr;
    }
    classroom->SetOpenEnrollment(true);
    AddStudent(room, classroom, "KNOWN", "M-KNOWN", u"pc-known");
    AddStudent(room, classroom, "NAMED", "", u"pc-named");
    room.m_spController =
        std::make_shared<CTeacherController>(room.m_spControllerData, room.m_spEvents, room.m_spRepository);
    std::shared_ptr<IOrluneEntityClassroom> started;
    if (!room.m_spController->Start() ||
        !room.m_spController->StartClassroom(classroom->GetId(), room.m_spFeatures, started) ||
        !room.m_spEvents->WaitStarted()) {
        return nullptr;
    }
    room.m_spConnector = std::make_shared<COrluneTeacherClassConnectorManager>(room.m_spConnectorData);
    room.m_spForward = std::make_shared<CToController>(room.m_spController);
    room.m_spConnector->Advise(room.m_spForward);
    const bool connected = room.m_spConnector->Connect();
    static CStopAtExit stopper(room);
    return connected ? &room : nullptr;
}

std::shared_ptr<COrluneMessageBase> InChannelData(std::uint16_t sender,
                                                  const std::shared_ptr<COrluneMessageBase>& message) {
    auto data = std::make_shared<COrluneEventMCSSendData>();
    data->m_nSenderId = sender;
    data->m_nChannelId = sender;
    data->m_spDataMessage = message;
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CClassroom* const room = StartClassroom();
    if (room == nullptr) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t offset = 0;
    while (offset < size) {
        const std::uint8_t kind = bytes[offset] & 3;
        const auto student = static_cast<std::uint16_t>(kFirstStudent + (bytes[offset] >> 2));
        ++offset;
        if (kind == 2 || kind == 3) {
            auto leave = std::make_shared<COrluneEventStudentLeave>();
            leave->m_userId = student;
            room->m_spConnector->OnIndicationEvent(leave);
            continue;
        }
        std::shared_ptr<COrluneMessageBase> message;
        if (!orlune::fuzz::TakeMessage(bytes, offset, message)) {
            break;
        }
        if (!message) {
            continue;
        }
        room->m_spConnector->OnIndicationEvent(kind == 1 ? InChannelData(student, message) : message);
    }
    // The connector hands up on the calling thread: everything is in the
    // controller's queue now, ahead of the marker.
    auto marker = std::make_shared<COrluneMessageDemoMoveCursor>();
    marker->m_nXPosition = kMarkerX;
    marker->m_nYPosition = ++room->m_nMarker;
    if (room->m_nMarker == 32000) {
        room->m_nMarker = 0;
    }
    if (room->m_spController->OnClassroomMessageReceived(marker)) {
        room->m_spEvents->WaitMarker(marker->m_nYPosition);
    }
    return 0;
}
