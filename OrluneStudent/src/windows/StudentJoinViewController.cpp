#include "windows/StudentJoinViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "hub/StudentClassroomManager.h"
#include "windows/StudentLocalizedText.h"
#include "windows/StudentPictures.h"

namespace orlune {

namespace {

QColor JoinTitleColour() {
    return QColor::fromRgbF(0.38f, 0.67f, 0.34f);
}

}  // namespace

CStudentJoinViewController::CStudentJoinViewController(const QString& strClassroomId,
                                                       std::shared_ptr<COrluneNotificationCenter> spCenter,
                                                       QWidget* pParent)
    : QWidget(pParent), m_strClassroommId(strClassroomId), m_spCenter(std::move(spCenter)) {
    m_pTFClassName = new CElidingLabel(this);
    m_pTFTeacherName = new CElidingLabel(this);
    QFont classFont = m_pTFClassName->font();
    classFont.setBold(true);
    m_pTFClassName->setFont(classFont);
    m_pJoinButton = new CButtonWithHoverState(this);
    m_pJoinButton->setFixedSize(80, 28);
    m_pJoinButton->setImage(CStudentPictures::picture(QStringLiteral("connect_button_normal_state")),
                            CStudentPictures::picture(QStringLiteral("connect_button_click_state")),
                            CStudentPictures::picture(QStringLiteral("connect_button_hover_state")));
    m_pJoinButton->setTitle(CStudentLocalizedText::text(QStringLiteral("ID_Button_Connect")), JoinTitleColour(),
                            Qt::white);
    connect(m_pJoinButton, &QPushButton::clicked, this, [this] { joinButtonClicked(); });
    m_barTick.setInterval(250);
    connect(&m_barTick, &QTimer::timeout, this, [this] { showBarTitle(); });

    auto* pNames = new QVBoxLayout;
    pNames->addWidget(m_pTFClassName);
    pNames->addWidget(m_pTFTeacherName);
    auto* pRow = new QHBoxLayout(this);
    pRow->addLayout(pNames, 1);
    pRow->addWidget(m_pJoinButton);
}

void CStudentJoinViewController::setClassName(const QString& strClassName, const QString& strTeacherName) {
    m_szClassNameText = strClassName;
    m_szTeacherText = strTeacherName;
    m_pTFClassName->setFullText(strClassName);
    m_pTFClassName->setToolTip(strClassName);
    m_pTFTeacherName->setFullText(strTeacherName);
    m_pTFTeacherName->setToolTip(strTeacherName);
}

void CStudentJoinViewController::enableJoinButton(bool bEnable) {
    m_pJoinButton->setEnabled(bEnable);
}

bool CStudentJoinViewController::lessThan(const CStudentJoinViewController& other) const {
    return m_szClassNameText.compare(other.m_szClassNameText, Qt::CaseInsensitive) < 0;
}

QString CStudentJoinViewController::BarredTitle(qint64 nMillisecondsLeft) {
    const qint64 nSeconds = (std::max<qint64>(nMillisecondsLeft, 0) + 999) / 1000;
    const QString strLeft = QStringLiteral("%1:%2").arg(nSeconds / 60).arg(nSeconds % 60, 2, 10, QLatin1Char('0'));
    return CStudentLocalizedText::text(QStringLiteral("ID_Button_Connect_Barred")).arg(strLeft);
}

void CStudentJoinViewController::setBarredFor(int nSeconds) {
    m_barEnd = QDeadlineTimer(std::chrono::seconds(std::max(nSeconds, 0)));
    m_barTick.start();
    showBarTitle();
}

void CStudentJoinViewController::showBarTitle() {
    if (m_barEnd.hasExpired()) {
        m_barTick.stop();
        m_pJoinButton->setTitle(CStudentLocalizedText::text(QStringLiteral("ID_Button_Connect")), JoinTitleColour(),
                                Qt::white);
        return;
    }
    m_pJoinButton->setTitle(BarredTitle(m_barEnd.remainingTime()), JoinTitleColour(), Qt::white);
}

void CStudentJoinViewController::joinButtonClicked() {
    m_spCenter->post(CStudentClassroomManager::kStudentJoinRequest, this,
                     {{CStudentClassroomManager::kClassroomId, m_strClassroommId}});
}

}  // namespace orlune
