#include "mainwindow/TeacherMainWindowController.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QKeySequence>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "controls/CMessageBoxAlertPresenter.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrlunePopUpButton.h"
#include "OrluneSnapToIntSliderCell.h"
#include "controls/OrluneSplitView.h"
#include "logging/OrluneSystemLog.h"
#include "OrluneToolbar.h"
#include "OrluneToolbarItem.h"
#include "FirstPlacementFit.h"
#include "WindowPlacement.h"
#include "app/TeacherImages.h"
#include "app/TeacherLocalizedText.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace {

namespace tn = teacher_notifications;

const QString kEmptyClassroomAlert = QStringLiteral("ID_EMPTY_CLASSROOM_ALERT");
constexpr int kDisplayFullScreen = 0;
constexpr int kDisplayWindow = 1;
constexpr int kDismissTemporary = 4;
constexpr int kDismissPermanent = 1;
constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 720;

// The leading whole number of a text, 0 when it has none ("2 " -> 2, "x" -> 0).
int LeadingInteger(const QString& strText) {
    static const QRegularExpression kNumber(QStringLiteral("^\\s*[+-]?\\d+"));
    const QRegularExpressionMatch match = kNumber.match(strText);
    return match.hasMatch() ? match.captured(0).trimmed().toInt() : 0;
}

}  // namespace

QString TeacherMainWindowController::localized(const QString& strKey) {
    return CTeacherLocalizedText::text(strKey);
}

TeacherMainWindowController::TeacherMainWindowController(CDependencies dependencies, QWidget* pParent)
    : QMainWindow(pParent), m_deps(std::move(dependencies)) {
    if (!m_deps.spCenter)
        m_deps.spCenter = COrluneNotificationCenter::defaultCenter();
    resize(kInitialWidth, kInitialHeight);
    // A small screen gets less (the grid scrolls); owned by the window.
    new CFirstPlacementFit(*this);
    observeNotifications();
    m_eClassroomState = eStopped;
    buildContent();
    buildToolbar();
    buildMenus();
    awakeFromNib();
}

TeacherMainWindowController::~TeacherMainWindowController() {
    m_tokenAlertDidClose.reset();
    m_vecTokens.clear();
    if (m_pSplitView)
        m_pSplitView->removeEventFilter(this);
}

// ---- building the window -------------------------------------------------

void TeacherMainWindowController::buildContent() {
    m_pContentView = new QWidget(this);
    auto* pLayout = new QVBoxLayout(m_pContentView);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);

    m_pNotificationAreaView = new QFrame(m_pContentView);
    m_pNotificationAreaView->setFixedHeight(40);
    pLayout->addWidget(m_pNotificationAreaView);

    m_pSplitView = new OrluneSplitView(Qt::Horizontal, m_pContentView);
    m_pSplitView->setChildrenCollapsible(false);
    m_pSidebarView = new QWidget(m_pSplitView);
    auto* pSidebarLayout = new QVBoxLayout(m_pSidebarView);
    pSidebarLayout->setContentsMargins(0, 0, 0, 0);
    if (m_deps.spBrowser && m_deps.spBrowser->view())
        pSidebarLayout->addWidget(m_deps.spBrowser->view());
    m_pMainContentView = new QWidget(m_pSplitView);
    auto* pGridLayout = new QVBoxLayout(m_pMainContentView);
    pGridLayout->setContentsMargins(0, 0, 0, 0);
    if (m_deps.spGrid && m_deps.spGrid->view())
        pGridLayout->addWidget(m_deps.spGrid->view());
    m_pSplitView->addWidget(m_pSidebarView);
    m_pSplitView->addWidget(m_pMainContentView);
    // the grid takes what the window gains or loses; the resize rule below
    // decides the rest
    m_pSplitView->setStretchFactor(0, 0);
    m_pSplitView->setStretchFactor(1, 1);
    pLayout->addWidget(m_pSplitView, 1);
    m_pSplitView->installEventFilter(this);
    connect(m_pSplitView, &QSplitter::splitterMoved, this, [this](int nPosition, int) {
        if (m_bLayingOut)
            return;
        const double dAllowed = std::min(std::max<double>(nPosition, constrainMinCoordinate(0)),
                                         constrainMaxCoordinate(m_pSplitView->width()));
        constrainSplitPosition(nPosition);
        if (dAllowed != nPosition)
            setDividerPosition(dAllowed);
    });

    auto* pStatus = new QWidget(m_pContentView);
    auto* pStatusLayout = new QHBoxLayout(pStatus);
    pStatusLayout->setContentsMargins(8, 2, 8, 2);
    m_pNumberOfStudentsTextField = new QLabel(pStatus);
    m_pZoomSlider = new OrluneSnapToIntSliderCell(Qt::Horizontal, pStatus);
    m_pZoomSlider->setRange(0, 3);
    m_pZoomSlider->setFixedWidth(120);
    connect(m_pZoomSlider, &QSlider::valueChanged, this, [this] { onZoomSliderChanged(); });
    pStatusLayout->addWidget(m_pNumberOfStudentsTextField, 1);
    pStatusLayout->addWidget(m_pZoomSlider);
    pLayout->addWidget(pStatus);

    setCentralWidget(m_pContentView);
}

OrluneToolbarItem* TeacherMainWindowController::addToolbarItem(ToolbarItemId eItem, const QString& strLabel,
                                                               void (TeacherMainWindowController::*action)()) {
    auto* pItem = new OrluneToolbarItem(strLabel, this);
    pItem->setUpdateCommandUI([this](OrluneToolbarItem& item) { UpdateCommandUI(item); });
    // A checkable item has already flipped its check mark by the time it
    // reports the click; the rules set it back from what the action did.
    if (action != nullptr)
        connect(pItem, &QAction::triggered, this,
                [this, action] { performAndRevalidate([this, action] { (this->*action)(); }); });
    m_mapToolbarItems[eItem] = pItem;
    return pItem;
}

