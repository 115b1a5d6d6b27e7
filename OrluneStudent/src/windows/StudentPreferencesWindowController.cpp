#include "windows/StudentPreferencesWindowController.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "OrluneVersion.h"
#include "WindowPlacement.h"
#include "queue/OrluneMainQueue.h"
#include "windows/StudentLocalizedText.h"

namespace orlune {

namespace {

QString Text(const char* pKey) {
    return CStudentLocalizedText::text(QString::fromLatin1(pKey));
}

}  // namespace

CStudentPreferencesWindowController::CStudentPreferencesWindowController(QWidget* pParent,
                                                                         CStudentHelperController::Limits helperLimits)
    : QWidget(pParent, Qt::Window), m_helperLimits(helperLimits) {
    m_pToolbar = new QToolBar(this);
    m_pToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pTabView = new QStackedWidget(this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pToolbar);
    pLayout->addWidget(m_pTabView, 1);

    auto* pItems = new QActionGroup(this);
    pItems->setExclusive(true);
    connect(pItems, &QActionGroup::triggered, this, [this](QAction* pItem) { onToolbarClick(pItem); });
    addTab("ID_Preferences_Startup", makeStartupPage());
    addTab("ID_Preferences_About", makeAboutPage());
    for (QAction* pItem : m_vecToolbarItems) {
        pItems->addAction(pItem);
    }
    initTabWithData();
}

CStudentPreferencesWindowController::~CStudentPreferencesWindowController() {
    QObject::disconnect(m_terminateConnection);
    cleanWindow();
}

void CStudentPreferencesWindowController::addTab(const QString& strLabelKey, QWidget* pPage) {
    QAction* pItem = m_pToolbar->addAction(CStudentLocalizedText::text(strLabelKey));
    pItem->setCheckable(true);
    pItem->setData(kFirstTabTag + static_cast<int>(m_vecToolbarItems.size()));
    m_vecToolbarItems.push_back(pItem);
    m_pTabView->addWidget(pPage);
}

QWidget* CStudentPreferencesWindowController::makeStartupPage() {
    auto* pPage = new QWidget;
    auto* pLayout = new QVBoxLayout(pPage);
    pLayout->setContentsMargins(20, 16, 20, 16);
    auto* pTitle = new QLabel(Text("ID_Startup_Title"), pPage);
    pTitle->setWordWrap(true);
    pLayout->addWidget(pTitle);
    m_pRadioGroup = new QButtonGroup(pPage);
    m_pRadioGroup->setExclusive(true);
    // Each choice, in the order of the startup types, with what it does below it.
    const char* const keys[][2] = {{"ID_Startup_Always", "ID_Startup_Always_Text"},
                                   {"ID_Startup_At_Login", "ID_Startup_At_Login_Text"},
                                   {"ID_Startup_Manually", "ID_Startup_Manually_Text"}};
    int nTag = 1;
    for (const auto& key : keys) {
        auto* pRadio = new QRadioButton(Text(key[0]), pPage);
        m_pRadioGroup->addButton(pRadio, nTag++);
        pLayout->addWidget(pRadio);
        auto* pWhat = new QLabel(Text(key[1]), pPage);
        pWhat->setWordWrap(true);
        pWhat->setIndent(24);
        pLayout->addWidget(pWhat);
    }
    pLayout->addStretch(1);
    connect(m_pRadioGroup, &QButtonGroup::idClicked, this, [this](int nId) { onRadioClick(nId); });
    return pPage;
}

QWidget* CStudentPreferencesWindowController::makeAboutPage() {
    auto* pPage = new QWidget;
    auto* pLayout = new QVBoxLayout(pPage);
    pLayout->setContentsMargins(20, 16, 20, 16);
    auto* pName = new QLabel(Text("ID_Application_Name"), pPage);
    QFont nameFont = pName->font();
    nameFont.setBold(true);
    pName->setFont(nameFont);
    pLayout->addWidget(pName);
    pLayout->addWidget(new QLabel(Text("ID_Version").arg(QString::fromUtf8(orlune::kVersion)), pPage));
    pLayout->addStretch(1);
    return pPage;
}

void CStudentPreferencesWindowController::initTabWithData() {
    m_spHelperController = CStudentHelperController::Create(m_helperLimits);
    m_nStartupMode = static_cast<int>(m_spHelperController->startupPreferenceType()) + 1;
    selectRadio(m_nStartupMode);
    QAction* pFirst = m_vecToolbarItems.front();
    pFirst->setChecked(true);
    setWindowTitle(pFirst->text());
    m_pTabView->setCurrentIndex(0);
}

void CStudentPreferencesWindowController::showCentredOver(const QWidget* pOver) {
    if (!testAttribute(Qt::WA_Resized)) {
        // The size Qt would give it at the first show, known now to centre it.
        adjustSize();
    }
    CentreWindow(*this, pOver);
    show();
    raise();
    activateWindow();
}

void CStudentPreferencesWindowController::windowDidPresent() {
    if (!m_spHelperController) {
        m_spHelperController = CStudentHelperController::Create(m_helperLimits);
    }
    if (!m_terminateConnection && QCoreApplication::instance() != nullptr) {
        m_terminateConnection =
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { appWillTerminate(); });
    }
}

