#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneEventNetworkError.h"
#include "OrluneLogCapture.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMockSocket.h"
#include "OrluneTransportEngine.h"
#include "OrluneTestTallyGrace.h"
#include "OrluneTransportObject.h"
#include "TransportTestSupport.h"

namespace {

// A mock socket that counts what is queued on it.
class CCountingSocket : public COrluneMockSocket {
public:
    bool Send(const std::shared_ptr<COrluneBaseStorage>& storage) override {
        ++m_nSends;
        return COrluneMockSocket::Send(storage);
    }
    std::atomic<int> m_nSends{0};
};

// The base with its own events interface, as a derived engine gives it.
class CPlainEngine : public COrluneTransportEngine, public std::enable_shared_from_this<CPlainEngine> {
public:
    CPlainEngine() : COrluneTransportEngine(1001) {}
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override { return shared_from_this(); }
};

struct Connection {
    std::shared_ptr<CCountingSocket> socket;
    std::shared_ptr<COrluneTransportObject> object;
};

Connection MakeConnection(const std::shared_ptr<CPlainEngine>& engine, std::uint16_t mcsId = 0) {
    Connection connection;
    connection.socket = std::make_shared<CCountingSocket>();
    connection.socket->Connect(0x0100007F, 5000);
    connection.object = std::make_shared<COrluneTransportObject>(engine, connection.socket);
    connection.object->SetMCSId(mcsId);
    return connection;
}

std::vector<std::uint8_t> Header(std::uint32_t signature, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(11, 0);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(signature >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    bytes[8] = 41;
    bytes[10] = 1;
    return bytes;
}

struct FramingCase {
    const char* name;
    std::uint32_t received;
    std::uint32_t statedSize;
    std::uint32_t signature;
    std::uint32_t expected;  // 0xFFFFFFFF: "drop the connection"
};

}  // namespace

TEST(TransportEngineFraming, AnswersWhatTheFrameStillNeedsAndRefusesCorruptHeaders) {
    constexpr std::uint32_t kMagic = 0x4D4C524F;
    constexpr std::uint32_t kDrop = 0xFFFFFFFF;
    const FramingCase cases[] = {
        {"nothing yet", 0, 300, kMagic, 11},
        {"part of the header", 5, 300, kMagic, 6},
        {"header of 300", 11, 300, kMagic, 289},
        {"whole message", 300, 300, kMagic, 0},
        {"header-only message", 11, 11, kMagic, 0},
        {"largest frame", 11, 2u * 1024 * 1024, kMagic, 2u * 1024 * 1024 - 11},
        {"wrong magic", 11, 300, 0x4D4C5258, kDrop},
        {"size 0", 11, 0, kMagic, kDrop},
        {"size below the header", 11, 10, kMagic, kDrop},
        {"size above the cap", 11, 2u * 1024 * 1024 + 1, kMagic, kDrop},
        {"size 4 GiB", 11, 0xFFFFFFFF, kMagic, kDrop},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer = Header(c.signature, c.statedSize);
        buffer.resize(std::max<std::size_t>(buffer.size(), c.received), 0);
        const std::uint32_t answer = COrluneTransportEngine::GetFrameBytesNeeded(c.received, buffer);
        if (c.expected == kDrop) {
            // More than any read buffer can take after what is there: the
            // socket stops and reports, and the engine drops the connection.
            EXPECT_EQ(answer, kDrop - c.received) << c.name;
            EXPECT_GT(answer, 2u * 1024 * 1024) << c.name;
        } else {
            EXPECT_EQ(answer, c.expected) << c.name;
        }
    }
}

TEST(TransportEngineLists, SendDataReachesOnlyAdmittedObjects) {
    auto engine = std::make_shared<CPlainEngine>();
    auto fresh = MakeConnection(engine);
    auto admitted = MakeConnection(engine);
    admitted.object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    auto message = COrluneMessageFactory::CreateMessage(orlune::eFrameRequest);

    EXPECT_TRUE(engine->SendData(orlune::eTransportObjectSend, message)) << "empty list";
    ASSERT_TRUE(engine->AddTransportObject(orlune::eTransportObjectSend, fresh.object));
    EXPECT_TRUE(engine->SendData(orlune::eTransportObjectSend, message)) << "no admitted object";
    EXPECT_EQ(fresh.socket->m_nSends, 0);

    ASSERT_TRUE(engine->AddTransportObject(orlune::eTransportObjectSend, admitted.object));
    EXPECT_TRUE(engine->SendData(orlune::eTransportObjectSend, message));
    EXPECT_EQ(fresh.socket->m_nSends, 0);
    EXPECT_EQ(admitted.socket->m_nSends, 1);
    EXPECT_TRUE(engine->SendData(orlune::eTransportObjectReceive, message)) << "the other list is empty";
    EXPECT_EQ(admitted.socket->m_nSends, 1);

    // A closed admitted object fails its send; the others are still sent to.
    auto second = MakeConnection(engine);
    second.object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    ASSERT_TRUE(engine->AddTransportObject(orlune::eTransportObjectSend, second.object));
    admitted.object->Close();
    EXPECT_FALSE(engine->SendData(orlune::eTransportObjectSend, message));
    EXPECT_EQ(second.socket->m_nSends, 1);
}

TEST(TransportEngineLists, UnknownListTypesAndEmptyMessagesAreRefused) {
    COrluneLogCapture log;
    auto engine = std::make_shared<CPlainEngine>();
    auto message = COrluneMessageFactory::CreateMessage(orlune::eFrameRequest);
    for (int type : {0, 3}) {
        EXPECT_FALSE(engine->SendData(static_cast<orlune::eTransportObjectType>(type), message));
    }
    EXPECT_FALSE(engine->SendData(orlune::eTransportObjectSend, nullptr));
    EXPECT_FALSE(engine->RemoveTransportObjectForMCSId(static_cast<orlune::eTransportObjectType>(0), 5));
    EXPECT_EQ(log.Count("ERROR", "COrluneTransportEngine::SendData - unhandled transport object type."), 2u);
    EXPECT_EQ(log.Count("ERROR", "COrluneTransportEngine::SendDataObject_Send - invalid parameter."), 1u);
    EXPECT_EQ(
        log.Count("ERROR", "COrluneTransportEngine::RemoveTransportObjectForMCSId - unhandled transport object type."),
        1u);
}

TEST(TransportEngineLists, RemoveForMCSIdClosesOnlyTheFirstMatch) {
    auto engine = std::make_shared<CPlainEngine>();
    auto unknown = MakeConnection(engine, 0);
    auto first = MakeConnection(engine, 1005);
    auto second = MakeConnection(engine, 1005);
    for (const auto* c : {&unknown, &first, &second}) {
        ASSERT_TRUE(engine->AddTransportObject(orlune::eTransportObjectSend, c->object));
    }
    EXPECT_TRUE(engine->RemoveTransportObjectForMCSId(orlune::eTransportObjectSend, 4711));
    EXPECT_EQ(engine->GetTransportObjectCount(orlune::eTransportObjectSend), 3u);

    EXPECT_TRUE(engine->RemoveTransportObjectForMCSId(orlune::eTransportObjectSend, 1005));
    EXPECT_EQ(engine->GetTransportObjectCount(orlune::eTransportObjectSend), 2u);
    EXPECT_FALSE(first.socket->IsOpen());
    EXPECT_EQ(first.object->GetMCSId(), 0);
    EXPECT_TRUE(second.socket->IsOpen());
    EXPECT_TRUE(engine->IsSendEngineStarted());

    // Id 0 takes the first object that never learnt its id.
    EXPECT_TRUE(engine->RemoveTransportObjectForMCSId(orlune::eTransportObjectSend, 0));
    EXPECT_FALSE(unknown.socket->IsOpen());
    EXPECT_TRUE(second.socket->IsOpen());

    // A closed but listed object means the engine is no longer started.
    second.object->Close();
    EXPECT_FALSE(engine->IsSendEngineStarted());
    EXPECT_TRUE(engine->FlushTransportObjects(orlune::eTransportObjectSend));
    EXPECT_EQ(engine->GetTransportObjectCount(orlune::eTransportObjectSend), 0u);
}

TEST(TransportEngineLists, ASendEngineWithItsConnectionsRefusesASecondStart) {
    auto engine = std::make_shared<CPlainEngine>();
    auto connected = MakeConnection(engine, 7);
    ASSERT_TRUE(engine->AddTransportObject(orlune::eTransportObjectSend, connected.object));
    COrluneLogCapture log;
    EXPECT_FALSE(engine->StartSendDataEngine(0, false));
    EXPECT_EQ(log.Count("WARNING", "COrluneTransportEngine::StartSendDataEngine - engine already connected"), 1u);
    EXPECT_TRUE(connected.socket->IsOpen());
    engine->StopSendDataEngine(true);
}

TEST(TransportEngineLists, AConnectionAcceptedWhileStoppingIsClosedAndNotListed) {
    auto engine = std::make_shared<CPlainEngine>();
    ASSERT_TRUE(engine->StopSendDataEngine(true));
    auto socket = std::make_shared<CCountingSocket>();
    socket->Connect(0x0100007F, 5000);
    engine->OnAccept(socket);
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(engine->GetTransportObjectCount(orlune::eTransportObjectSend), 0u);
}

TEST(TransportEngineLists, UnusedObjectIsTheFirstNotYetAdmittedOneWithThatId) {
    auto engine = std::make_shared<CPlainEngine>();
    auto admitted = MakeConnection(engine, 7);
    admitted.object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    auto fresh = MakeConnection(engine, 7);
    engine->AddTransportObject(orlune::eTransportObjectReceive, admitted.object);
    engine->AddTransportObject(orlune::eTransportObjectReceive, fresh.object);
    std::shared_ptr<COrluneTransportObject> found;
    EXPECT_FALSE(engine->GetUnusedTransportObject(orlune::eTransportObjectReceive, 8, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(engine->GetUnusedTransportObject(orlune::eTransportObjectReceive, 7, found));
    EXPECT_EQ(found, fresh.object);
}

TEST(TransportEngineDispatch, CallsEveryLiveSinkAndAndsTheirAnswers) {
    auto engine = std::make_shared<CPlainEngine>();
    auto message = COrluneMessageFactory::CreateMessage(orlune::eFrameRequest);
    EXPECT_FALSE(engine->DispatchGlobalEvent(nullptr));
    EXPECT_TRUE(engine->DispatchGlobalEvent(message)) << "no sinks";

    auto refusing = std::make_shared<CRecordingGlobalSink>(false);
    auto accepting = std::make_shared<CRecordingGlobalSink>(true);
    auto gone = std::make_shared<CRecordingGlobalSink>(true);
    engine->Advise(refusing);
    engine->Advise(gone);
    engine->Advise(accepting);
    gone.reset();
    EXPECT_FALSE(engine->DispatchGlobalEvent(message));
    EXPECT_EQ(refusing->Snapshot().size(), 1u);
    EXPECT_EQ(accepting->Snapshot().size(), 1u);

    engine->Unadvise(refusing);
    EXPECT_TRUE(engine->DispatchGlobalEvent(message));
    EXPECT_EQ(refusing->Snapshot().size(), 1u);
}

TEST(TransportObject, SendRefusalsAndCloseFollowTheContract) {
    COrluneLogCapture log;
    auto engine = std::make_shared<CPlainEngine>();
    auto connection = MakeConnection(engine, 1005);
    auto message = COrluneMessageFactory::CreateMessage(orlune::eFrameRequest);
    EXPECT_TRUE(connection.object->SendData(message, false));
    EXPECT_EQ(connection.socket->m_nSends, 1);

    connection.object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    connection.object->Close();
    EXPECT_EQ(connection.object->GetMCSId(), 0);
    EXPECT_EQ(connection.object->GetAdmissionState(), orlune::eTransportObjectAdmitted);
    EXPECT_FALSE(connection.socket->IsOpen());
    EXPECT_FALSE(connection.object->SendData(message, false));
    EXPECT_FALSE(connection.object->SendData(nullptr, false));
    connection.object->Close();  // nothing left to close
    // A sender that still held the object when we closed it sends into the
    // normal end of the link.
    EXPECT_EQ(log.Count("INFO", "COrluneTransportObject::SendData - the connection was closed; nothing sent."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneTransportObject::SendData - invalid socket."), 0u);
    EXPECT_EQ(log.Count("ERROR", "COrluneTransportObject::SendData - invalid data."), 1u);
}

TEST(TransportObject, ASendOnASocketWeDidNotCloseIsAnError) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<COrluneTransportObject>(const std::shared_ptr<CPlainEngine>&)> make;
    };
    const std::vector<Case> cases = {
        {"no socket", [](const auto& engine) { return std::make_shared<COrluneTransportObject>(engine, nullptr); }},
        {"a socket never connected",
         [](const auto& engine) {
             return std::make_shared<COrluneTransportObject>(engine, std::make_shared<CCountingSocket>());
         }},
        {"a socket closed under the object",
         [](const auto& engine) {
             auto connection = MakeConnection(engine);
             connection.socket->Close();
             return connection.object;
         }},
    };
    auto message = COrluneMessageFactory::CreateMessage(orlune::eFrameRequest);
    auto storage = std::make_shared<COrluneMemStorage>(64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COrluneLogCapture log;
        auto engine = std::make_shared<CPlainEngine>();
        auto object = c.make(engine);
        EXPECT_FALSE(object->SendData(message, false));
        EXPECT_FALSE(object->SendData(storage));
        EXPECT_EQ(log.Count("ERROR", "COrluneTransportObject::SendData - invalid socket."), 2u);
        EXPECT_EQ(log.CountContaining("INFO", "COrluneTransportObject::SendData"), 0u);
    }
}

TEST(TransportObject, CallbacksWithoutEngineDoNothing) {
    std::shared_ptr<COrluneTransportObject> object;
    {
        auto engine = std::make_shared<CPlainEngine>();
        object = std::make_shared<COrluneTransportObject>(engine, std::make_shared<COrluneMockSocket>());
    }
    const std::vector<std::uint8_t> buffer(16, 0);
    EXPECT_EQ(object->OnReceiveCompletion(0, buffer), 0u);
    EXPECT_TRUE(object->OnDataReceived(11, buffer, nullptr));
    EXPECT_TRUE(object->OnNetworkError(orlune::eReceive, orlune::eSuccess, "gone"));
}

namespace {

// Records the error events that reach the engine.
class CErrorEngine : public CPlainEngine {
public:
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override { m_events.push_back(event); }
    std::vector<std::shared_ptr<COrluneMessageBase>> m_events;
};

}  // namespace

TEST(TransportObject, SocketErrorBecomesAnEventWithThePeersId) {
    auto engine = std::make_shared<CErrorEngine>();
    auto object = std::make_shared<COrluneTransportObject>(engine, std::make_shared<COrluneMockSocket>());
    EXPECT_TRUE(object->OnNetworkError(orlune::eReceiveTimedOut, orlune::eSuccess, "quiet"));
    object->SetMCSId(1005);
    EXPECT_TRUE(object->OnNetworkError(orlune::eSend, orlune::eSuccess, "reset"));
    ASSERT_EQ(engine->m_events.size(), 2u);
    auto first = std::dynamic_pointer_cast<COrluneEventNetworkError>(engine->m_events[0]);
    auto second = std::dynamic_pointer_cast<COrluneEventNetworkError>(engine->m_events[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_nGeneratorUserId, 0);
    EXPECT_EQ(first->m_eErrorSource, 0);
    EXPECT_EQ(first->m_eErrorCategory, orlune::eReceiveTimedOut);
    EXPECT_EQ(first->m_strErrorDescription, "quiet");
    EXPECT_EQ(second->m_nGeneratorUserId, 1005);
}

// A failing connection often reports twice (its read and its write); the
// first report makes the engine close it, and the close forgets the peer's
// id. What comes after our close must not reach the engine as a failure of
// no one.
TEST(TransportObject, AnErrorAfterOurCloseIsNotReported) {
    auto engine = std::make_shared<CErrorEngine>();
    auto object = std::make_shared<COrluneTransportObject>(engine, std::make_shared<COrluneMockSocket>());
    object->SetMCSId(1005);
    EXPECT_TRUE(object->OnNetworkError(orlune::eReceive, orlune::eSuccess, "reset"));
    EXPECT_FALSE(object->IsClosedByUs());
    object->Close();
    EXPECT_TRUE(object->IsClosedByUs());
    EXPECT_TRUE(object->OnNetworkError(orlune::eSend, orlune::eSuccess, "broken pipe"));
    ASSERT_EQ(engine->m_events.size(), 1u);
    const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(engine->m_events[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->m_nGeneratorUserId, 1005);
}

// The tally as its owner makes it, with its grace of five seconds.
TEST(TransportEngineAdmission, AConnectionKeepsItsPlaceForItsFirstFiveSeconds) {
    OrluneExpectAGraceOfFiveSeconds(COrluneTransportEngine::MakeUnadmittedTally());
}
