#include "displays/TeacherSelectDisplayController.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "OrluneCollectionView.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "app/TeacherLocalizedText.h"

namespace orlune {

// Closing the window (its close button or Escape) goes to windowWillClose.
class TeacherSelectDisplayController::CWindow : public QDialog {
public:
    explicit CWindow(TeacherSelectDisplayController& owner) : m_owner(owner) {}
    void reject() override {
        ORLUNE_GUARDED_VOID([&] { m_owner.windowWillClose(); });
        QDialog::reject();
    }

private:
    TeacherSelectDisplayController& m_owner;
};

TeacherSelectDisplayController::TeacherSelectDisplayController(CDependencies deps) : m_deps(std::move(deps)) {}

TeacherSelectDisplayController::~TeacherSelectDisplayController() = default;

QDialog* TeacherSelectDisplayController::window() {
    if (m_upWindow)
        return m_upWindow.get();
    m_upWindow = std::make_unique<CWindow>(*this);
    m_upWindow->setObjectName(QStringLiteral("TeacherSelectDisplayController"));
    m_upWindow->setWindowTitle(CTeacherLocalizedText::text(QStringLiteral("ID_SELECT_DISPLAY_TITLE")));
    m_upWindow->setWindowModality(Qt::ApplicationModal);
    auto* pLayout = new QVBoxLayout(m_upWindow.get());
    auto* pGrid = new OrluneCollectionView(m_upWindow.get());
    pGrid->setObjectName(QStringLiteral("collectionView"));
    pLayout->addWidget(pGrid, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    m_pStartButton =
        new QPushButton(CTeacherLocalizedText::text(QStringLiteral("ID_BUTTON_START_DEMO")), m_upWindow.get());
    m_pStartButton->setDefault(true);
    pButtons->addWidget(m_pStartButton);
    pLayout->addLayout(pButtons);
    QObject::connect(m_pStartButton, &QPushButton::clicked, m_pStartButton,
                     [this] { ORLUNE_GUARDED_VOID([&] { startDemo(); }); });

    m_spCollectionDelegate = std::make_shared<TeacherSelectDisplayDelegate>(m_deps.makeDisplay);
    m_spCollectionDelegate->awakeFromNib(pGrid);
    pGrid->setCollectionDelegate(m_spCollectionDelegate);
    return m_upWindow.get();
}

int TeacherSelectDisplayController::numberOfDisplays() {
    const std::shared_ptr<Platform::IDisplay> spDisplay =
        m_deps.makeDisplay ? m_deps.makeDisplay() : Platform::CreateDisplayObj(0);
    return spDisplay ? spDisplay->GetAvailableSourcesCount() : 0;
}

QPoint TeacherSelectDisplayController::placeWindow(const QRect& mainWindow, const QSize& window) {
    QRect over = mainWindow;
    if (over.isEmpty()) {
        const QScreen* pScreen = QGuiApplication::primaryScreen();
        over = pScreen ? pScreen->availableGeometry() : QRect();
    }
    return {over.x() + (over.width() - window.width()) / 2, over.y() + (over.height() - window.height()) / 2};
}

void TeacherSelectDisplayController::selectDisplayForCapture(Completion completion) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_upWindow && m_upWindow->isVisible()) {
            LogWarning("TeacherSelectDisplayController::selectDisplayForCapture - the chooser is already open");
            return;
        }
        if (numberOfDisplays() == 1) {
            m_nSelectedDisplayIndex = 0;
            if (completion)
                completion(0);
            return;
        }
        m_completionBlock = std::move(completion);
        QDialog* pWindow = window();
        m_spCollectionDelegate->reset();
        QWidget* pMain = m_deps.mainWindow ? m_deps.mainWindow() : nullptr;
        const QRect mainFrame = pMain ? pMain->frameGeometry() : QRect();
        pWindow->move(placeWindow(mainFrame, pWindow->size()));
        m_bChosen = false;
        pWindow->raise();
        pWindow->activateWindow();
        pWindow->exec();
        if (!m_bChosen)
            return;
        // The completion runs after this request has returned, as it would
        // after the modal session ended.
        const int nIndex = m_nSelectedDisplayIndex;
        COrluneMainQueue::Post([completion = m_completionBlock, nIndex] {
            if (completion)
                completion(nIndex);
        });
    });
}

void TeacherSelectDisplayController::startDemo() {
    if (!m_upWindow)
        return;
    m_nSelectedDisplayIndex = m_spCollectionDelegate ? m_spCollectionDelegate->selectedIndex() : 0;
    m_bChosen = true;
    m_upWindow->hide();
    m_upWindow->done(QDialog::Accepted);
}

void TeacherSelectDisplayController::windowWillClose() {
    m_bChosen = false;
}

}  // namespace orlune