void TeacherMainWindowController::buildToolbar() {
    m_pToolbar = new OrluneToolbar(this);
    m_pToolbar->setObjectName(QStringLiteral("toolbar"));
    m_pToolbar->setMovable(false);
    m_pToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pToolbar->setIconSize(QSize(CTeacherImages::kSize, CTeacherImages::kSize));
    addToolBar(m_pToolbar);

    const auto plain = [this](ToolbarItemId eItem, const char* szLabel, void (TeacherMainWindowController::*action)(),
                              bool bCheckable) {
        OrluneToolbarItem* pItem = addToolbarItem(eItem, QString::fromLatin1(szLabel), action);
        pItem->setCheckable(bCheckable);
        m_pToolbar->addAction(pItem);
    };
    // a tool bar item holding a press-and-hold button with its menu
    const auto popUp = [this](ToolbarItemId eItem, const char* szLabel, void (TeacherMainWindowController::*action)(),
                              OrlunePopUpButton*& rpButton) {
        OrluneToolbarItem* pItem = addToolbarItem(eItem, QString::fromLatin1(szLabel), nullptr);
        rpButton = new OrlunePopUpButton(m_pToolbar);
        rpButton->setText(pItem->text());
        rpButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        rpButton->setIconSize(QSize(CTeacherImages::kSize, CTeacherImages::kSize));
        rpButton->setMenu(new QMenu(rpButton));
        connect(rpButton, &QToolButton::clicked, this,
                [this, action] { performAndRevalidate([this, action] { (this->*action)(); }); });
        connect(rpButton->menu(), &QMenu::aboutToShow, this, [this] { validateMenus(); });
        pItem->setDefaultWidget(rpButton);
        m_pToolbar->addAction(pItem);
    };

    plain(ToolbarItemId::eStartClass, "Start Class", &TeacherMainWindowController::onStartStopClass, true);
    popUp(ToolbarItemId::eDemo, "Demo", &TeacherMainWindowController::onDemo, m_pDemoBtn);
    plain(ToolbarItemId::eShowcase, "Showcase", &TeacherMainWindowController::onShowcase, true);
    plain(ToolbarItemId::eControl, "Control", &TeacherMainWindowController::onControl, false);
    plain(ToolbarItemId::eLiveView, "Live View", &TeacherMainWindowController::onLiveView, true);
    plain(ToolbarItemId::eAttention, "Attention", &TeacherMainWindowController::onAttention, true);
    plain(ToolbarItemId::eLockWeb, "Lock Web", &TeacherMainWindowController::onLockWeb, true);
    popUp(ToolbarItemId::eDismissUsers, "Dismiss", &TeacherMainWindowController::onDismissUsers, m_pDismissUsersButton);
    plain(ToolbarItemId::eStop, "Stop", &TeacherMainWindowController::onStop, false);
    plain(ToolbarItemId::eClassroomManager, "Classrooms", &TeacherMainWindowController::onClassroomManager, false);
    plain(ToolbarItemId::eAddStudents, "Add Students", &TeacherMainWindowController::onAddStudents, true);
    // no rule pictures these two; with an icon their labels line up with the rest
    toolbarItem(ToolbarItemId::eControl)->setIcon(CTeacherImages::icon(QStringLiteral("remote_control")));
    toolbarItem(ToolbarItemId::eStop)->setIcon(CTeacherImages::icon(QStringLiteral("stop_all")));

    QMenu* pDemoMenu = m_pDemoBtn->menu();
    QAction* pFull = addMenuItem(pDemoMenu, MenuItemId::eDemoPopUpFullScreen, QStringLiteral("Full Screen"), {});
    connect(pFull, &QAction::triggered, this,
            [this, pFull] { performAndRevalidate([this, pFull] { onDemoFullScreenMenuItem(pFull); }); });
    QAction* pWindowed = addMenuItem(pDemoMenu, MenuItemId::eDemoPopUpWindowed, QStringLiteral("In a Window"), {});
    connect(pWindowed, &QAction::triggered, this,
            [this, pWindowed] { performAndRevalidate([this, pWindowed] { onDemoWindowedMenuItem(pWindowed); }); });

    QMenu* pDismissMenu = m_pDismissUsersButton->menu();
    addMenuItem(pDismissMenu, MenuItemId::eDismissUsersToolbar, QStringLiteral("Dismiss"),
                [this] { onDismissUsersMenuItem(); });
    addMenuItem(pDismissMenu, MenuItemId::eRemoveUsersToolbar, QStringLiteral("Remove from Classroom"),
                [this] { onRemoveUsersMenuItem(); });
}

QAction* TeacherMainWindowController::addMenuItem(QMenu* pMenu, MenuItemId eItem, const QString& strTitle,
                                                  std::function<void()> action) {
    QAction* pAction = pMenu->addAction(strTitle);
    // as with the toolbar's items: a tick follows the feature, not the click
    if (action)
        connect(pAction, &QAction::triggered, this,
                [this, action = std::move(action)] { performAndRevalidate(action); });
    m_mapMenuItems[eItem] = pAction;
    return pAction;
}

void TeacherMainWindowController::buildMenus() {
    QMenu* pClassroom = menuBar()->addMenu(QStringLiteral("&Classroom"));
    addMenuItem(pClassroom, MenuItemId::eClassroomNew, QStringLiteral("New Classroom..."), [this] {
        onNewClassroom();
    })->setShortcut(QKeySequence::New);
    addMenuItem(pClassroom, MenuItemId::eClassroomManager, QStringLiteral("Classrooms..."),
                [this] { onMenuClassroomManager(); });
    m_pStartClassMenuItem = pClassroom->addAction(localized(QStringLiteral("ID_BUTTON_START_CLASSROOM")));
    connect(m_pStartClassMenuItem, &QAction::triggered, this, [this] { onStartStopClass(); });
    addMenuItem(pClassroom, MenuItemId::eAddStudents, QStringLiteral("Add Students"), [this] { onAddStudentsMenu(); });
    // Quit is there whatever the classroom does: the quit stops a started
    // classroom itself.
    pClassroom->addSeparator();
    m_pQuitMenuItem = pClassroom->addAction(QStringLiteral("&Quit"));
    m_pQuitMenuItem->setShortcut(QKeySequence::Quit);
    m_pQuitMenuItem->setMenuRole(QAction::QuitRole);
    connect(m_pQuitMenuItem, &QAction::triggered, this, [this] {
        if (m_deps.quit)
            m_deps.quit();
    });

    QMenu* pStudents = menuBar()->addMenu(QStringLiteral("&Students"));
    addMenuItem(pStudents, MenuItemId::eDismissUsers, QStringLiteral("Dismiss"), [this] { onDismissUsersMenuItem(); });
    addMenuItem(pStudents, MenuItemId::eRemoveUsers, QStringLiteral("Remove from Classroom"),
                [this] { onRemoveUsersMenuItem(); });
    pStudents->addSeparator();
    addMenuItem(pStudents, MenuItemId::eShutdown, QStringLiteral("Shut Down..."), [this] { onComputerShutdown(); });
    addMenuItem(pStudents, MenuItemId::eRestart, QStringLiteral("Restart..."), [this] { onComputerRestart(); });
    addMenuItem(pStudents, MenuItemId::eLogOff, QStringLiteral("Log Off..."), [this] { onComputerLogOff(); });
    addMenuItem(pStudents, MenuItemId::eWakeOnLAN, QStringLiteral("Wake Up"), [this] { onWakeOnLAN(); });

    QMenu* pFeatures = menuBar()->addMenu(QStringLiteral("&Features"));
    QAction* pFull = addMenuItem(pFeatures, MenuItemId::eDemoFullScreen, QStringLiteral("Demo Full Screen"), {});
    connect(pFull, &QAction::triggered, this,
            [this, pFull] { performAndRevalidate([this, pFull] { onDemoFullScreenMenuItem(pFull); }); });
    QAction* pWindowed = addMenuItem(pFeatures, MenuItemId::eDemoWindowed, QStringLiteral("Demo in a Window"), {});
    connect(pWindowed, &QAction::triggered, this,
            [this, pWindowed] { performAndRevalidate([this, pWindowed] { onDemoWindowedMenuItem(pWindowed); }); });
    addMenuItem(pFeatures, MenuItemId::eShowcase, QStringLiteral("Showcase"), [this] { onShowcaseMenuItem(); });
    addMenuItem(pFeatures, MenuItemId::eLiveView, QStringLiteral("Live View"), [this] { onLiveViewMenuItem(); });
    addMenuItem(pFeatures, MenuItemId::eAttention, QStringLiteral("Attention"), [this] { onAttentionMenuItem(); });
    addMenuItem(pFeatures, MenuItemId::eLockWeb, QStringLiteral("Lock Web"), [this] { onLockWebMenuItem(); });

    for (QMenu* pMenu : {pClassroom, pStudents, pFeatures}) {
        m_vecMenus.push_back(pMenu);
        connect(pMenu, &QMenu::aboutToShow, this, [this] { validateMenus(); });
    }

    // Help is there whatever the classroom does, so no rule turns it off.
    QMenu* pHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    m_pHelpMenuItem = pHelp->addAction(QStringLiteral("Orlune Teacher Help"));
    m_pHelpMenuItem->setShortcut(QKeySequence::HelpContents);
    connect(m_pHelpMenuItem, &QAction::triggered, this, [this] {
        if (m_deps.showHelp)
            m_deps.showHelp();
    });
    pHelp->addSeparator();
    m_pAboutMenuItem = pHelp->addAction(QStringLiteral("About Orlune Teacher"));
    m_pAboutMenuItem->setMenuRole(QAction::AboutRole);
    connect(m_pAboutMenuItem, &QAction::triggered, this, [this] { showAbout(); });
}

