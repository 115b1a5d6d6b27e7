#include "windows/StudentMainViewController.h"

#include <QScrollArea>

#include <algorithm>
#include <chrono>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "hub/StudentClassroomManager.h"
#include "controls/StudentCustomColors.h"
#include "windows/StudentLocalizedText.h"

namespace orlune {

namespace {

using Hub = CStudentClassroomManager;

QString InfoString(const COrluneNotification& note, const char* pKey) {
    return note.mapInfo.value(QString::fromLatin1(pKey)).toString();
}

}  // namespace

CStudentMainViewController::CStudentMainViewController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                                       QWidget* pParent)
    : QWidget(pParent), m_spCenter(std::move(spCenter)) {
    m_pStatusViewController = new CStudentStatusViewController(m_spCenter, this);
    m_pNotConnectedTextField = new QLabel(this);
    m_pNotConnectedTextField->setAlignment(Qt::AlignCenter);
    m_pNotConnectedTextField->setWordWrap(true);
    m_pAvailableClassesTextField = new QLabel(this);
    m_pAvailableClassesTextField->setAlignment(Qt::AlignCenter);
    m_pAvailableClassesTextField->setWordWrap(true);

    auto* pRows = new QWidget;
    m_pRowsLayout = new QVBoxLayout(pRows);
    m_pRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_pRowsLayout->addStretch(1);
    auto* pScrollView = new QScrollArea(this);
    m_pScrollView = pScrollView;
    pScrollView->setWidgetResizable(true);
    pScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pScrollView->setWidget(pRows);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pStatusViewController);
    pLayout->addWidget(m_pNotConnectedTextField);
    pLayout->addWidget(m_pAvailableClassesTextField);
    pLayout->addWidget(pScrollView, 1);
    // Without rows the list goes; the texts above keep the top of the window.
    m_pEmptySpace = new QWidget(this);
    pLayout->addWidget(m_pEmptySpace, 1);

    const auto observe = [this](const char* pName,
                                void (CStudentMainViewController::*handler)(const COrluneNotification&)) {
        m_vecTokens.push_back(m_spCenter->addObserver(QString::fromLatin1(pName), nullptr,
                                                      [this, handler](const COrluneNotification& note) {
                                                          ORLUNE_GUARDED_VOID([&] { (this->*handler)(note); });
                                                      }));
    };
    observe(Hub::kAddClassroom, &CStudentMainViewController::notificationAddClassroom);
    observe(Hub::kRemoveClassroom, &CStudentMainViewController::notificationRemoveClassroom);
    observe(Hub::kClassroomConnecting, &CStudentMainViewController::classroomConnecting);
    observe(Hub::kClassroomConnected, &CStudentMainViewController::classroomConnected);
    observe(Hub::kClassroomDisconnected, &CStudentMainViewController::classroomDisconnected);
    observe(Hub::kClassroomDisconnecting, &CStudentMainViewController::classroomDisconnecting);
    observe(Hub::kClassroomBarred, &CStudentMainViewController::classroomBarred);

    setStatusDisconnected();
    updateAvailableClassroomsTextField();
}

// The observers go first, so no notification reaches a half-destroyed view.
CStudentMainViewController::~CStudentMainViewController() {
    m_vecTokens.clear();
}

CStudentJoinViewController* CStudentMainViewController::findJoinViewControllerWithId(const QString& strId) const {
    const auto found =
        std::find_if(m_vecTableContents.begin(), m_vecTableContents.end(),
                     [&](const CStudentJoinViewController* pRow) { return pRow->getClassroomId() == strId; });
    return found == m_vecTableContents.end() ? nullptr : *found;
}

