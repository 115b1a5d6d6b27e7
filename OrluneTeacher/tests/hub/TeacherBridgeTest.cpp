#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hub/FakeTeacherCore.h"
#include "IOrluneEntityInfo.h"
#include "IScreenLiveViewFrame.h"
#include "IScreenThumbnailResponseData.h"
#include "OrluneDemoData.h"
#include "OrluneImage.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneQtTestLoop.h"
#include "OrluneTempFolderTest.h"
#include "hub/TeacherClassroomEventsImpl.h"
#include "hub/TeacherDiscoveryEventsImpl.h"
#include "hub/TeacherNotifications.h"

using orlune::COrluneMainQueue;
using orlune::COrluneNotification;
namespace tn = orlune::teacher_notifications;

namespace {

std::vector<std::uint8_t> EncodeJpeg(int nWidth, int nHeight) {
    std::vector<std::uint8_t> vecPixels(static_cast<std::size_t>(nWidth * nHeight * 4), 0x80);
    tjhandle pHandle = tjInitCompress();
    unsigned char* pJpeg = nullptr;
    unsigned long nSize = 0;
    tjCompress2(pHandle, vecPixels.data(), nWidth, 0, nHeight, TJPF_BGRX, &pJpeg, &nSize, TJSAMP_420, 80, 0);
    std::vector<std::uint8_t> vecJpeg(pJpeg, pJpeg + nSize);
    tjFree(pJpeg);
    tjDestroy(pHandle);
    return vecJpeg;
}

// The same picture whose frame header claims another size.
std::vector<std::uint8_t> ClaimSize(std::vector<std::uint8_t> vecJpeg, int nWidth, int nHeight) {
    for (std::size_t n = 0; n + 8 < vecJpeg.size(); ++n) {
        if (vecJpeg[n] == 0xFF && vecJpeg[n + 1] == 0xC0) {
            vecJpeg[n + 5] = static_cast<std::uint8_t>(nHeight >> 8);
            vecJpeg[n + 6] = static_cast<std::uint8_t>(nHeight);
            vecJpeg[n + 7] = static_cast<std::uint8_t>(nWidth >> 8);
            vecJpeg[n + 8] = static_cast<std::uint8_t>(nWidth);
            break;
        }
    }
    return vecJpeg;
}

std::shared_ptr<COrluneMemoryBuffer> Buffer(const std::vector<std::uint8_t>& vecBytes) {
    auto spBuffer = std::make_shared<COrluneMemoryBuffer>();
    if (!vecBytes.empty()) {
        spBuffer->WriteBytes(vecBytes.data(), static_cast<std::uint32_t>(vecBytes.size()));
    }
    return spBuffer;
}

class CThumbnail : public IScreenThumbnailResponseData {
public:
    CThumbnail(std::shared_ptr<COrluneMemoryBuffer> spBuffer, std::uint16_t nId)
        : m_spBuffer(std::move(spBuffer)), m_nId(nId) {}
    std::shared_ptr<COrluneMemoryBuffer> GetImageBuffer() const override { return m_spBuffer; }
    std::uint16_t GetMCSId() const override { return m_nId; }
    std::string GetId() const override { return "r"; }

private:
    std::shared_ptr<COrluneMemoryBuffer> m_spBuffer;
    std::uint16_t m_nId;
};

class CLiveFrame : public IScreenLiveViewFrame {
public:
    CLiveFrame(std::shared_ptr<COrluneMemoryBuffer> spBuffer, std::uint16_t nId)
        : m_spBuffer(std::move(spBuffer)), m_nId(nId) {}
    std::shared_ptr<COrluneMemoryBuffer> GetImageBuffer() const override { return m_spBuffer; }
    std::uint32_t GetHeight() const override { return 0; }
    std::uint32_t GetWidth() const override { return 0; }
    std::uint16_t GetMCSId() const override { return m_nId; }
    std::string GetId() const override { return "r"; }

private:
    std::shared_ptr<COrluneMemoryBuffer> m_spBuffer;
    std::uint16_t m_nId;
};

class CWindowedDemo : public IDemoData {
public:
    eDisplayOption GetDisplayOption() const override { return eWindow; }
};

std::unique_ptr<IOrluneImage> Frame(std::uint16_t nWidth) {
    auto pImage = std::make_unique<OrluneImage>(orlune::eImageRaw);
    pImage->SetWidth(nWidth);
    return pImage;
}

class TeacherBridgeTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        m_spHub = orlune::TeacherClassroomManager::Create(m_core.Dependencies(PathOf("prefs.plist")));
        m_spBridge = m_core.spEvents;
        for (const QString& strName :
             {tn::kThumbnailReceived, tn::kLiveViewReceived, tn::kDemoStopped, tn::kStudentJoin, tn::kStudentLeave,
              tn::kClassroomStateChanged, tn::kNetworkMachineFound, tn::kNetworkMachineLost}) {
            m_vecTokens.push_back(m_core.spCenter->addObserver(
                strName, nullptr, [this](const COrluneNotification& n) { m_vecNotifications.push_back(n); }));
        }
        m_core.spJournal->Clear();
    }
    void TearDown() override {
        m_spHub->uninit();
        m_vecTokens.clear();
        COrluneTempFolderTest::TearDown();
    }

    // Runs the main loop until a call queued now has run: everything queued
    // before it has been delivered.
    void Settle() {
        bool bMarker = false;
        COrluneMainQueue::Post([&] { bMarker = true; });
        ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker; }, std::chrono::seconds(60)));
    }

    std::shared_ptr<IOrluneEntityUser> User(const std::string& strName) {
        std::shared_ptr<IOrluneEntityUser> spUser;
        m_core.spRepository->CreateUser(spUser);
        std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser)->SetMachineName(
            orlune::q_string(strName.begin(), strName.end()));
        return spUser;
    }

    CFakeCore m_core;
    std::shared_ptr<orlune::TeacherClassroomManager> m_spHub;
    std::shared_ptr<ITeacherClassroomEvents> m_spBridge;
    std::vector<std::unique_ptr<orlune::COrluneObserverToken>> m_vecTokens;
    std::vector<COrluneNotification> m_vecNotifications;
};