void TeacherMainWindowController::showAbout() {
    // Modeless: the classroom goes on while it is open.
    if (!m_pAboutBox) {
        auto* pBox = new QMessageBox(QMessageBox::Information, QStringLiteral("About Orlune Teacher"),
                                     QStringLiteral("Orlune Teacher"), QMessageBox::Ok, this);
        pBox->setInformativeText(QStringLiteral("Version %1").arg(m_deps.strVersion));
        pBox->setIconPixmap(CTeacherImages::icon(QStringLiteral("classroom_manager_active")).pixmap(64, 64));
        pBox->setAttribute(Qt::WA_DeleteOnClose);
        pBox->setModal(false);
        // The box sizes itself to its texts, not to its title: a spacer as
        // wide as the title needs keeps the whole title in the frame.
        if (auto* pGrid = qobject_cast<QGridLayout*>(pBox->layout())) {
            pGrid->addItem(
                new QSpacerItem(TitleFitWidth(pBox->windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                pGrid->rowCount(), 0, 1, pGrid->columnCount());
        }
        m_pAboutBox = pBox;
    }
    m_pAboutBox->show();
    m_pAboutBox->raise();
    m_pAboutBox->activateWindow();
}

void TeacherMainWindowController::awakeFromNib() {
    m_eClassroomState = eStopped;
    m_bClassroomOpen = false;
    setWindowTitle(localized(QStringLiteral("ID_WINDOW_TITLE")));
    // the faces of a running demo
    m_pDemoBtn->setAlternateImage(CTeacherImages::icon(QStringLiteral("demo_selected")));
    m_pDemoBtn->setImageHover(CTeacherImages::icon(QStringLiteral("demo_active_hover")));
    m_pDemoBtn->setAlternateImageHover(CTeacherImages::icon(QStringLiteral("demo_selected_hover")));
    m_pDismissUsersButton->setImageHover(CTeacherImages::icon(QStringLiteral("dismiss_active_arrow")));
    m_pDismissUsersButton->setAlternateImageHover(CTeacherImages::icon(QStringLiteral("dismiss_active_arrow")));
    hideNotificationArea(true);
    const std::optional<double> dStored =
        m_deps.readDividerPosition ? m_deps.readDividerPosition() : std::optional<double>();
    m_nDividerPosition = dStored ? *dStored : width() / 3.0;
    setDividerPosition(m_nDividerPosition);
    updateNumberOfStudentsTextField();
    m_bEmptyClassroomAlertIsClosedByUser = false;
    validateVisibleItems();
}

void TeacherMainWindowController::observeNotifications() {
    const auto observe = [this](const QString& strName,
                                void (TeacherMainWindowController::*handler)(const COrluneNotification&)) {
        m_vecTokens.push_back(m_deps.spCenter->addObserver(
            strName, nullptr, [this, handler](const COrluneNotification& n) { (this->*handler)(n); }));
    };
    observe(tn::kStartClassroom, &TeacherMainWindowController::notificationStartClassroom);
    observe(tn::kClassroomStateChanged, &TeacherMainWindowController::notificationClassroomStateChanged);
    observe(tn::kOpenClassroom, &TeacherMainWindowController::notificationOpenClassroom);
    observe(tn::kOpenClassroomDone, &TeacherMainWindowController::notificationOpenClassroomDone);
    observe(QStringLiteral("NotificationStudentSelected"), &TeacherMainWindowController::notificationStudentSelected);
    observe(tn::kClassroomUpdated, &TeacherMainWindowController::notificationClassroomUpdated);
    observe(tn::kFeaturesChanged, &TeacherMainWindowController::notificationFeaturesChanged);
    observe(tn::kDemoScreenTooLarge, &TeacherMainWindowController::notificationDemoScreenTooLarge);
}

// ---- set-up and queries ----------------------------------------------------

void TeacherMainWindowController::setClassroomActionsDelegate(std::shared_ptr<TeacherClassroomActionsDelegate> sp) {
    m_pActions = std::move(sp);
}

void TeacherMainWindowController::setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> sp) {
    m_pManager = std::move(sp);
}

void TeacherMainWindowController::setCurrentClassroomId(const QString& strId) {
    m_strCurrentClassroomId = strId;
    updateClassroomManagerWindow();
}

void TeacherMainWindowController::setCurrentClassroomName(const QString& strName) {
    m_strCurrentClassroomName = strName;
    updateMainWindowTitleBar();
}

void TeacherMainWindowController::updateClassroomManagerWindow() {
    if (m_pClassroomManageWindowController)
        m_pClassroomManageWindowController->setCurrentClassroom(m_strCurrentClassroomId, m_bClassroomOpen,
                                                                IsClassroomStarted());
}

QStringList TeacherMainWindowController::getMachineNamesToFilterOut() const {
    QStringList names;
    if (m_deps.spGrid)
        names = m_deps.spGrid->getStudentNames();
    if (m_pActions) {
        const QString strTeacher = m_pActions->getTeacherMachineName();
        if (!strTeacher.isNull())
            names.append(strTeacher);
    }
    return names;
}

unsigned TeacherMainWindowController::getClassroomStudentsCount() const {
    return m_pManager ? m_pManager->getClassroomStudentsCount(m_strCurrentClassroomId) : 0;
}

void TeacherMainWindowController::updateThumbnailImageSize(const QSizeF& size) {
    if (m_pActions)
        m_pActions->setThumbnailSize(static_cast<int>(size.width()), static_cast<int>(size.height()));
}

void TeacherMainWindowController::numberOfStudentstChanged(bool bRemoved) {
    validateVisibleItems();
    updateNumberOfStudentsTextField();
    displayEmptyClassroomAlert();
    if (!m_bAddStudentsActive)
        return;
    if (bRemoved)
        refreshNetworkBrowserCollectionView();
    else if (m_deps.spBrowser)
        m_deps.spBrowser->filterOut();
}

void TeacherMainWindowController::numberOfSelectedStudentsChanged(unsigned nSelected) {
    m_pDismissUsersButton->setImage(
        CTeacherImages::icon(nSelected > 0 ? QStringLiteral("dismiss_active") : QStringLiteral("dismiss_inactive")));
    toolbarItem(ToolbarItemId::eDismissUsers)->setEnabled(nSelected > 0);
    // Showcase, live view and the power commands depend on the selection too,
    // and nothing else revalidates the toolbar and the menus after a click in
    // the grid.
    validateVisibleItems();
    updateNumberOfStudentsTextField();
    LogInfo("Number of selected students " + std::to_string(nSelected));
}

// ---- actions -------------------------------------------------------------

void TeacherMainWindowController::onStartStopClass() {
    ORLUNE_GUARDED_VOID([&] {
        if (IsClassroomStarted()) {
            recordHitEvent(ActionSourceMainToolbar, QStringLiteral("stopClass"), QString(), 0);
            stopClassroom();
        } else {
            recordHitEvent(ActionSourceMainToolbar, QStringLiteral("startClass"), QString(), 0);
            const unsigned nStartsBefore = m_nClassStartsAnnounced;
            if (!m_bClassroomOpen)
                openClassroom();
            // The hub starts the classroom it opens. Asking again would reach
            // the core while that start is under way, which it refuses with an
            // error; the students still need the grid's thumbnail size.
            if (m_nClassStartsAnnounced == nStartsBefore)
                startClassroom();
            else
                sendGridThumbnailSize();
        }
        updateNumberOfStudentsTextField();
    });
}

void TeacherMainWindowController::onDemo() {
    ToggleDemoFeature(ActionSourceMainToolbar);
}

void TeacherMainWindowController::onDemoFullScreenMenuItem(QAction* pSender) {
    const int nSource = pSender == menuItem(MenuItemId::eDemoFullScreen)        ? ActionSourceMainMenu
                        : pSender == menuItem(MenuItemId::eDemoPopUpFullScreen) ? ActionSourceMainToolbar
                                                                                : 0;
    ToggleDemoFeatureWithDisplayOption(kDisplayFullScreen, nSource, QString());
}

void TeacherMainWindowController::onDemoWindowedMenuItem(QAction* pSender) {
    const int nSource = pSender == menuItem(MenuItemId::eDemoWindowed)        ? ActionSourceMainMenu
                        : pSender == menuItem(MenuItemId::eDemoPopUpWindowed) ? ActionSourceMainToolbar
                                                                              : 0;
    ToggleDemoFeatureWithDisplayOption(kDisplayWindow, nSource, QString());
}

void TeacherMainWindowController::onAddStudents() {
    toggleAddStudentsView(ActionSourceMainToolbar);
    displayEmptyClassroomAlert();
}

void TeacherMainWindowController::onAddStudentsMenu() {
    toggleAddStudentsView(ActionSourceMainMenu);
    displayEmptyClassroomAlert();
}

bool TeacherMainWindowController::confirm(const QString& strMessageKey, const QString& strButtonKey, int nCount) {
    if (!m_deps.spAlertPresenter)
        m_deps.spAlertPresenter = std::make_shared<CMessageBoxAlertPresenter>(this);
    const QString strMessage =
        nCount >= 0 ? CTeacherLocalizedText::countText(strMessageKey, nCount) : localized(strMessageKey);
    const int nAnswer = m_deps.spAlertPresenter->runModal(
        strMessage, {localized(QStringLiteral("ID_BUTTON_CANCEL")), localized(strButtonKey)});
    return nAnswer == 1;
}

void TeacherMainWindowController::onComputerShutdown() {
    ORLUNE_GUARDED_VOID([&] {
        // it ends whatever the students had open
        if (!confirm(QStringLiteral("ID_CONFIRM_SHUTDOWN"), QStringLiteral("ID_BUTTON_SHUTDOWN")))
            return;
        if (m_pActions)
            m_pActions->computerShutdown();
        recordHitEvent(ActionSourceMainMenu, QStringLiteral("computerShutdown"), QString(), 0);
    });
}

void TeacherMainWindowController::onComputerRestart() {
    ORLUNE_GUARDED_VOID([&] {
        if (!confirm(QStringLiteral("ID_CONFIRM_RESTART"), QStringLiteral("ID_BUTTON_RESTART")))
            return;
        if (m_pActions)
            m_pActions->computerRestart();
        recordHitEvent(ActionSourceMainMenu, QStringLiteral("computerRestart"), QString(), 0);
    });
}

void TeacherMainWindowController::onComputerLogOff() {
    ORLUNE_GUARDED_VOID([&] {
        if (!confirm(QStringLiteral("ID_CONFIRM_LOG_OFF"), QStringLiteral("ID_BUTTON_LOG_OFF")))
            return;
        if (m_pActions)
            m_pActions->computerLogOff();
        recordHitEvent(ActionSourceMainMenu, QStringLiteral("computerLogOff"), QString(), 0);
    });
}

void TeacherMainWindowController::onWakeOnLAN() {
    if (m_pActions)
        m_pActions->wakeOnLAN();
    recordHitEvent(ActionSourceMainMenu, QStringLiteral("wakeOnLAN"), QString(), 0);
}

void TeacherMainWindowController::onDismissUsers() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_deps.spGrid)
            return;
        TemporarilyDismissStudents(m_deps.spGrid->getSelectedStudentsInfo(false), ActionSourceMainToolbar);
        PermanentlyRemoveStudents(m_deps.spGrid->getSelectedStudentsInfo(true), ActionSourceMainToolbar);
        UpdateGUIElements(true);
    });
}