void CStudentMainViewController::notificationAddClassroom(const COrluneNotification& note) {
    const QString strId = InfoString(note, Hub::kClassroomId);
    const QString strClassName = InfoString(note, Hub::kClassroomName);
    const QString strTeacherName = InfoString(note, Hub::kTeacherName);
    LogInfo("MainViewController::notificationAddClassroom " + strClassName.toStdString());
    // A classroom announced again (renamed, or a new teacher) keeps one row,
    // so its removal later leaves none behind.
    if (auto* pRow = findJoinViewControllerWithId(strId)) {
        pRow->setClassName(strClassName, strTeacherName);
        sortAndReload();
        return;
    }
    auto* pRow = new CStudentJoinViewController(strId, m_spCenter);
    pRow->setClassName(strClassName, strTeacherName);
    if (const auto bar = m_mapBarEnds.find(strId); bar != m_mapBarEnds.end()) {
        if (bar->second.hasExpired())
            m_mapBarEnds.erase(bar);
        else
            pRow->setBarredFor(static_cast<int>((bar->second.remainingTime() + 999) / 1000));
    }
    // While connecting or disconnecting no row may be joined; a row added then
    // follows the others.
    pRow->enableJoinButton(m_bJoinEnabled);
    m_vecTableContents.push_back(pRow);
    sortAndReload();
    if (m_vecTableContents.size() == 1) {
        updateAvailableClassroomsTextField();
    }
}

void CStudentMainViewController::notificationRemoveClassroom(const COrluneNotification& note) {
    const QString strId = InfoString(note, Hub::kClassroomId);
    const CStudentJoinViewController* pRow = findJoinViewControllerWithId(strId);
    if (pRow == nullptr) {
        return;
    }
    LogInfo("MainViewController::notificationRemoveClassroom " + pRow->getClassName().toStdString());
    removeJoinView(strId);
    if (m_vecTableContents.empty()) {
        updateAvailableClassroomsTextField();
    }
}

bool CStudentMainViewController::applyConnection(const COrluneNotification& note, bool bConnected) {
    const auto has = [&](const char* pKey) {
        return note.mapInfo.value(QString::fromLatin1(pKey)).canConvert<QString>();
    };
    if (!has(Hub::kClassroomName) || !has(Hub::kTeacherName) || !has(Hub::kClassroomId)) {
        LogError(bConnected ? "MainViewController-classroomConnected: null classroom information"
                            : "MainViewController-classroomConnecting: null classroom information");
        return false;
    }
    const QString strId = InfoString(note, Hub::kClassroomId);
    const QString strClassName = InfoString(note, Hub::kClassroomName);
    const QString strTeacherName = InfoString(note, Hub::kTeacherName);
    const bool bOpenEnrollment = note.mapInfo.value(QString::fromLatin1(Hub::kClassroomOpenEnrollment)).toBool();
    if (bConnected) {
        m_pStatusViewController->setStatusConnected(strId, strClassName, strTeacherName, bOpenEnrollment);
    } else {
        m_pStatusViewController->setStatusConnecting(strId, strClassName, strTeacherName, bOpenEnrollment);
    }
    m_pNotConnectedTextField->setHidden(true);
    removeJoinView(strId);
    return true;
}

void CStudentMainViewController::classroomConnecting(const COrluneNotification& note) {
    if (applyConnection(note, false)) {
        enableClassroomJoin(false);
        updateAvailableClassroomsTextField();
    }
}

void CStudentMainViewController::classroomConnected(const COrluneNotification& note) {
    if (applyConnection(note, true)) {
        enableClassroomJoin(true);
        updateAvailableClassroomsTextField();
    }
}

void CStudentMainViewController::classroomDisconnecting(const COrluneNotification&) {
    enableClassroomJoin(false);
    updateAvailableClassroomsTextField();
}

void CStudentMainViewController::classroomDisconnected(const COrluneNotification&) {
    setStatusDisconnected();
    enableClassroomJoin(true);
    updateAvailableClassroomsTextField();
}

