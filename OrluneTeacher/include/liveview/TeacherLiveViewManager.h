#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "queue/OrluneNotificationCenter.h"
#include "hub/TeacherDemoDisplay.h"

namespace orlune {

// One student's live-view window: the latest picture fitted on black.
class TeacherLiveViewWindow : public QWidget {
public:
    explicit TeacherLiveViewWindow(std::function<void(TeacherLiveViewWindow*)> willClose);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    bool isClosed() const { return m_bClosed; }
    void setIsClosed(bool bClosed) { m_bClosed = bClosed; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    std::function<void(TeacherLiveViewWindow*)> m_willClose;
    QImage m_image;
    bool m_bClosed = false;
};

// The live-view windows: while live view is on, one window per student who
// was selected when it started, made when the student's first picture
// arrives (the first centred on the screen, the next ones cascading 40
// pixels right and down, turning back at the screen's edges), showing the
// latest picture. A window the teacher closed stays closed until live view
// starts again; once no live-view window is open, live view is turned off
// through turnOff. A student leaving closes its window. Windows are kept by
// the student's id: a student's multipoint id may be gone by the time its
// leave is told. Main thread only.
class TeacherLiveViewManager : public ITeacherLiveViewWindows,
                               public std::enable_shared_from_this<TeacherLiveViewManager> {
public:
    struct CDependencies {
        std::shared_ptr<COrluneNotificationCenter> spCenter;  // null: the default centre
        // The MCS ids of the selected students.
        std::function<std::vector<std::int16_t>()> selectedMcsIds;
        // Asks the hub to turn live view off (it then calls stopLiveView).
        std::function<void()> turnOff;
        // The toolbar follows the feature's state.
        std::function<void()> validateVisibleItems;
        // The screen's whole and usable areas (null: the primary screen's).
        std::function<QRect()> screenFrame;
        std::function<QRect()> visibleFrame;
    };

    static constexpr int kCascadeStep = 40;
    static constexpr int kTitleHeight = 20;
    static const QSize kMinimumSize;

    static std::shared_ptr<TeacherLiveViewManager> Create(CDependencies dependencies);
    ~TeacherLiveViewManager() override;

    bool isLiveViewStarted() const { return m_bLiveViewActive; }
    // ITeacherLiveViewWindows (the hub's calls); windows open only for
    // students selected at the start.
    bool canOpenWindows() const override;
    void startLiveView() override;
    void stopLiveView() override;
    // A picture of the student with this multipoint id and student id.
    void showImage(const QImage& image, std::int16_t nMcsId, const QString& strStudentId,
                   const QString& strMachineName);

    // The frame size of a new window for a picture of this size.
    QSize defaultFillSizeForSize(const QSize& picture) const;
    // Moves the place of the next window one cascade step on.
    void updateWindowCoordinatesForSize(const QSize& frame);
    QPoint lastPosition() const { return {m_nLastX, m_nLastY}; }

    // For tests: the window of a student, by its student id (null: none).
    TeacherLiveViewWindow* window(const QString& strStudentId) const;
    std::size_t windowCount() const { return m_mapWindows.size(); }

private:
    struct CDeleteLater {
        void operator()(TeacherLiveViewWindow* pWindow) const;
    };
    using WindowPtr = std::unique_ptr<TeacherLiveViewWindow, CDeleteLater>;

    explicit TeacherLiveViewManager(CDependencies dependencies);
    QRect screenFrame() const;
    QRect visibleFrame() const;
    void windowWillClose(TeacherLiveViewWindow* pWindow);
    void studentLeft(const COrluneNotification& n);
    void closeWindowForKey(const QString& strStudentId);
    void stopFeatureIfAllLiveViewWindowsAreClosed();

    CDependencies m_deps;
    std::map<QString, WindowPtr> m_mapWindows;  // by student id
    bool m_bLiveViewActive = false;
    std::optional<std::set<std::int16_t>> m_startedMCSIds;
    int m_nLastX = 0;
    int m_nLastY = 0;  // top edge of the window made last
    int m_nDirectionX = 1;
    int m_nDirectionY = 1;  // 1: down the screen
    std::unique_ptr<COrluneObserverToken> m_tokenLeave;
};

}  // namespace orlune
