#include <gtest/gtest.h>

#include <thread>

#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneTile.h"

#include "OrluneEventConnectionState.h"
#include "OrluneEventFileTask.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventLocal.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneMessageBlankScreenStop.h"

namespace {

TEST(EventTest, NoEventSavesOrLoads) {
    for (std::uint32_t type = orlune::eEventGlobal; type <= orlune::eEventWakeOnLAN; ++type) {
        const auto event = COrluneMessageFactory::CreateMessage(static_cast<orlune::MessageType>(type));
        ASSERT_TRUE(event) << type;
        COrluneMemStorage storage;
        storage.WriteBYTE(1);
        EXPECT_FALSE(event->Save(storage)) << type;
        std::uint32_t written = 0;
        storage.GetWrittenBytesCount(written);
        EXPECT_EQ(written, 1u) << type;
        std::uint32_t size = 0;
        EXPECT_FALSE(event->GetSerializationSize(size)) << type;
        EXPECT_FALSE(event->Load(storage)) << type;
        std::string text;
        event->Trace(text);
        EXPECT_EQ(text.rfind("| MessageType: " + event->GetMessageName(), 0), 0u) << type;
    }
}

TEST(EventTest, InitialValues) {
    COrluneEventGlobal global;
    EXPECT_EQ(global.nType, 0xFFFFFFFFu);
    EXPECT_FALSE(global.m_spMessage);
    std::string text;
    global.Trace(text);
    EXPECT_EQ(text, "| MessageType: COrluneEventGlobal\n| \tm_nMsgVersion: 0\n| \tnType: 4294967295");

    EXPECT_EQ(COrluneEventConnectionState().nState, 2u);

    COrluneEventFileTask task;
    EXPECT_EQ(task.m_eJobStatus, 1u);
    EXPECT_FALSE(task.m_bInExecution);
    EXPECT_EQ(task.GetMsgVersion(), 1);
}

TEST(EventTest, SetDataKeepsOnlyTheLastMessage) {
    COrluneEventGlobal global;
    auto first = std::make_shared<COrluneMessageBlankScreenStop>();
    auto second = std::make_shared<COrluneMessageBlankScreenStop>();
    std::weak_ptr<COrluneMessageBlankScreenStop> firstWatch = first;
    global.SetData(first);
    first.reset();
    EXPECT_FALSE(firstWatch.expired());
    global.SetData(second);
    EXPECT_TRUE(firstWatch.expired());
    EXPECT_EQ(global.m_spMessage, second);
}

TEST(EventTest, NetworkErrorDescriptions) {
    struct Case {
        std::uint8_t value;
        const char* source;
        const char* category;
    };
    const Case cases[] = {
        {0, "NetworkErrorSource::Unknown", "NetworkErrorCategory::Unknown"},
        {1, "NetworkErrorSource::eClassConnectorEngine", "NetworkErrorCategory::eSend"},
        {2, "NetworkErrorSource::eDiscoveryEngine", "NetworkErrorCategory::eReceive"},
        {3, "NetworkErrorSource::eDemoEngine", "NetworkErrorCategory::eReceiveCompletion"},
        {4, "NetworkErrorSource::eRemoteControlEngine", "NetworkErrorCategory::eConnect"},
        {5, "NetworkErrorSource::eThumbnailsEngine", "NetworkErrorCategory::eOpen"},
        {6, "NetworkErrorSource::eMCSConnection", "NetworkErrorCategory::eClose"},
        {7, "NetworkErrorSource::eTransferFile", "NetworkErrorCategory::eBind"},
        {8, "NetworkErrorSource::Unknown", "NetworkErrorCategory::eReceiveTimedOut"},
        {9, "NetworkErrorSource::Unknown", "NetworkErrorCategory::eSendTimedOut"},
        {10, "NetworkErrorSource::Unknown", "NetworkErrorCategory::Unknown"},
        {255, "NetworkErrorSource::Unknown", "NetworkErrorCategory::Unknown"},
    };
    for (const Case& c : cases) {
        COrluneEventNetworkError event;
        event.m_eErrorSource = static_cast<orlune::NetworkErrorSource>(c.value);
        event.m_eErrorCategory = static_cast<orlune::NetworkErrorCategory>(c.value);
        EXPECT_EQ(event.GetErrorSourceDescription(), c.source);
        EXPECT_EQ(event.GetErrorCategoryDescription(), c.category);
    }
}

TEST(EventTest, NetworkErrorTraceWritesTheEnumerationsAsRawBytes) {
    COrluneEventNetworkError event;
    event.m_eErrorSource = orlune::eMCSConnection;
    event.m_eErrorCategory = orlune::eConnect;
    event.m_nErrorCode = orlune::eConnectionRefused;
    event.m_strErrorDescription = "refused";
    event.m_nGeneratorUserId = 1001;
    std::string text;
    event.Trace(text);
    EXPECT_EQ(text, std::string("| MessageType: COrluneEventNetworkError\n| \tm_nMsgVersion: 0"
                                "\n| \tm_eErrorSource: \x06\n| \tm_eErrorCategory: \x04"
                                "\n| \tm_nErrorCode: 8\n| \tm_strErrorDescription: refused"
                                "\n| \tm_nGeneratorUserId: 1001"));
}

TEST(EventTest, MemoryStorageEventCarriesParametersToAnotherThread) {
    auto event = std::make_shared<COrluneEventMemoryStorage>();
    event->m_nType = 1;
    ASSERT_TRUE(event->WriteItem(std::uint32_t{640}));
    ASSERT_TRUE(event->WriteItem(std::uint32_t{480}));
    std::shared_ptr<COrluneMessageBase> queued = event;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t kind = 99;
    std::thread consumer([&] {
        auto& received = dynamic_cast<COrluneEventMemoryStorage&>(*queued);
        kind = received.GetType();
        received.ReadItem(width);
        received.ReadItem(height);
    });
    consumer.join();
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
}

class CountedImage : public OrluneImage {
public:
    explicit CountedImage(int& alive) : OrluneImage(orlune::eImageRaw), m_rAlive(alive) { ++m_rAlive; }
    ~CountedImage() override { --m_rAlive; }

private:
    int& m_rAlive;
};

TEST(EventTest, UpdateFrameOwnsItsImageUntilItIsMovedOut) {
    int alive = 0;
    {
        COrluneEventUpdateFrame event;
        event.m_pImage = std::make_unique<CountedImage>(alive);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);

    std::unique_ptr<IOrluneImage> taken;
    {
        COrluneEventUpdateFrame event;
        event.m_pImage = std::make_unique<CountedImage>(alive);
        taken = std::move(event.m_pImage);
    }
    EXPECT_EQ(alive, 1);
    taken.reset();
    EXPECT_EQ(alive, 0);
}

TEST(EventTest, LocalEventTypeComesThroughTheVirtualGetter) {
    COrluneEventLocal local;
    local.m_nType = 1;
    const COrluneEventLocal& view = local;
    EXPECT_EQ(view.GetType(), 1u);
}

}  // namespace
