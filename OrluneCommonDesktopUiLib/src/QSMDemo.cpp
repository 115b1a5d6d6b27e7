#include "QSMDemo.h"

#include <QCoreApplication>
#include <QTimer>

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>

#include "CX11WindowKeeper.h"
#include "IDisplayLayout.h"
#include "IOrluneImage.h"
#include "OrluneCommonDesktopUiLimits.h"
#include "OrluneGuard.h"
#include "capture/CX11StackingWatch.h"
#include "logging/OrluneSystemLog.h"
#include "QSMDemoView.h"
#include "QSMDemoWindow.h"
#include "QtDisplayLayout.h"

namespace orlune {

namespace {

constexpr double kDefaultWidth = 800.0;
constexpr double kDefaultHeight = 600.0;

QRect RoundedRect(double x, double y, double width, double height) {
    return QRectF(x, y, width, height).toRect();
}

}  // namespace

std::shared_ptr<QSMDemo> QSMDemo::sharedInstance() {
    static const std::shared_ptr<QSMDemo> s_pInstance = QSMFeature::Create<QSMDemo>();
    return s_pInstance;
}

QSMDemo::QSMDemo(std::shared_ptr<IDisplayLayout> pLayout) : m_pLayout(std::move(pLayout)) {}

QSMDemo::~QSMDemo() {
    ORLUNE_GUARDED_VOID([&] {
        if (QCoreApplication::instance() == nullptr) {
            // The process is ending after the application object: widgets
            // can no longer be destroyed safely, and the system takes them.
            (void)m_pMainDemoWindow.release();
            for (auto& pWindow : m_vecBlankWindows) {
                (void)pWindow.release();
            }
            (void)m_pQuietTimer.release();
            if (m_pWatch) {
                m_pWatch->Stop();
            }
            return;
        }
        if (m_pLayout) {
            m_pLayout->SetChangedCallback({});
        }
        if (m_pWatch) {
            m_pWatch->Stop();
        }
        removeAllWindows();
    });
}

void QSMDemo::initDefaultSettings() {
    m_nStartDemoOption.store(0);
    m_strWndTitle.clear();
    m_dWndWidth = kDefaultWidth;
    m_dWndHeight = kDefaultHeight;
    m_dWndMinWidth = 160.0;
    m_dWndMinHeight = 120.0;
    m_bShowMouseCursor.store(false);
    m_bFullScreen = false;
    m_messageBackgroundColor = Qt::white;
    m_messageForegroundColor = Qt::black;
    m_strMessageFullScreenMode = QStringLiteral("Press ESCAPE to exit full screen mode");
}

void QSMDemo::setWndTitle(const QString& title) {
    m_strWndTitle = title;
    if (m_pMainDemoWindow) {
        m_pMainDemoWindow->setWindowTitle(m_strWndTitle);
    }
}

void QSMDemo::setWndSize(double dWidth, double dHeight) {
    m_dWndWidth = dWidth;
    m_dWndHeight = dHeight;
}

std::vector<const QSMDemoWindow*> QSMDemo::blankWindows() const {
    std::vector<const QSMDemoWindow*> windows;
    for (const auto& pWindow : m_vecBlankWindows) {
        windows.push_back(pWindow.get());
    }
    return windows;
}

void QSMDemo::doStart() {
    ORLUNE_GUARDED_VOID([&] {
        recordMessage("DEMO: attempt to start");
        if (!m_pLayout) {
            m_pLayout = std::make_shared<CQtDisplayLayout>();
        }
        createAllWindows();
        markRunning();
        m_pQuietTimer = std::make_unique<QTimer>();
        m_pQuietTimer->setSingleShot(true);
        m_pQuietTimer->setInterval(orlune::limits::kDemoReconfigureQuiet);
        QObject::connect(m_pQuietTimer.get(), &QTimer::timeout, [this] { reconfigureDisplays(); });
        std::weak_ptr<QSMFeature> pWeak = weak_from_this();
        m_pLayout->SetChangedCallback([this, pWeak] {
            if (auto pSelf = pWeak.lock()) {
                OnDisplaysChanged();
            }
        });
        m_pKeeper = std::make_unique<CX11WindowKeeper>(CX11WindowKeeper::Coverers::kOtherClients);
        holdWindows();
        if (CX11WindowKeeper::IsAvailable()) {
            m_pWatch = std::make_unique<CX11StackingWatch>();
            if (!m_pWatch->Start([pWeak] {
                    if (auto pSelf = std::static_pointer_cast<QSMDemo>(pWeak.lock())) {
                        pSelf->keepWindowsInPlace();
                    }
                })) {
                m_pWatch.reset();
            }
        }
        recordMessage("DEMO: started");
    });
}

void QSMDemo::doStop() {
    ORLUNE_GUARDED_VOID([&] {
        recordMessage("DEMO: attempt to stop");
        if (m_pWatch) {
            m_pWatch->Stop();
            m_pWatch.reset();
        }
        m_pKeeper.reset();
        keepRegularFrame();
        setFullScreen(false);
        if (m_pMainDemoWindow) {
            m_pMainDemoWindow->removeContentView();
        }
        removeAllWindows();
    });
    markStopped();
    ORLUNE_GUARDED_VOID([&] {
        if (m_pLayout) {
            m_pLayout->SetChangedCallback({});
        }
        m_pQuietTimer.reset();
        recordMessage("DEMO: stopped");
    });
}

void QSMDemo::OnDisplaysChanged() {
    // Each change restarts the quiet time: the covers are rebuilt once the
    // burst of changes is over.
    if (m_pQuietTimer) {
        m_pQuietTimer->start();
    }
}

void QSMDemo::holdWindows() {
    if (!m_pKeeper) {
        return;
    }
    std::vector<std::uint32_t> windows;
    for (const auto& pCover : m_vecBlankWindows) {
        if (pCover->isVisible()) {
            windows.push_back(static_cast<std::uint32_t>(pCover->winId()));
        }
    }
    QSMDemoWindow* pMain = m_pMainDemoWindow.get();
    if (pMain != nullptr && pMain->isVisible() && !pMain->isMiniaturized() &&
        pMain->styleMask() == QSMDemoWindow::kStyleBorderless) {
        windows.push_back(static_cast<std::uint32_t>(pMain->winId()));
    }
    m_pKeeper->Hold(windows);
}

void QSMDemo::keepWindowsInPlace() {
    // A call queued before the stop finds no keeper.
    if (getState() == 2 && m_pKeeper) {
        m_pKeeper->Restore();
    }
}

void QSMDemo::createAllWindows() {
    recordMessage("DEMO: attempt to create all windows");
    std::vector<QRect> displays = m_pLayout ? m_pLayout->Displays() : std::vector<QRect>();
    if (displays.size() > orlune::limits::kDemoDisplays) {
        displays.resize(orlune::limits::kDemoDisplays);
    }
    if (!displays.empty()) {
        if (!m_pMainDemoWindow) {
            m_pMainDemoWindow = createWindowOfType(kMainWindow, displays[0]);
        }
        std::vector<QRect> covered{displays[0]};
        for (std::size_t i = 1; i < displays.size(); ++i) {
            const QRect& rcDisplay = displays[i];
            if (std::ranges::find(covered, rcDisplay) != covered.end()) {
                // A mirror of a display already covered.
                continue;
            }
            covered.push_back(rcDisplay);
            if (auto pCover = createWindowOfType(kCoverWindow, rcDisplay)) {
                m_vecBlankWindows.push_back(std::move(pCover));
            }
        }
    }
    setDemoWindowDecorations(startDemoOption());
    recordMessage("DEMO: created all windows");
}

std::unique_ptr<QSMDemoWindow> QSMDemo::createWindowOfType(int nType, const QRect& rcDisplay) {
    recordMessage("DEMO: attempt to create single window");
    try {
        const std::int64_t nOption = startDemoOption();
        QRect rcContent = rcDisplay;
        if (nType == kMainWindow && nOption != 0 && nOption != 4) {
            rcContent = firstRegularFrame(rcDisplay);
        }
        auto pView = std::make_unique<QSMDemoView>(QRect(0, 0, rcContent.width(), rcContent.height()));
        pView->setDemoMode(nOption);
        pView->setMessageBackgroundColor(m_messageBackgroundColor);
        pView->setMessageForegroundColor(m_messageForegroundColor);
        pView->setMessageFullScreenMode(m_strMessageFullScreenMode);
        pView->setShowMouseCursor(nType == kMainWindow && m_bShowMouseCursor.load());

        auto pWindow =
            std::make_unique<QSMDemoWindow>(rcContent, nType != kMainWindow, nType != kMainWindow || m_bWndKeptAbove);
        pWindow->setWindowTitle(m_strWndTitle);
        recordMessage("DEMO: created a single window");
        pWindow->setDemoView(std::move(pView));

        if (nType == kMainWindow) {
            if (m_rcKeptRegular && !m_wndOrigin) {
                // The frame of an earlier start is this window's regular one.
                pWindow->setLatestRectRegularWindow(firstRegularFrame(rcDisplay));
            }
            if (nOption == 3) {
                pWindow->setFrame(rcDisplay);
            } else if (nOption == 2) {
                pWindow->miniaturize();
            } else if (nOption == 4) {
                setFullScreenOf(pWindow.get(), true);
            }
        }
        recordMessage("DEMO: end created fully functional single window");
        pWindow->setMinimumSize(qRound(m_dWndMinWidth), qRound(m_dWndMinHeight));
        return pWindow;
    } catch (const std::exception& error) {
        // The demo goes on with the windows that could be made.
        const std::string strName = boost::core::demangle(typeid(error).name());
        WriteSystemLog("Demo: Error create cover window. Exception name: " + strName +
                       ". Exception reason: " + error.what() + ".");
        recordMessage("DEMO: error created single window: " + strName);
        return nullptr;
    }
}

QRect QSMDemo::firstRegularFrame(const QRect& rcArea) const {
    if (m_rcKeptRegular && !m_wndOrigin) {
        return QSMDemoWindow::KeptWithin(*m_rcKeptRegular, rcArea, QMargins(),
                                         QSize(qRound(m_dWndMinWidth), qRound(m_dWndMinHeight)));
    }
    // Centred in the area, wherever the first display lies among the others.
    QRect rcFrame = RoundedRect(rcArea.x() + (rcArea.width() - m_dWndWidth) / 2.0,
                                rcArea.y() + (rcArea.height() - m_dWndHeight) / 2.0, m_dWndWidth, m_dWndHeight);
    if (m_wndOrigin) {
        rcFrame.moveTopLeft(*m_wndOrigin);
        // Kept inside the area, its left and top edge first.
        rcFrame.moveRight(std::min(rcFrame.right(), rcArea.right()));
        rcFrame.moveBottom(std::min(rcFrame.bottom(), rcArea.bottom()));
        rcFrame.moveLeft(std::max(rcFrame.left(), rcArea.left()));
        rcFrame.moveTop(std::max(rcFrame.top(), rcArea.top()));
    }
    return rcFrame;
}

void QSMDemo::setDemoWindowDecorations(std::int64_t nOption) {
    recordMessage("DEMO: set demo decoration");
    QSMDemoWindow* pWindow = m_pMainDemoWindow.get();
    if (pWindow == nullptr) {
        // Stopped: the option only applies at the next start.
        return;
    }
    // The option still current here is the one being left.
    if (startDemoOption() == 1 && !pWindow->isMiniaturized()) {
        pWindow->setLatestRectRegularWindow(pWindow->frame());
    }
    if (nOption == 0) {
        if (!pWindow->hasContentView()) {
            pWindow->setFrame(QRect(0, 0, 1, 1));
            pWindow->setContentView();
        }
        pWindow->setStyleMask(QSMDemoWindow::kStyleBorderless);
        setFullScreen(true);
        recordMessage("DEMO: demo in full screen");
    } else {
        pWindow->setStyleMask(QSMDemoWindow::kStyleTitled);
        setFullScreen(false);
        if (nOption == 1) {
            const QRect rcVisible = m_pLayout ? m_pLayout->PrimaryVisibleArea() : QRect();
            if (pWindow->latestRectRegularWindow().width() == 0) {
                m_dWndWidth = kDefaultWidth;
                m_dWndHeight = kDefaultHeight;
                char szLine[96];
                std::snprintf(szLine, sizeof(szLine), "Generated default window size to %.0f x %.0f", m_dWndWidth,
                              m_dWndHeight);
                WriteSystemLog(szLine);
                pWindow->setLatestRectRegularWindow(firstRegularFrame(rcVisible));
            }
            pWindow->placeRegular(pWindow->latestRectRegularWindow(), rcVisible);
            pWindow->setContentView();
            // The window is on every workspace, so it never has to be brought
            // to the current one.
            recordMessage("DEMO: demo in regular window");
        } else if (nOption == 2) {
            pWindow->miniaturize();
            recordMessage("DEMO: demo in minimized form");
        }
    }
    if (QSMDemoView* pView = pWindow->demoView()) {
        pView->setDemoMode(nOption);
    }
}

void QSMDemo::setDemoWindowProperty(std::int64_t nOption) {
    ORLUNE_GUARDED_VOID([&] {
        setDemoWindowDecorations(nOption);
        setStartDemoOption(nOption);
        holdWindows();
    });
}

void QSMDemo::setFullScreen(bool bFullScreen) {
    setFullScreenOf(m_pMainDemoWindow.get(), bFullScreen);
}

void QSMDemo::setFullScreenOf(QSMDemoWindow* pWindow, bool bFullScreen) {
    if (bFullScreen == m_bFullScreen) {
        return;
    }
    QSMDemoView* pView = pWindow != nullptr ? pWindow->demoView() : nullptr;
    if (pView == nullptr) {
        // Nothing is shown: the flag follows the view, so that the next
        // start does not take a stale value for the truth.
        return;
    }
    recordMessage("DEMO: attempt to set/reset full screen");
    m_bFullScreen = bFullScreen;
    if (bFullScreen) {
        recordMessage("DEMO: set full screen");
        const std::vector<QRect> displays = m_pLayout ? m_pLayout->Displays() : std::vector<QRect>();
        pView->enterFullScreenMode(displays.empty() ? QRect() : displays[0]);
    } else {
        recordMessage("DEMO: exit full screen");
        pView->exitFullScreenMode();
    }
    recordMessage("DEMO: finished set/reset full screen");
}

void QSMDemo::updateImage(const std::shared_ptr<IOrluneImage>& pImage) {
    if (m_pMainDemoWindow && m_pMainDemoWindow->demoView() != nullptr) {
        m_pMainDemoWindow->demoView()->updateImage(pImage);
    }
}

void QSMDemo::keepRegularFrame() {
    QSMDemoWindow* pWindow = m_pMainDemoWindow.get();
    if (pWindow == nullptr || m_wndOrigin) {
        return;
    }
    if (startDemoOption() == 1 && !pWindow->isMiniaturized()) {
        pWindow->setLatestRectRegularWindow(pWindow->frame());
    }
    if (pWindow->latestRectRegularWindow().width() > 0) {
        m_rcKeptRegular = pWindow->latestRectRegularWindow();
    }
}

void QSMDemo::updateMousePosition(int x, int y) {
    if (m_pMainDemoWindow && m_pMainDemoWindow->demoView() != nullptr) {
        m_pMainDemoWindow->demoView()->setMouseCursorPosition(x, y);
    }
}

void QSMDemo::reconfigureDisplays() {
    ORLUNE_GUARDED_VOID([&] {
        removeCoverWindows();
        createAllWindows();
        holdWindows();
    });
}

void QSMDemo::removeAllWindows() {
    recordMessage("DEMO: attempt to remove all windows");
    removeWindow(m_pMainDemoWindow.get());
    if (m_pMainDemoWindow) {
        if (QSMDemoView* pView = m_pMainDemoWindow->demoView()) {
            pView->freeResources();
        }
        m_pMainDemoWindow->clearDemoView();
        m_pMainDemoWindow.reset();
    }
    removeCoverWindows();
    recordMessage("DEMO: removed all windows");
}

void QSMDemo::removeCoverWindows() {
    for (auto& pCover : m_vecBlankWindows) {
        removeWindow(pCover.get());
    }
    m_vecBlankWindows.clear();
}

void QSMDemo::removeWindow(QSMDemoWindow* pWindow) {
    recordMessage("DEMO: attempt to remove single window");
    if (pWindow != nullptr) {
        pWindow->orderOut();
    }
    recordMessage("DEMO: removed single window");
}

}  // namespace orlune