void TeacherMainWindowController::onDismissUsersMenuItem() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_deps.spGrid)
            return;
        TemporarilyDismissStudents(m_deps.spGrid->getSelectedStudentsInfo(false), ActionSourceMainMenu);
        UpdateGUIElements(false);
    });
}

void TeacherMainWindowController::onRemoveUsersMenuItem() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_deps.spGrid)
            return;
        PermanentlyRemoveStudents(m_deps.spGrid->getSelectedStudentsInfo(true), ActionSourceMainMenu);
        UpdateGUIElements(true);
    });
}

// ---- classroom operations ----------------------------------------------

void TeacherMainWindowController::openClassroom() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pManager) {
            LogError("TeacherMainWindowController: openClassroom - invalid m_pClassroomManagerDelegate");
            return;
        }
        const auto found = [this](const QString& strId) { return !strId.isEmpty() && m_pManager->getClassroom(strId); };
        if (!found(m_strCurrentClassroomId)) {
            const QString strDefault = m_pManager->getDefaultClassroomId();
            if (found(strDefault)) {
                setCurrentClassroomId(strDefault);
            } else if (!m_pManager->getClassroomList().isEmpty()) {
                toolbarItem(ToolbarItemId::eStartClass)->setChecked(false);
                displayClassroomManager(ActionSourceNone);
                return;
            } else {
                openNewClassroomWindow();
                // The application quit while that window was up (the window
                // closed, the hub's core gone): there is nothing left to open.
                if (m_bClosed)
                    return;
                const QString strNewDefault = m_pManager->getDefaultClassroomId();
                if (!found(strNewDefault)) {
                    displayClassroomManager(ActionSourceNone);
                    return;
                }
                setCurrentClassroomId(strNewDefault);
            }
        }
        m_pManager->openClassroom(m_strCurrentClassroomId, false);
    });
}

bool TeacherMainWindowController::startClassroom() {
    return ORLUNE_GUARDED(false, [&] {
        if (m_strCurrentClassroomId.isEmpty())
            return false;
        if (!m_pActions) {
            LogError("TeacherMainWindowController onStartClass - m_pClassroomActionsDelegate is null");
            return false;
        }
        const bool bStarted = m_pActions->startClassroom(m_strCurrentClassroomId);
        sendGridThumbnailSize();
        return bStarted;
    });
}

void TeacherMainWindowController::sendGridThumbnailSize() {
    // the students send thumbnails of the size the grid shows
    if (m_deps.spGrid)
        updateThumbnailImageSize(m_deps.spGrid->getThumnailImageSize());
}

void TeacherMainWindowController::stopClassroom() {
    ORLUNE_GUARDED_VOID([&] {
        updateMainWindowTitleBar();
        // The selection is let go while its students are still in the
        // classroom: the stop takes the self-joined ones out of it, and a
        // deselection after that would name students the hub no longer has.
        if (m_deps.spGrid)
            m_deps.spGrid->clearSelection();
        if (m_pActions)
            m_pActions->stopClassroom();
        if (m_deps.spGrid) {
            m_deps.spGrid->resetStandartStudents();
            m_deps.spGrid->removeAllStudentsFromClassGUI(true);
        }
    });
}

void TeacherMainWindowController::displayClassroomManager(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pClassroomManageWindowController && m_deps.makeClassroomManager)
            m_pClassroomManageWindowController = m_deps.makeClassroomManager();
        if (!m_pClassroomManageWindowController) {
            LogError("TeacherMainWindowController displayClassroomManager - no classroom manager window");
            return;
        }
        m_pClassroomManageWindowController->setClassroomManagerDelegate(m_pManager);
        if (!m_pClassroomManageWindowController->isWindowVisible())
            m_pClassroomManageWindowController->showWindow(this);
        m_pClassroomManageWindowController->makeKeyAndOrderFront();
        if (m_bClassroomOpen)
            updateClassroomManagerWindow();
        recordHitEvent(nSource, QStringLiteral("classroomManager"), QString(), 0);
    });
}

void TeacherMainWindowController::openNewClassroomWindow() {
    ORLUNE_GUARDED_VOID([&] {
        const auto spWindow = m_deps.makeAddClassroomWindow ? m_deps.makeAddClassroomWindow() : nullptr;
        if (!spWindow) {
            LogError("TeacherMainWindowController openNewClassroomWindow - no new-classroom window");
            return;
        }
        spWindow->setClassroomManagerDelegate(m_pManager);
        spWindow->runModal();
        if (m_pClassroomManageWindowController && !m_bClosed)
            m_pClassroomManageWindowController->refreshContent();
    });
}

