#pragma once

#include <QColor>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "capture/CScreenTileGrid.h"
#include "QSMBlockBrowserSettings.h"
#include "QSMBrowserWindowProp.h"
#include "queue/QSMFeature.h"

namespace orlune {

class QSMBrowserBlockingThread;
struct BrowserWindowScan;

// Covers every on-screen window of a known web browser while the teacher
// blocks web browsing. A thread of its own scans the window list every
// 50 ms and only reads; each scan is applied on the main thread, where the
// covers and their list live, so a window never gets two covers and a
// cover is never closed off that thread.
//
// State 2 once the scan thread runs; without an X display it stays 1 with
// a system log line. stop joins the scan thread, closes every cover and
// only then reaches 0; scans queued before it are dropped when they come.
// The text and colours are set on the main thread and take effect at the
// next start.
class QSMBlockBrowser : public QSMFeature {
public:
    static std::shared_ptr<QSMBlockBrowser> sharedInstance();

    QSMBlockBrowser();
    ~QSMBlockBrowser() override;

    const QString& getDisplayText() const { return m_strDisplayText; }
    void setDisplayText(const QString& text) { m_strDisplayText = text; }
    const QColor& getBackgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& colour) { m_backgroundColor = colour; }
    const QColor& getTextColor() const { return m_textColor; }
    void setTextColor(const QColor& colour) { m_textColor = colour; }

    // For tests, main thread only: the covers now, the scan that made each
    // one, and every cover closed with the scan that closed it.
    struct CoverForTesting {
        std::int64_t windowID = 0;
        std::uint32_t coverID = 0;
        ScreenRect rect;
        std::uint64_t createdInScan = 0;
    };
    std::vector<CoverForTesting> CoversForTesting() const;
    std::vector<std::pair<std::uint64_t, std::int64_t>> ClosedForTesting() const { return m_vecClosed; }
    // Scans of the running thread so far (any thread); 0 while stopped.
    std::uint64_t GetScanCountForTesting() const;
    // Waits on the calling thread until the running thread has done count scans.
    bool WaitForScansForTesting(std::uint64_t count) const;

protected:
    void initDefaultSettings() override;
    void doStart() override;
    void doStop() override;

private:
    void ApplyScan(std::uint64_t run, const BrowserWindowScan& scan, std::uint64_t scanNumber);

    QString m_strDisplayText;
    QColor m_backgroundColor;
    QColor m_textColor;

    // Main thread only.
    std::shared_ptr<QSMBrowserBlockingThread> m_pThread;
    std::vector<QSMBrowserWindowProp> m_winContainer;
    QSMBlockBrowserSettings m_settings;
    ScreenRect m_mainDisplay;
    std::map<std::int64_t, std::uint64_t> m_mapCreatedInScan;
    std::vector<std::pair<std::uint64_t, std::int64_t>> m_vecClosed;
    // Which start a queued scan belongs to; bumped by every start and stop.
    std::atomic<std::uint64_t> m_nRun{0};
};

}  // namespace orlune