TEST_F(TeacherBridgeTest, PictureCases) {
    const auto vecJpeg = EncodeJpeg(32, 16);
    struct CCase {
        const char* pName;
        std::shared_ptr<COrluneMemoryBuffer> spBuffer;
        std::uint16_t nId;
        bool bPosted;
        bool bImage;
    };
    const CCase cases[] = {
        {"no buffer", nullptr, 7, false, false},
        {"empty", Buffer({}), 7, false, false},
        {"MCS id 0", Buffer(vecJpeg), 0, false, false},
        {"not a JPEG", Buffer({'h', 'e', 'l', 'l', 'o'}), 7, true, false},
        {"JPEG", Buffer(vecJpeg), 65535, true, true},
        {"oversized header", Buffer(ClaimSize(vecJpeg, 4097, 16)), 7, false, false},
        {"largest header", Buffer(ClaimSize(vecJpeg, 4096, 4096)), 7, true, false},
    };
    for (const auto& oneCase : cases) {
        SCOPED_TRACE(oneCase.pName);
        m_vecNotifications.clear();
        m_spBridge->OnThumbnailReceived(std::make_shared<CThumbnail>(oneCase.spBuffer, oneCase.nId));
        Settle();
        ASSERT_EQ(m_vecNotifications.size(), oneCase.bPosted ? 1u : 0u);
        if (!oneCase.bPosted) {
            continue;
        }
        const auto& n = m_vecNotifications[0];
        EXPECT_EQ(n.strName, tn::kThumbnailReceived);
        EXPECT_EQ(n.pSender, nullptr);
        EXPECT_EQ(n.mapInfo.value(tn::kStudentMCSId).toUInt(), oneCase.nId);
        EXPECT_EQ(n.mapInfo.contains(tn::kStudentThumbnail), oneCase.bImage);
        if (oneCase.bImage) {
            EXPECT_EQ(n.mapInfo.value(tn::kStudentThumbnail).value<QImage>().size(), QSize(32, 16));
        }
    }
}

TEST_F(TeacherBridgeTest, LiveViewFramesHaveTheirOwnBound) {
    const auto vecJpeg = EncodeJpeg(32, 16);
    COrluneLogCapture capture;
    m_spBridge->OnLiveViewReceived(std::make_shared<CLiveFrame>(Buffer(ClaimSize(vecJpeg, 7681, 16)), 3));
    m_spBridge->OnLiveViewReceived(std::make_shared<CLiveFrame>(Buffer(ClaimSize(vecJpeg, 4097, 16)), 4));
    m_spBridge->OnLiveViewReceived(std::make_shared<CLiveFrame>(Buffer(vecJpeg), 5));
    Settle();
    ASSERT_EQ(m_vecNotifications.size(), 2u);
    EXPECT_EQ(m_vecNotifications[0].strName, tn::kLiveViewReceived);
    EXPECT_EQ(m_vecNotifications[0].mapInfo.value(tn::kStudentMCSId).toUInt(), 4u);
    EXPECT_FALSE(m_vecNotifications[0].mapInfo.contains(tn::kStudentThumbnail));
    EXPECT_TRUE(m_vecNotifications[1].mapInfo.contains(tn::kStudentThumbnail));
    EXPECT_EQ(capture.CountContaining("WARNING", "picture of student 3 claims more than 7680x4320"), 1u);
}