// ---- features --------------------------------------------------------------

void TeacherMainWindowController::ToggleDemoFeature(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!IsClassroomStarted())
            return;
        if (m_pActions) {
            if (m_pActions->IsDemoActive()) {
                m_pActions->setDemoActive(false, kDisplayFullScreen, 0);
                recordHitEvent(nSource, QStringLiteral("stopDemo"), QString(), m_nDemoDisplayIndex);
            } else if (nSource == ActionSourceKestrum) {
                m_nDemoDisplayIndex = 0;
                m_pActions->setDemoActive(true, kDisplayFullScreen, 0);
                recordHitEvent(nSource, QStringLiteral("startDemo"), QStringLiteral("fullScreen"), 0);
            } else if (m_deps.spDisplayChooser) {
                QPointer<TeacherMainWindowController> pSelf(this);
                m_deps.spDisplayChooser->selectDisplayForCapture([pSelf, nSource](int nIndex) {
                    if (!pSelf || !pSelf->m_pActions)
                        return;
                    pSelf->m_nDemoDisplayIndex = nIndex;
                    pSelf->m_pActions->setDemoActive(true, kDisplayFullScreen, nIndex);
                    pSelf->recordHitEvent(nSource, QStringLiteral("startDemo"), QStringLiteral("fullScreen"), nIndex);
                    pSelf->validateVisibleItems();
                });
            }
        }
        validateVisibleItems();
    });
}

void TeacherMainWindowController::ToggleDemoFeatureWithDisplayOption(int nDisplayOption, int nSource,
                                                                     const QString& strIndex) {
    ORLUNE_GUARDED_VOID([&] {
        if (!IsClassroomStarted())
            return;
        if (m_pActions) {
            const bool bWindow = nDisplayOption == kDisplayWindow;
            const int nOption = bWindow ? kDisplayWindow : kDisplayFullScreen;
            const QString strLabel = bWindow ? QStringLiteral("windowed") : QStringLiteral("fullScreen");
            // The display of the running demo, whatever started it (the
            // chooser keeps only what it was last asked).
            const int nCurrent = m_nDemoDisplayIndex;
            const bool bSameRunning =
                bWindow ? m_pActions->IsWindowedDemoActive() : m_pActions->IsFullScreenDemoActive();
            const bool bOtherRunning =
                bWindow ? m_pActions->IsFullScreenDemoActive() : m_pActions->IsWindowedDemoActive();
            if (bSameRunning) {
                m_pActions->setDemoActive(false, nOption, nCurrent);
                // only the windowed stop says which demo it stopped
                recordHitEvent(nSource, QStringLiteral("stopDemo"), bWindow ? strLabel : QString(), nCurrent);
            } else if (bOtherRunning) {
                // switches the running demo over
                m_pActions->setDemoActive(true, nOption, nCurrent);
                recordHitEvent(nSource, QStringLiteral("startDemo"), strLabel, nCurrent);
            } else if (nSource == ActionSourceScripting) {
                const int nIndex = LeadingInteger(strIndex);
                m_nDemoDisplayIndex = nIndex;
                m_pActions->setDemoActive(true, nOption, nIndex);
                recordHitEvent(nSource, QStringLiteral("startDemo"), strLabel, nIndex);
            } else if (m_deps.spDisplayChooser) {
                QPointer<TeacherMainWindowController> pSelf(this);
                m_deps.spDisplayChooser->selectDisplayForCapture([pSelf, nSource, nOption, strLabel](int nIndex) {
                    if (!pSelf || !pSelf->m_pActions)
                        return;
                    pSelf->m_nDemoDisplayIndex = nIndex;
                    pSelf->m_pActions->setDemoActive(true, nOption, nIndex);
                    pSelf->recordHitEvent(nSource, QStringLiteral("startDemo"), strLabel, nIndex);
                    pSelf->validateVisibleItems();
                });
            }
        }
        validateVisibleItems();
    });
}

void TeacherMainWindowController::ToggleShowcaseFeature(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!IsClassroomStarted())
            return;
        if (m_pActions) {
            const bool bWasActive = m_pActions->IsShowcaseActive();
            m_pActions->setShowcaseActive(!bWasActive);
            recordHitEvent(nSource, bWasActive ? QStringLiteral("stopShowcase") : QStringLiteral("startShowcase"),
                           QString(), 0);
        }
        validateVisibleItems();
    });
}

void TeacherMainWindowController::ToggleLiveViewFeature(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pActions)
            return;
        const bool bWasActive = m_pActions->IsLiveViewActive();
        m_pActions->setLiveViewActive(!bWasActive);
        recordHitEvent(nSource, bWasActive ? QStringLiteral("stopLiveView") : QStringLiteral("startLiveView"),
                       QString(), 0);
        validateVisibleItems();
    });
}

void TeacherMainWindowController::ToggleAttentionFeature(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pActions)
            return;
        const bool bWasActive = m_pActions->IsAttentionActive();
        m_pActions->setBlankScreenActive(!bWasActive);
        recordHitEvent(nSource, bWasActive ? QStringLiteral("stopAttention") : QStringLiteral("startAttention"),
                       QString(), 0);
        validateVisibleItems();
    });
}

void TeacherMainWindowController::ToggleLockWebActive(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pActions)
            return;
        const bool bWasActive = m_pActions->IsLockWebActive();
        m_pActions->setBlockWebActive(!bWasActive);
        recordHitEvent(nSource, bWasActive ? QStringLiteral("stopLockWeb") : QStringLiteral("startLockWeb"), QString(),
                       0);
        validateVisibleItems();
    });
}

void TeacherMainWindowController::stopAllFeatures(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_pActions)
            m_pActions->stop();
        recordHitEvent(nSource, QStringLiteral("stopAll"), QString(), 0);
        validateVisibleItems();
    });
}

// ---- students --------------------------------------------------------------

void TeacherMainWindowController::removeStudents(const QVariantList& students, bool bTemporary, int nSource) {
    for (const QVariant& student : students) {
        const QVariantMap mapStudent = student.toMap();
        if (m_deps.spGrid)
            m_deps.spGrid->removeStudentFromClassGUI(mapStudent, bTemporary);
        m_pManager->removeStudentFromClassroom(m_strCurrentClassroomId, mapStudent,
                                               bTemporary ? kDismissTemporary : kDismissPermanent);
        m_deps.spCenter->post(tn::kStudentLeave, this, mapStudent);
    }
    recordHitEvent(nSource, QStringLiteral("dismissStudents"), QString(), static_cast<int>(students.size()));
}

void TeacherMainWindowController::TemporarilyDismissStudents(const QVariantList& students, int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_pManager) {
            LogError(
                "TeacherMainWindowController - TemporarilyDismissStudents invalid delegate or selector "
                "(dismissStudent)");
            return;
        }
        removeStudents(students, true, nSource);
    });
}

bool TeacherMainWindowController::PermanentlyRemoveStudents(const QVariantList& students, int nSource) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_pManager) {
            LogError(
                "TeacherMainWindowController - PermanentlyRemoveStudents invalid delegate or selector "
                "(removeStudentFromClassroom)");
            return false;
        }
        // removing takes them out of the stored classroom; one mis-click
        // should not cost the roster
        if (!students.isEmpty() && !confirm(QStringLiteral("ID_CONFIRM_REMOVE_STUDENTS"),
                                            QStringLiteral("ID_BUTTON_REMOVE"), static_cast<int>(students.size()))) {
            LogInfo("TeacherMainWindowController - PermanentlyRemoveStudents cancelled");
            return false;
        }
        removeStudents(students, false, nSource);
        return true;
    });
}

// ---- sidebar ----------------------------------------------------------------

