#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "app/TeacherAppDelegate.h"

class QWidget;

namespace orlune {

class CX11InputInjector;
class OrluneCollectionView;
class TeacherMainWindowController;

namespace test {

// The teacher's computer for the end-to-end suites: this test process is
// it. Its main thread moves into the lab's network namespace of the
// teacher, where the program's own start-up runs with its windows on the
// process's X server (the one DISPLAY names when the fixture starts, made
// before the QApplication); the X server's pointer clicks as the teacher's
// hand. A fixture derives from it beside testing::Test.
class CTeacherComputer {
public:
    static constexpr std::chrono::milliseconds kWatchdog = std::chrono::seconds(30);

    // The mean red, green and blue of an area of a picture.
    static std::array<double, 3> MeanColour(const QImage& image, const QRect& area);
    // Each channel within nTolerance.
    static bool CloseTo(const std::array<double, 3>& mean, const std::array<int, 3>& expected, int nTolerance);

protected:
    CTeacherComputer();
    ~CTeacherComputer();
    CTeacherComputer(const CTeacherComputer&) = delete;
    CTeacherComputer& operator=(const CTeacherComputer&) = delete;

    // Opens the pointer's connection, while this thread is still in the X
    // server's network namespace. Fails the test through gtest.
    void SetUpTeacherComputer();
    // From here on this thread, and every thread it starts (the core's), is
    // on the computer of the namespace nNamespaceFd.
    void EnterTeacherHost(int nNamespaceFd);
    // Quits a running application, leaves the namespace, closes the pointer.
    void TearDownTeacherComputer();

    // The teacher's start-up as the program runs it, with its quit on
    // SIGTERM. A modal window that comes up during the start is given to
    // onModal (once each); one that onModal leaves open, or that comes up
    // without onModal, is closed after the watchdog so that the test ends.
    void LaunchTeacher(TeacherAppDelegate::CSettings settings, std::function<void(QWidget*)> onModal = {});
    // Asks for the quit unless it is over and waits for its end.
    bool QuitTeacher();

    TeacherAppDelegate* Teacher() const { return m_upDelegate.get(); }
    TeacherMainWindowController* Window() const;
    OrluneCollectionView* Grid() const;
    bool IsTeacherTerminated() const { return m_bTerminated; }

    // Moves the X server's pointer to the widget's middle (or to a point of
    // the screen) and clicks.
    void Click(QWidget* pWidget);
    void ClickAt(const QPoint& at);
    // Presses the button on the widget's middle and leaves it down.
    void PressOn(QWidget* pWidget);
    void Release();
    CX11InputInjector& Pointer() const { return *m_upPointer; }

    // The middle half of a grid row's picture, as the X server shows it,
    // and its mean colour.
    QRect PictureArea(int nRow) const;
    std::array<double, 3> PictureColour(const QImage& screen, int nRow) const;
    // The whole X screen of the teacher.
    static QImage Screen();

private:
    std::unique_ptr<CX11InputInjector> m_upPointer;
    std::unique_ptr<TeacherAppDelegate> m_upDelegate;
    int m_nHomeNamespace = -1;
    bool m_bAway = false;
    bool m_bTerminated = false;
};

}  // namespace test
}  // namespace orlune