// Pictures that come faster than the main thread shows them: one waits per
// student and kind, the newest, in the turn of the first that waited.
TEST_F(TeacherBridgeTest, OnlyTheNewestPictureOfAStudentAndKindWaitsForTheMainThread) {
    for (int nWidth = 8; nWidth <= 40; nWidth += 8) {
        const auto spJpeg = Buffer(EncodeJpeg(nWidth, 8));
        m_spBridge->OnThumbnailReceived(std::make_shared<CThumbnail>(spJpeg, 2));
        m_spBridge->OnLiveViewReceived(std::make_shared<CLiveFrame>(spJpeg, 2));
        m_spBridge->OnThumbnailReceived(std::make_shared<CThumbnail>(Buffer(EncodeJpeg(nWidth + 1, 8)), 3));
    }
    Settle();
    struct CExpected {
        QString strName;
        unsigned nId;
        int nWidth;
    };
    const CExpected expected[] = {
        {tn::kThumbnailReceived, 2, 40}, {tn::kLiveViewReceived, 2, 40}, {tn::kThumbnailReceived, 3, 41}};
    ASSERT_EQ(m_vecNotifications.size(), std::size(expected));
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        const auto& got = m_vecNotifications[n];
        EXPECT_EQ(got.strName, expected[n].strName) << n;
        EXPECT_EQ(got.mapInfo.value(tn::kStudentMCSId).toUInt(), expected[n].nId) << n;
        EXPECT_EQ(got.mapInfo.value(tn::kStudentThumbnail).value<QImage>().width(), expected[n].nWidth) << n;
    }
    // Once shown, the next picture waits again.
    m_spBridge->OnThumbnailReceived(std::make_shared<CThumbnail>(Buffer(EncodeJpeg(16, 8)), 2));
    Settle();
    ASSERT_EQ(m_vecNotifications.size(), std::size(expected) + 1);
    EXPECT_EQ(m_vecNotifications.back().mapInfo.value(tn::kStudentThumbnail).value<QImage>().width(), 16);
}

TEST_F(TeacherBridgeTest, DataAndDemoChangesHaveNoEffect) {
    m_spBridge->OnDataReceived(nullptr);
    m_spBridge->OnDemoChanged(std::make_shared<CWindowedDemo>());
    Settle();
    EXPECT_TRUE(m_vecNotifications.empty());
    EXPECT_TRUE(m_core.spJournal->Lines().empty());
}

// Two core threads; each one's events arrive in the order it sent them.
TEST_F(TeacherBridgeTest, StateJoinAndLeaveKeepTheirOrder) {
    constexpr int kEach = 5000;
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecJoin;
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecLeave;
    for (int n = 0; n < kEach; ++n) {
        vecJoin.push_back(User("A" + std::to_string(n)));
        vecLeave.push_back(User("B" + std::to_string(n)));
    }
    std::thread first([&] {
        for (int n = 0; n < kEach; ++n) {
            m_spBridge->OnStudentJoin(vecJoin[n]);
            if (n % 1000 == 999) {
                m_spBridge->OnStateChanged(static_cast<orlune::ClassroomState>((n / 1000) % 4));
            }
        }
    });
    std::thread second([&] {
        for (int n = 0; n < kEach; ++n) {
            m_spBridge->OnStudentLeave(vecLeave[n]);
        }
    });
    first.join();
    second.join();
    Settle();
    std::vector<std::string> vecFirst;
    int nNextLeave = 0;
    for (const auto& n : m_vecNotifications) {
        if (n.strName == tn::kStudentLeave) {
            EXPECT_EQ(n.mapInfo.value("StudentName").toString().toStdString(), "B" + std::to_string(nNextLeave++));
        } else if (n.strName == tn::kStudentJoin) {
            vecFirst.push_back(n.mapInfo.value("StudentName").toString().toStdString());
        } else {
            vecFirst.push_back("S" + n.mapInfo.value(tn::kClassroomState).toString().toStdString());
        }
    }
    EXPECT_EQ(nNextLeave, kEach);
    std::vector<std::string> vecExpected;
    for (int n = 0; n < kEach; ++n) {
        vecExpected.push_back("A" + std::to_string(n));
        if (n % 1000 == 999) {
            vecExpected.push_back("S" + std::to_string((n / 1000) % 4));
        }
    }
    EXPECT_EQ(vecFirst, vecExpected);
}