void TeacherMainWindowController::toggleAddStudentsView(int nSource) {
    ORLUNE_GUARDED_VOID([&] {
        m_bAddStudentsActive = !m_bAddStudentsActive;
        m_pSplitView->setShouldHideDivider(!m_bAddStudentsActive);
        if (!m_bAddStudentsActive && m_deps.spBrowser)
            m_deps.spBrowser->clearSelection();
        recordHitEvent(nSource,
                       m_bAddStudentsActive ? QStringLiteral("openAddStudents") : QStringLiteral("closeAddStudents"),
                       QString(), 0);
        updateStudentsView();
    });
}

void TeacherMainWindowController::updateStudentsView() {
    LogDebug("TeacherMainWindowController - updateStudentsView begin");
    m_pSidebarView->setVisible(m_bAddStudentsActive);
    if (m_bAddStudentsActive) {
        if (m_pActions)
            m_pActions->startNetworkDiscovery();
        setDividerPosition(m_nDividerPosition);
    } else {
        if (m_pActions)
            m_pActions->stopNetworkDiscovery();
        if (m_deps.spBrowser) {
            m_nDividerPosition = m_deps.spBrowser->getWidth();
            m_deps.spBrowser->clear();
        }
    }
    if (m_deps.spBrowser)
        m_deps.spBrowser->updateNetworkBrowserCollectionViewContent();
    LogDebug("TeacherMainWindowController - updateStudentsView end");
}

void TeacherMainWindowController::refreshNetworkBrowserCollectionView() {
    if (m_pActions) {
        m_pActions->stopNetworkDiscovery();
        // The new search reports every computer again, and nothing reports
        // the loss of what the stopped one found: the list starts afresh.
        if (m_deps.spBrowser)
            m_deps.spBrowser->forgetFoundMachines();
        m_pActions->startNetworkDiscovery();
    }
    if (m_deps.spBrowser)
        m_deps.spBrowser->updateNetworkBrowserCollectionViewContent();
}

void TeacherMainWindowController::UpdateGUIElements(bool bRefresh) {
    validateVisibleItems();
    if (bRefresh && m_bAddStudentsActive)
        refreshNetworkBrowserCollectionView();
}

void TeacherMainWindowController::activateApp(int nSource) {
    show();
    raise();
    activateWindow();
    if (m_deps.activateApplication)
        m_deps.activateApplication();
    recordHitEvent(nSource, QStringLiteral("activateApp"), QString(), 0);
}

// ---- in-window alert --------------------------------------------------------

void TeacherMainWindowController::displayEmptyClassroomAlert() {
    ORLUNE_GUARDED_VOID([&] {
        // Whenever the grid is empty (again: the last student was dismissed
        // or left, or the class stopped and its guests went), the strip offers
        // to add students, unless the teacher closed it.
        const unsigned nStudents = m_deps.spGrid ? m_deps.spGrid->getNumberOfStudents() : 0;
        const bool bDue =
            m_bClassroomOpen && nStudents == 0 && !m_bAddStudentsActive && !m_bEmptyClassroomAlertIsClosedByUser;
        if (!bDue) {
            if (m_pModelessAlert && m_pModelessAlert->getAlertString() == localized(kEmptyClassroomAlert))
                m_pModelessAlert->close();
            return;
        }
        QPointer<TeacherMainWindowController> pSelf(this);
        OrluneModelessAlerts::displayModelessAlert(
            m_pModelessAlert, m_pContentView, localized(kEmptyClassroomAlert),
            localized(QStringLiteral("ID_EMPTY_CLASSROOM_ACTION")),
            [pSelf] {
                if (pSelf)
                    pSelf->toggleAddStudentsView(ActionSourceModelessAlert);
            },
            localized(QStringLiteral("ID_CLOSE")), nullptr, false, m_deps.spCenter);
        m_tokenAlertDidClose =
            m_deps.spCenter->addObserver(OrluneModelessAlerts::kNotificationAlertDidClose, m_pModelessAlert.get(),
                                         [this](const COrluneNotification& n) { modelessAlertDidClose(n); });
    });
}

void TeacherMainWindowController::modelessAlertDidClose(const COrluneNotification& notification) {
    m_tokenAlertDidClose.reset();
    if (!m_pModelessAlert || notification.pSender != m_pModelessAlert.get())
        return;
    if (m_pModelessAlert->getAlertString() == localized(kEmptyClassroomAlert))
        m_bEmptyClassroomAlertIsClosedByUser = m_pModelessAlert->isClosedByUser();
    m_pModelessAlert.reset();
}

void TeacherMainWindowController::hideNotificationArea(bool bHide) {
    // the split's top follows the area in the layout
    m_pNotificationAreaView->setVisible(!bHide);
}

// ---- notifications ---------------------------------------------------------

void TeacherMainWindowController::notificationStartClassroom(const COrluneNotification& n) {
    ++m_nClassStartsAnnounced;
    setCurrentClassroomId(n.mapInfo.value(tn::kClassroomGUID).toString());
    setCurrentClassroomName(n.mapInfo.value(tn::kClassroomName).toString());
}

void TeacherMainWindowController::notificationClassroomStateChanged(const COrluneNotification& n) {
    m_eClassroomState = static_cast<ClassroomState>(n.mapInfo.value(tn::kClassroomState).toUInt());
    validateVisibleItems();
    // The line depends on the state: the one written when Start or Stop was
    // clicked is stale once the transition ends.
    updateNumberOfStudentsTextField();
    updateClassroomManagerWindow();
}

void TeacherMainWindowController::notificationOpenClassroom(const COrluneNotification& n) {
    if (m_deps.spGrid)
        m_deps.spGrid->removeAllStudentsFromClassGUI(false);
    m_bClassroomOpen = true;
    setCurrentClassroomId(n.mapInfo.value(tn::kClassroomGUID).toString());
    setCurrentClassroomName(n.mapInfo.value(tn::kClassroomName).toString());
    validateVisibleItems();
    updateClassroomManagerWindow();
}

void TeacherMainWindowController::notificationOpenClassroomDone(const COrluneNotification&) {
    displayEmptyClassroomAlert();
    UpdateGUIElements(true);
}

void TeacherMainWindowController::notificationStudentSelected(const COrluneNotification& n) {
    if (!IsClassroomStarted() || m_strCurrentClassroomId.isEmpty() || !n.mapInfo.contains(QStringLiteral("StudentID")))
        return;
    if (!m_pActions) {
        LogError("TeacherMainWindowController notificationStudentSelected - invalid TeacherClassroomActionsDelegate");
        return;
    }
    m_pActions->setStudentIsSelected(n.mapInfo.value(QStringLiteral("Selection")).toBool(),
                                     n.mapInfo.value(QStringLiteral("StudentID")).toString(), m_strCurrentClassroomId);
}

void TeacherMainWindowController::notificationFeaturesChanged(const COrluneNotification&) {
    validateVisibleItems();
    // What the alert of a refused demo says no longer holds once one runs.
    if (m_pModelessAlert && !m_strDemoRefusedAlert.isEmpty() &&
        m_pModelessAlert->getAlertString() == m_strDemoRefusedAlert && m_pActions && m_pActions->IsDemoActive())
        m_pModelessAlert->close();
}

void TeacherMainWindowController::notificationDemoScreenTooLarge(const COrluneNotification& n) {
    m_strDemoRefusedAlert = localized(QStringLiteral("ID_ALERT_DEMO_SCREEN_TOO_LARGE"))
                                .arg(n.mapInfo.value(tn::kScreenWidth).toUInt())
                                .arg(n.mapInfo.value(tn::kScreenHeight).toUInt());
    OrluneModelessAlerts::displayModelessAlert(m_pModelessAlert, m_pContentView, m_strDemoRefusedAlert, QString(),
                                               nullptr, localized(QStringLiteral("ID_CLOSE")), nullptr, false,
                                               m_deps.spCenter);
    m_tokenAlertDidClose =
        m_deps.spCenter->addObserver(OrluneModelessAlerts::kNotificationAlertDidClose, m_pModelessAlert.get(),
                                     [this](const COrluneNotification& closed) { modelessAlertDidClose(closed); });
}

