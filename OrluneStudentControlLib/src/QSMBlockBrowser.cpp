#include "QSMBlockBrowser.h"

#include <chrono>

#include "OrluneGuard.h"
#include "capture/OrluneMainDisplay.h"
#include "queue/OrluneMainQueue.h"
#include "QSMBrowserBlockingThread.h"
#include "QSMCheckBrowserWindows.h"
#include "QSMInformationView.h"

namespace orlune {

std::shared_ptr<QSMBlockBrowser> QSMBlockBrowser::sharedInstance() {
    static const std::shared_ptr<QSMBlockBrowser> s_pInstance = QSMFeature::Create<QSMBlockBrowser>();
    return s_pInstance;
}

QSMBlockBrowser::QSMBlockBrowser() = default;

QSMBlockBrowser::~QSMBlockBrowser() {
    if (m_pThread) {
        m_pThread->stopBlockingThread();
    }
}

void QSMBlockBrowser::initDefaultSettings() {
    m_strDisplayText = QString("Web browsing is not allowed");
    m_backgroundColor = QColor::fromRgbF(0.4F, 0.6F, 0.8F, 1.0F);
    m_textColor = QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F);
}

void QSMBlockBrowser::doStart() {
    ORLUNE_GUARDED_VOID([&] {
        const std::uint64_t run = ++m_nRun;
        m_settings = QSMBlockBrowserSettings(m_strDisplayText, m_backgroundColor, m_textColor);
        m_mainDisplay = ReadMainDisplayBounds();
        auto pThread = std::make_shared<QSMBrowserBlockingThread>();
        std::weak_ptr<QSMFeature> pWeak = weak_from_this();
        const bool bStarted = pThread->startBlockingThread([pWeak, run](BrowserWindowScan&& scan, std::uint64_t n) {
            auto pShared = std::make_shared<BrowserWindowScan>(std::move(scan));
            COrluneMainQueue::Post([pWeak, run, pShared, n] {
                if (auto pSelf = std::static_pointer_cast<QSMBlockBrowser>(pWeak.lock())) {
                    pSelf->ApplyScan(run, *pShared, n);
                }
            });
        });
        if (!bStarted) {
            return;
        }
        m_pThread = std::move(pThread);
        markRunning();
    });
}

void QSMBlockBrowser::doStop() {
    ORLUNE_GUARDED_VOID([&] {
        // Scans already queued find another run number and do nothing.
        ++m_nRun;
        if (m_pThread) {
            m_pThread->stopBlockingThread();
            m_pThread.reset();
        }
        for (const QSMBrowserWindowProp& entry : m_winContainer) {
            m_vecClosed.emplace_back(0, entry.getWindowID());
        }
        QSMCheckBrowserWindows::CleanWindowsContainer(m_winContainer);
        m_mapCreatedInScan.clear();
    });
    markStopped();
}

void QSMBlockBrowser::ApplyScan(std::uint64_t run, const BrowserWindowScan& scan, std::uint64_t scanNumber) {
    ORLUNE_GUARDED_VOID([&] {
        if (run != m_nRun.load() || getState() != 2) {
            return;
        }
        QSMCheckBrowserWindows::ApplyScan(m_winContainer, scan, m_mainDisplay, m_settings);
        std::map<std::int64_t, std::uint64_t> created;
        for (const QSMBrowserWindowProp& entry : m_winContainer) {
            const auto known = m_mapCreatedInScan.find(entry.getWindowID());
            created[entry.getWindowID()] = known != m_mapCreatedInScan.end() ? known->second : scanNumber;
        }
        for (const auto& [windowID, unused] : m_mapCreatedInScan) {
            if (created.count(windowID) == 0) {
                m_vecClosed.emplace_back(scanNumber, windowID);
            }
        }
        m_mapCreatedInScan = std::move(created);
    });
}

std::vector<QSMBlockBrowser::CoverForTesting> QSMBlockBrowser::CoversForTesting() const {
    std::vector<CoverForTesting> covers;
    for (const QSMBrowserWindowProp& entry : m_winContainer) {
        CoverForTesting cover;
        cover.windowID = entry.getWindowID();
        if (const auto& pView = entry.getOverLapWindow()) {
            cover.coverID = static_cast<std::uint32_t>(pView->winId());
            const QRect g = pView->geometry();
            cover.rect = ScreenRect{g.x(), g.y(), g.width(), g.height()};
        }
        const auto known = m_mapCreatedInScan.find(entry.getWindowID());
        cover.createdInScan = known != m_mapCreatedInScan.end() ? known->second : 0;
        covers.push_back(cover);
    }
    return covers;
}

std::uint64_t QSMBlockBrowser::GetScanCountForTesting() const {
    return m_pThread ? m_pThread->GetScanCount() : 0;
}

bool QSMBlockBrowser::WaitForScansForTesting(std::uint64_t count) const {
    return m_pThread && m_pThread->WaitForScans(count, std::chrono::seconds(10));
}

}  // namespace orlune