// The main thread is busy (not running its loop) while a core thread sends a
// whole showcase: the thread never waits, and the display gets the start,
// the newest frame, the cursor and the stop, then one notification.
TEST_F(TeacherBridgeTest, DemoEventsAgainstABusyMainThreadKeepOrderAndTheNewestFrame) {
    std::thread sender([&] {
        m_spBridge->OnDemoStart(std::make_shared<CWindowedDemo>());
        for (std::uint16_t n = 1; n <= 500; ++n) {
            m_spBridge->OnDemoUpdateFrame(Frame(n));
        }
        m_spBridge->OnDemoSetCursorPosition(12, -7);
        m_spBridge->OnDemoStop();
    });
    sender.join();
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_vecNotifications.empty(); }));
    Settle();
    EXPECT_EQ(m_core.spJournal->Lines(), (std::vector<std::string>{"display start 'Showcase'", "display frame 500",
                                                                   "display cursor 12,-7", "display stop"}));
    ASSERT_EQ(m_vecNotifications.size(), 1u);
    EXPECT_EQ(m_vecNotifications[0].strName, tn::kDemoStopped);
    EXPECT_EQ(m_vecNotifications[0].pSender, nullptr);
    EXPECT_TRUE(m_vecNotifications[0].mapInfo.isEmpty());
}

TEST_F(TeacherBridgeTest, EveryStopGivesOneNotificationAfterTheDisplayStopped) {
    m_spBridge->OnDemoStart(std::make_shared<CWindowedDemo>());
    m_spBridge->OnDemoStop();
    m_spBridge->OnDemoStop();
    Settle();
    Settle();
    EXPECT_EQ(m_core.spJournal->Lines(),
              (std::vector<std::string>{"display start 'Showcase'", "display stop", "display stop"}));
    EXPECT_EQ(m_vecNotifications.size(), 2u);
}

// The main thread joins the core thread that is delivering demo events, as a
// core stop does: the join finishes, and after the close nothing is taken.
TEST_F(TeacherBridgeTest, AStopThatJoinsTheSendingThreadFinishes) {
    std::atomic<bool> bStop{false};
    std::atomic<int> nSent{0};
    std::thread sender([&] {
        m_spBridge->OnDemoStart(std::make_shared<CWindowedDemo>());
        while (!bStop) {
            m_spBridge->OnDemoUpdateFrame(Frame(1));
            m_spBridge->OnDemoSetCursorPosition(1, 1);
            ++nSent;
        }
    });
    while (nSent < 100) {
        std::this_thread::yield();
    }
    bStop = true;
    auto joined = std::async(std::launch::async, [&] { sender.join(); });
    ASSERT_EQ(joined.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    m_spHub->uninit();
    m_spBridge->OnDemoStop();
    m_spBridge->OnThumbnailReceived(std::make_shared<CThumbnail>(Buffer(EncodeJpeg(8, 8)), 2));
    Settle();
    EXPECT_TRUE(m_vecNotifications.empty());
    EXPECT_TRUE(m_core.spJournal->Lines().empty() || m_core.spJournal->Lines().back() == "Stop(false)");
}

TEST_F(TeacherBridgeTest, DiscoveryReportsBecomeMachineNotifications) {
    auto spDiscovery = std::make_shared<orlune::CTeacherDiscoveryEventsImpl>(m_core.spCenter);
    std::thread core([&] {
        spDiscovery->OnServiceResolved(u"mac-lab", 0x0A00000Au);
        spDiscovery->OnServiceResolved(u"mac-lab", 0x0A00000Au);
        spDiscovery->OnServiceResolved(u"", 0x0B00000Au);
        spDiscovery->OnServiceRemoved(u"never-listed");
    });
    core.join();
    Settle();
    ASSERT_EQ(m_vecNotifications.size(), 4u);
    for (int n = 0; n < 3; ++n) {
        const auto& info = m_vecNotifications[n].mapInfo;
        EXPECT_EQ(m_vecNotifications[n].strName, tn::kNetworkMachineFound);
        EXPECT_EQ(info.size(), 4);
        EXPECT_EQ(info.value(tn::kMachineServiceCounter).toUInt(), 1u);
        EXPECT_EQ(info.value(tn::kMachineMac).toULongLong(), 0u);
    }
    EXPECT_EQ(m_vecNotifications[0].mapInfo.value(tn::kMachineHostName).toString(), "mac-lab");
    EXPECT_EQ(m_vecNotifications[0].mapInfo.value(tn::kMachineIp).toULongLong(), 0x0A00000Au);
    EXPECT_EQ(m_vecNotifications[2].mapInfo.value(tn::kMachineHostName).toString(), "");
    EXPECT_EQ(m_vecNotifications[3].strName, tn::kNetworkMachineLost);
    EXPECT_EQ(m_vecNotifications[3].mapInfo, (QVariantMap{{tn::kMachineHostName, QString("never-listed")}}));
}

}  // namespace