void TeacherMainWindowController::notificationClassroomUpdated(const COrluneNotification& n) {
    if (n.mapInfo.value(tn::kClassroomGUID).toString() == m_strCurrentClassroomId)
        setCurrentClassroomName(n.mapInfo.value(tn::kClassroomName).toString());
}

// ---- keypad and hits -----------------------------------------------------

void TeacherMainWindowController::HIDKeyInput(int nKeyValue) {
    ORLUNE_GUARDED_VOID([&] {
        switch (nKeyValue) {
            case 104:
                LogInfo("TeacherMainWindowController: HIDKeyInputBlock - Demo");
                ToggleDemoFeature(ActionSourceKestrum);
                break;
            case 105:
                LogInfo("TeacherMainWindowController: HIDKeyInputBlock - Stop");
                stopAllFeatures(ActionSourceKestrum);
                break;
            case 107:
                LogInfo("TeacherMainWindowController: HIDKeyInputBlock - Lock Web");
                ToggleLockWebActive(ActionSourceKestrum);
                break;
            case 112:
                LogInfo("TeacherMainWindowController: HIDKeyInputBlock - Blank");
                ToggleAttentionFeature(ActionSourceKestrum);
                break;
            case 114:
                LogInfo("TeacherMainWindowController: HIDKeyInputBlock - My Classroom");
                activateApp(ActionSourceKestrum);
                break;
            default:
                WriteSystemLog("unknown HID value");
                break;
        }
    });
}

void TeacherMainWindowController::recordHitEvent(int nSource, const QString& strAction, const QString& strLabel,
                                                 int nValue) {
    QString strCategory;
    switch (nSource) {
        case ActionSourceNone:
            return;
        case ActionSourceMainToolbar:
            strCategory = QStringLiteral("mainToolbar");
            break;
        case ActionSourceMainMenu:
            strCategory = QStringLiteral("mainMenu");
            break;
        case ActionSourceModelessAlert:
            strCategory = QStringLiteral("modelessAlert");
            break;
        case ActionSourceKestrum:
            strCategory = QStringLiteral("kestrum");
            break;
        default:
            LogError("TeacherMainWindowController recordHitEvent the action source" + std::to_string(nSource) +
                     " is not an analytics category");
            return;
    }
    if (m_pActions)
        m_pActions->recordHitEvent(strCategory, strAction, strLabel, nValue);
}

// ---- zoom --------------------------------------------------------------------

void TeacherMainWindowController::updateControlsFromPreferences() {
    if (m_pActions)
        m_eThumbnailZoomLevel = m_pActions->getThumbnailZoomLevel();
    {
        const QSignalBlocker block(m_pZoomSlider);
        m_pZoomSlider->setValue(m_eThumbnailZoomLevel);
    }
    changeStudentItemPrototype();
}

void TeacherMainWindowController::onZoomSliderChanged() {
    const int nValue = m_pZoomSlider->value();
    if (nValue == m_eThumbnailZoomLevel)
        return;
    m_eThumbnailZoomLevel = nValue >= 1 && nValue <= 3 ? nValue : 0;
    changeStudentItemPrototype();
    if (m_pActions)
        m_pActions->setThumbnailZoomLevel(m_eThumbnailZoomLevel);
}

void TeacherMainWindowController::changeStudentItemPrototype() {
    if (!m_deps.spGrid)
        return;
    m_deps.spGrid->changeStudentItemPrototype();
    const double dGridMin = m_deps.spGrid->getMinWidth();
    if (m_bAddStudentsActive && dGridMin > m_pMainContentView->width())
        setDividerPosition(width() - dGridMin - dividerThickness());
}

// ---- layout ------------------------------------------------------------------

double TeacherMainWindowController::dividerThickness() const {
    return m_pSplitView->shouldHideDivider() ? 0 : m_pSplitView->handleWidth();
}

void TeacherMainWindowController::setDividerPosition(double dPosition) {
    const int nTotal = m_pSplitView->width() - static_cast<int>(dividerThickness());
    const int nSidebar = std::max(0, static_cast<int>(dPosition));
    m_bLayingOut = true;
    m_pSplitView->setSizes({nSidebar, std::max(0, nTotal - nSidebar)});
    m_bLayingOut = false;
}

double TeacherMainWindowController::constrainMinCoordinate(double dProposedMin) const {
    return std::max(dProposedMin, m_deps.spBrowser ? m_deps.spBrowser->getMinWidth() : 0.0);
}

double TeacherMainWindowController::constrainMaxCoordinate(double dProposedMax) const {
    const double dWidth = width();
    const double dThickness = dividerThickness();
    const double dGridMin = m_deps.spGrid ? m_deps.spGrid->getMinWidth() : 0.0;
    return dWidth - dThickness - dProposedMax >= dGridMin ? dProposedMax : dWidth - dThickness - dGridMin;
}

double TeacherMainWindowController::constrainSplitPosition(double dProposed) {
    // the teacher chose a width; no saved width comes back any more
    m_bShouldRestoreSidebarWidth = false;
    return dProposed;
}

TeacherMainWindowController::CSplitLayout TeacherMainWindowController::ResizeSplit(const CSplitLayout& before,
                                                                                   double dOldWidth, double dNewWidth,
                                                                                   double dGridMinWidth) {
    CSplitLayout after = before;
    if (dNewWidth >= dOldWidth) {
        double dGrow = dNewWidth - dOldWidth;
        if (after.bShouldRestoreSidebarWidth) {
            const double dMissing = after.dSavedSidebarWidth - after.dSidebarWidth;
            if (dMissing > dGrow) {
                after.dSidebarWidth += dGrow;
                dGrow = 0;
            } else {
                after.dSidebarWidth = after.dSavedSidebarWidth;
                after.bShouldRestoreSidebarWidth = false;
                dGrow -= std::max(0.0, dMissing);
            }
        }
        after.dGridWidth += dGrow;
        return after;
    }
    const double dShrink = dOldWidth - dNewWidth;
    if (after.dGridWidth - dShrink >= dGridMinWidth) {
        after.dGridWidth -= dShrink;
        return after;
    }
    const double dSidebarLoss = dShrink - (after.dGridWidth - dGridMinWidth);
    if (!after.bShouldRestoreSidebarWidth) {
        after.bShouldRestoreSidebarWidth = true;
        after.dSavedSidebarWidth = after.dSidebarWidth;
    }
    after.dGridWidth = dGridMinWidth;
    after.dSidebarWidth = std::max(0.0, after.dSidebarWidth - dSidebarLoss);
    return after;
}

void TeacherMainWindowController::resizeSubviewsWithOldSize(double dOldWidth) {
    const double dNewWidth = m_pSplitView->width();
    if (!m_bAddStudentsActive) {
        m_bLayingOut = true;
        m_pSplitView->setSizes({0, static_cast<int>(dNewWidth)});
        m_bLayingOut = false;
        return;
    }
    const QList<int> sizes = m_pSplitView->sizes();
    if (sizes.size() != 2)
        return;
    CSplitLayout before;
    before.dSidebarWidth = sizes[0];
    before.dGridWidth = dOldWidth - dividerThickness() - sizes[0];
    before.bShouldRestoreSidebarWidth = m_bShouldRestoreSidebarWidth;
    before.dSavedSidebarWidth = m_nSidebarWidth;
    const CSplitLayout after =
        ResizeSplit(before, dOldWidth, dNewWidth, m_deps.spGrid ? m_deps.spGrid->getMinWidth() : 0.0);
    m_bShouldRestoreSidebarWidth = after.bShouldRestoreSidebarWidth;
    m_nSidebarWidth = after.dSavedSidebarWidth;
    m_bLayingOut = true;
    m_pSplitView->setSizes({static_cast<int>(after.dSidebarWidth), static_cast<int>(after.dGridWidth)});
    m_bLayingOut = false;
}

