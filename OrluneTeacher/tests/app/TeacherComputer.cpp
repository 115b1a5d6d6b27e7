#include "app/TeacherComputer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <set>

#include "CX11InputInjector.h"
#include "OrluneCollectionView.h"
#include "OrluneQtTestLoop.h"
#include "grid/StudentCollectionController.h"
#include "grid/StudentItemController.h"
#include "mainwindow/TeacherMainWindowController.h"

namespace orlune::test {

CTeacherComputer::CTeacherComputer() = default;

CTeacherComputer::~CTeacherComputer() {
    if (m_nHomeNamespace >= 0) {
        ::close(m_nHomeNamespace);
    }
}

std::array<double, 3> CTeacherComputer::MeanColour(const QImage& image, const QRect& area) {
    std::array<double, 3> sum{0, 0, 0};
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
        }
    }
    const double count = inside.isEmpty() ? 1.0 : static_cast<double>(inside.width()) * inside.height();
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

bool CTeacherComputer::CloseTo(const std::array<double, 3>& mean, const std::array<int, 3>& expected, int nTolerance) {
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(mean[channel] - expected[channel]) > nTolerance)
            return false;
    }
    return true;
}

void CTeacherComputer::SetUpTeacherComputer() {
    const char* pszDisplay = std::getenv("DISPLAY");
    m_upPointer = std::make_unique<CX11InputInjector>(pszDisplay ? pszDisplay : "");
    ASSERT_TRUE(m_upPointer->MoveTo(0, 0));
}

void CTeacherComputer::EnterTeacherHost(int nNamespaceFd) {
    m_nHomeNamespace = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m_nHomeNamespace, 0);
    ASSERT_EQ(::setns(nNamespaceFd, CLONE_NEWNET), 0);
    m_bAway = true;
}

void CTeacherComputer::TearDownTeacherComputer() {
    QuitTeacher();
    m_upDelegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &dflt, nullptr);
    ::sigaction(SIGINT, &dflt, nullptr);
    if (m_bAway) {
        EXPECT_EQ(::setns(m_nHomeNamespace, CLONE_NEWNET), 0);
        m_bAway = false;
    }
    m_upPointer.reset();
}

void CTeacherComputer::LaunchTeacher(TeacherAppDelegate::CSettings settings, std::function<void(QWidget*)> onModal) {
    auto onTerminated = std::move(settings.onTerminated);
    settings.onTerminated = [this, onTerminated] {
        m_bTerminated = true;
        if (onTerminated)
            onTerminated();
    };
    m_upDelegate = std::make_unique<TeacherAppDelegate>(std::move(settings));
    ASSERT_TRUE(m_upDelegate->InstallSignalHandlers());
    // Each modal window is handed over once; the check runs from the modal
    // window's own loop.
    std::set<QWidget*> handled;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (!pModal || !onModal || handled.count(pModal) != 0)
            return;
        handled.insert(pModal);
        look.stop();
        onModal(pModal);
        look.start();
    });
    look.start(50);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* pModal = QApplication::activeModalWidget())
            pModal->close();
    });
    watchdog.start(static_cast<int>(kWatchdog.count()));
    m_upDelegate->applicationDidFinishLaunching();
    watchdog.stop();
    look.stop();
    ASSERT_NE(Window(), nullptr);
}

bool CTeacherComputer::QuitTeacher() {
    if (!m_upDelegate || m_upDelegate->IsTerminated())
        return true;
    m_upDelegate->applicationShouldTerminate();
    return RunMainLoopUntil([&] { return m_upDelegate->IsTerminated(); }, kWatchdog);
}

TeacherMainWindowController* CTeacherComputer::Window() const {
    return m_upDelegate ? m_upDelegate->getMainWindowController() : nullptr;
}

OrluneCollectionView* CTeacherComputer::Grid() const {
    return m_upDelegate->getStudentCollectionController()->thumbnailsColView();
}

void CTeacherComputer::Click(QWidget* pWidget) {
    ClickAt(pWidget->mapToGlobal(pWidget->rect().center()));
}

void CTeacherComputer::ClickAt(const QPoint& at) {
    EXPECT_TRUE(m_upPointer->MoveTo(at.x(), at.y()));
    EXPECT_TRUE(m_upPointer->Button(1, true));
    EXPECT_TRUE(m_upPointer->Button(1, false));
}

void CTeacherComputer::PressOn(QWidget* pWidget) {
    const QPoint at = pWidget->mapToGlobal(pWidget->rect().center());
    EXPECT_TRUE(m_upPointer->MoveTo(at.x(), at.y()));
    EXPECT_TRUE(m_upPointer->Button(1, true));
}

void CTeacherComputer::Release() {
    EXPECT_TRUE(m_upPointer->Button(1, false));
}

QRect CTeacherComputer::PictureArea(int nRow) const {
    const QRect cell = Grid()->visualRect(Grid()->model()->index(nRow, 0));
    const QRect picture = StudentItemController::thumbnailRect(Window()->getStudentThumbnailZoomLevel())
                              .translated(cell.topLeft())
                              .translated(Grid()->viewport()->mapToGlobal(QPoint(0, 0)));
    // The middle half, clear of the cell's border and any bars.
    return picture.adjusted(picture.width() / 4, picture.height() / 4, -picture.width() / 4, -picture.height() / 4);
}

std::array<double, 3> CTeacherComputer::PictureColour(const QImage& screen, int nRow) const {
    return MeanColour(screen, PictureArea(nRow));
}

QImage CTeacherComputer::Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

}  // namespace orlune::test