void CStudentPreferencesWindowController::selectRadio(int nTag) {
    if (QAbstractButton* pRadio = m_pRadioGroup->button(nTag)) {
        pRadio->setChecked(true);
    }
}

void CStudentPreferencesWindowController::setWaiting(bool bWaiting) {
    m_bWaiting = bWaiting;
    for (QAbstractButton* pRadio : m_pRadioGroup->buttons()) {
        pRadio->setEnabled(!bWaiting);
    }
}

void CStudentPreferencesWindowController::onRadioClick(int nTag) {
    if (nTag == m_nStartupMode || m_bWaiting || nTag < 1 || nTag > 3) {
        return;
    }
    if (!m_spHelperController) {
        m_spHelperController = CStudentHelperController::Create(m_helperLimits);
    }
    setWaiting(true);
    QPointer<CStudentPreferencesWindowController> pSelf(this);
    m_spHelperController->setStartupPreference(static_cast<std::uint8_t>(nTag - 1), [pSelf, nTag](bool bSuccess) {
        if (!pSelf) {
            return;
        }
        pSelf->setWaiting(false);
        if (bSuccess) {
            pSelf->m_nStartupMode = nTag;
            pSelf->selectRadio(nTag);
            if (pSelf->m_onStartupTypeChanged) {
                pSelf->m_onStartupTypeChanged();
            }
        } else {
            pSelf->selectRadio(pSelf->m_nStartupMode);
        }
    });
}

void CStudentPreferencesWindowController::onToolbarClick(QAction* pItem) {
    const int nIndex = pItem->data().toInt() - kFirstTabTag;
    if (nIndex < 0 || nIndex >= m_pTabView->count()) {
        return;
    }
    setWindowTitle(pItem->text());
    m_pTabView->setCurrentIndex(nIndex);
}

void CStudentPreferencesWindowController::closeEvent(QCloseEvent* pEvent) {
    QPointer<CStudentPreferencesWindowController> pSelf(this);
    COrluneMainQueue::Post([pSelf] {
        if (pSelf) {
            pSelf->cleanWindow();
        }
    });
    pEvent->accept();
}

void CStudentPreferencesWindowController::cleanWindow() {
    if (m_spHelperController) {
        m_spHelperController->cleanHelper();
        m_spHelperController.reset();
    }
    // A change given up with the window shows the type still in force.
    if (m_bWaiting) {
        setWaiting(false);
        selectRadio(m_nStartupMode);
    }
}

void CStudentPreferencesWindowController::appWillTerminate() {
    QObject::disconnect(m_terminateConnection);
    m_terminateConnection = {};
    if (m_spHelperController) {
        m_spHelperController->cleanHelper();
        m_spHelperController.reset();
    }
}

}  // namespace orlune