bool TeacherMainWindowController::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // the split's own share-out follows; with the sizes set here it has
    // nothing left to share
    if (pWatched == m_pSplitView && pEvent->type() == QEvent::Resize && !m_bLayingOut) {
        const auto* pResize = static_cast<QResizeEvent*>(pEvent);
        if (pResize->oldSize().width() > 0)
            resizeSubviewsWithOldSize(pResize->oldSize().width());
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

// ---- life cycle --------------------------------------------------------------

void TeacherMainWindowController::windowDidBecomeMain() {
    if (m_bBecameMain)
        return;
    m_bBecameMain = true;
    // lays the window out with the sidebar closed
    m_bAddStudentsActive = true;
    toggleAddStudentsView(ActionSourceNone);
}

void TeacherMainWindowController::windowWillClose() {
    if (m_bAddStudentsActive && m_deps.spBrowser)
        m_nDividerPosition = m_deps.spBrowser->getWidth();
    if (m_deps.writeDividerPosition)
        m_deps.writeDividerPosition(m_nDividerPosition);
}

void TeacherMainWindowController::closeEvent(QCloseEvent* pEvent) {
    m_bClosed = true;
    windowWillClose();
    QMainWindow::closeEvent(pEvent);
}

bool TeacherMainWindowController::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::WindowActivate)
        windowDidBecomeMain();
    return QMainWindow::event(pEvent);
}

// ---- toolbar and menu rules -----------------------------------------------

TeacherUIInputs TeacherMainWindowController::uiInputs() const {
    TeacherUIInputs in;
    in.eClassroomState = m_eClassroomState;
    in.bClassroomOpen = m_bClassroomOpen;
    in.bAddStudentsActive = m_bAddStudentsActive;
    if (const auto& spGrid = m_deps.spGrid) {
        in.nStudents = spGrid->getNumberOfStudents();
        in.nConnectedStudents = spGrid->classHasConnectedStudents() ? spGrid->getNumberOfConnectedStudents() : 0;
        in.nSelectedConnected = spGrid->getNumberOfSelectedStudents(true);
        in.nSelectedAll = spGrid->getNumberOfSelectedStudents(false);
        in.bSelectedAddedByTeacher = spGrid->hasSelectedStudentsAddedByTeacher(true);
        in.bSelectedJoinedBySelf = spGrid->hasSelectedStudentsAddedByTeacher(false);
    }
    if (m_pActions) {
        in.bDemoActive = m_pActions->IsDemoActive();
        in.bFullScreenDemoActive = m_pActions->IsFullScreenDemoActive();
        in.bWindowedDemoActive = m_pActions->IsWindowedDemoActive();
        in.bShowcaseActive = m_pActions->IsShowcaseActive();
        in.bLiveViewActive = m_pActions->IsLiveViewActive();
        in.bAttentionActive = m_pActions->IsAttentionActive();
        in.bLockWebActive = m_pActions->IsLockWebActive();
    }
    return in;
}

QPoint TeacherMainWindowController::showcaseWindowOrigin() const {
    // The point names where the window's content goes; the window manager
    // puts its title bar above that. The title bar of the new window is
    // taken to be as high as this one's, so that it too stays off the
    // toolbar.
    const int nTitleBar = std::max(0, geometry().top() - frameGeometry().top());
    return mapToGlobal(QPoint(0, m_pToolbar->mapTo(this, QPoint(0, m_pToolbar->height())).y() + nTitleBar));
}

void TeacherMainWindowController::performAndRevalidate(const std::function<void()>& action) {
    // The window can go while a modal step of the action runs.
    QPointer<TeacherMainWindowController> pSelf(this);
    action();
    if (pSelf)
        validateVisibleItems();
}

void TeacherMainWindowController::validateVisibleItems() {
    m_pToolbar->validateVisibleItems();
    // Qt lets a disabled action's shortcut do nothing, so the menus follow now
    validateMenus();
}

OrluneToolbarItem* TeacherMainWindowController::toolbarItem(ToolbarItemId eItem) const {
    const auto it = m_mapToolbarItems.find(eItem);
    return it == m_mapToolbarItems.end() ? nullptr : it->second;
}

QWidget* TeacherMainWindowController::toolbarButton(ToolbarItemId eItem) const {
    if (eItem == ToolbarItemId::eDemo)
        return m_pDemoBtn;
    if (eItem == ToolbarItemId::eDismissUsers)
        return m_pDismissUsersButton;
    OrluneToolbarItem* pItem = toolbarItem(eItem);
    return pItem ? m_pToolbar->widgetForAction(pItem) : nullptr;
}

QAction* TeacherMainWindowController::menuItem(MenuItemId eItem) const {
    const auto it = m_mapMenuItems.find(eItem);
    return it == m_mapMenuItems.end() ? nullptr : it->second;
}

void TeacherMainWindowController::UpdateCommandUI(OrluneToolbarItem& item) {
    ToolbarItemId eItem = ToolbarItemId::eUnknown;
    for (const auto& [eId, pItem] : m_mapToolbarItems) {
        if (pItem == &item)
            eItem = eId;
    }
    const ToolbarItemUI ui = TeacherUpdateUI::UpdateCommandUI(uiInputs(), eItem);
    OrlunePopUpButton* pPopUp = eItem == ToolbarItemId::eDemo           ? m_pDemoBtn
                                : eItem == ToolbarItemId::eDismissUsers ? m_pDismissUsersButton
                                                                        : nullptr;
    if (ui.bEnabled)
        item.setEnabled(*ui.bEnabled);
    if (ui.strImage) {
        const QIcon icon = CTeacherImages::icon(*ui.strImage);
        if (pPopUp)
            pPopUp->setImage(icon);
        else
            item.setIcon(icon);
    }
    if (ui.bOn) {
        if (pPopUp) {
            pPopUp->setState(*ui.bOn);
            // drawn pressed while on, as the toolbar's own toggle buttons
            pPopUp->setCheckable(true);
            pPopUp->setChecked(*ui.bOn);
        } else {
            item.setCheckable(true);
            item.setChecked(*ui.bOn);
        }
    }
    if (ui.strLabel) {
        item.setText(localized(*ui.strLabel));
        if (pPopUp)
            pPopUp->setText(item.text());
    }
    if (ui.strTooltip) {
        item.setToolTip(localized(*ui.strTooltip));
        if (pPopUp)
            pPopUp->setToolTip(item.toolTip());
    }
}

void TeacherMainWindowController::applyMenuItem(QAction* pAction, MenuItemId eItem, const QString& strAction) {
    const MenuItemUI ui = TeacherUpdateUI::ValidateMenuItem(uiInputs(), eItem, strAction);
    pAction->setEnabled(ui.bEnabled);
    for (const auto& [eChecked, bOn] : ui.checks) {
        if (QAction* pChecked = menuItem(eChecked)) {
            pChecked->setCheckable(true);
            pChecked->setChecked(bOn);
        }
    }
    if (ui.strTitle)
        pAction->setText(localized(*ui.strTitle));
}

void TeacherMainWindowController::validateMenus() {
    for (const auto& [eItem, pAction] : m_mapMenuItems)
        applyMenuItem(pAction, eItem, QString());
    applyMenuItem(m_pStartClassMenuItem, MenuItemId::eOther, QStringLiteral("onStartStopClass:"));
}

void TeacherMainWindowController::updateMainWindowTitleBar() {
    setWindowTitle(TeacherUpdateUI::MainWindowTitle(m_bClassroomOpen, m_strCurrentClassroomName, &localized));
}

void TeacherMainWindowController::updateNumberOfStudentsTextField() {
    m_pNumberOfStudentsTextField->setText(TeacherUpdateUI::NumberOfStudentsText(uiInputs(), &localized));
}

}  // namespace orlune