void CStudentMainViewController::classroomBarred(const COrluneNotification& note) {
    const std::optional<QString> strId = m_pStatusViewController->classroomId();
    if (!strId)
        return;
    // The teacher refuses a join during the bar with the same dismissal,
    // and keeps the bar's first end: so does the countdown.
    QDeadlineTimer& barEnd = m_mapBarEnds[*strId];
    const bool bRunsOn = !barEnd.hasExpired();
    if (!bRunsOn) {
        const int nSeconds = note.mapInfo.value(QString::fromLatin1(Hub::kBarSeconds)).toInt();
        barEnd = QDeadlineTimer(std::chrono::seconds(nSeconds));
    }
    const int nLeft = static_cast<int>((barEnd.remainingTime() + 999) / 1000);
    LogInfo(std::string("MainViewController::classroomBarred - ") +
            (bRunsOn ? "the bar runs on: " : "the bar starts: ") + std::to_string(nLeft) + " s left");
    if (auto* pRow = findJoinViewControllerWithId(*strId))
        pRow->setBarredFor(nLeft);
}

void CStudentMainViewController::removeJoinView(const QString& strId) {
    const auto found =
        std::find_if(m_vecTableContents.begin(), m_vecTableContents.end(),
                     [&](const CStudentJoinViewController* pRow) { return pRow->getClassroomId() == strId; });
    if (found == m_vecTableContents.end()) {
        return;
    }
    CStudentJoinViewController* pRow = *found;
    m_vecTableContents.erase(found);
    m_pRowsLayout->removeWidget(pRow);
    pRow->hide();
    // The row may be the sender of the notification being delivered.
    pRow->deleteLater();
}

void CStudentMainViewController::enableClassroomJoin(bool bEnable) {
    m_bJoinEnabled = bEnable;
    for (auto* pRow : m_vecTableContents) {
        pRow->enableJoinButton(bEnable);
    }
}

void CStudentMainViewController::setStatusDisconnected() {
    m_pStatusViewController->setStatusDisconnected();
    m_pNotConnectedTextField->setText(CStudentLocalizedText::text(QStringLiteral("ID_Not_Connected")));
    m_pNotConnectedTextField->setToolTip(QString());
    m_pNotConnectedTextField->setHidden(false);
}

void CStudentMainViewController::sortAndReload() {
    std::stable_sort(m_vecTableContents.begin(), m_vecTableContents.end(),
                     [](const CStudentJoinViewController* pLeft, const CStudentJoinViewController* pRight) {
                         return pLeft->lessThan(*pRight);
                     });
    for (auto* pRow : m_vecTableContents) {
        m_pRowsLayout->removeWidget(pRow);
    }
    int nIndex = 0;
    for (auto* pRow : m_vecTableContents) {
        m_pRowsLayout->insertWidget(nIndex++, pRow);
    }
}

void CStudentMainViewController::updateAvailableClassroomsTextField() {
    const bool bConnected = m_pStatusViewController->classroomId().has_value();
    const bool bRows = !m_vecTableContents.empty();
    m_pScrollView->setHidden(!bRows);
    m_pEmptySpace->setHidden(bRows);
    if (!bConnected && bRows) {
        setAvailableText(QStringLiteral("ID_Classrooms_Available_Not_Connected"),
                         CStudentCustomColors::greenTextColor(), true, 14);
        return;
    }
    const QString strKey = bConnected ? (bRows ? QStringLiteral("ID_Classrooms_Available_Connected")
                                               : QStringLiteral("ID_No_Classrooms_Available_Connected"))
                                      : QStringLiteral("ID_No_Classrooms_Available_Not_Connected");
    setAvailableText(strKey, CStudentCustomColors::greyColor(), false, 12);
}

void CStudentMainViewController::setAvailableText(const QString& strKey, const QColor& color, bool bBold,
                                                  int nPixelSize) {
    QFont font(QStringLiteral("Helvetica"));
    font.setBold(bBold);
    font.setItalic(!bBold);
    font.setPixelSize(nPixelSize);
    QPalette palette = m_pAvailableClassesTextField->palette();
    palette.setColor(QPalette::WindowText, color);
    m_pAvailableClassesTextField->setPalette(palette);
    m_pAvailableClassesTextField->setFont(font);
    m_pAvailableClassesTextField->setText(CStudentLocalizedText::text(strKey));
    m_strAvailableClassesKey = strKey;
}

}  // namespace orlune
