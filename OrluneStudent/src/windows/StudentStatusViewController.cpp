#include "windows/StudentStatusViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "hub/StudentClassroomManager.h"
#include "controls/StudentCustomColors.h"
#include "windows/StudentLocalizedText.h"
#include "windows/StudentPictures.h"

namespace orlune {

CStudentStatusViewController::CStudentStatusViewController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                                           QWidget* pParent)
    : QWidget(pParent), m_spCenter(std::move(spCenter)) {
    m_pImageView = new QLabel(this);
    m_pImageView->setFixedSize(32, 32);
    m_pTFClassName = new CElidingLabel(this);
    QFont classFont = m_pTFClassName->font();
    classFont.setBold(true);
    m_pTFClassName->setFont(classFont);
    m_pTFTeacherName = new CElidingLabel(this);
    m_pConnectingLabel = new CElidingLabel(this);
    m_pLeaveButton = new CButtonWithHoverState(this);
    m_pLeaveButton->setFixedSize(80, 28);
    const QPixmap hover = CStudentPictures::picture(QStringLiteral("disconnect_button_hover"));
    m_pLeaveButton->setImage(CStudentPictures::picture(QStringLiteral("disconnect_button_on")), hover, hover);
    m_pLeaveButton->setTitle(CStudentLocalizedText::text(QStringLiteral("ID_Button_Disconnect")),
                             CStudentCustomColors::redTextColor(), Qt::white);
    connect(m_pLeaveButton, &QPushButton::clicked, this, [this] { leaveButtonClicked(); });

    auto* pNames = new QVBoxLayout;
    pNames->addWidget(m_pTFClassName);
    pNames->addWidget(m_pTFTeacherName);
    pNames->addWidget(m_pConnectingLabel);
    auto* pRow = new QHBoxLayout(this);
    pRow->addWidget(m_pImageView);
    pRow->addLayout(pNames, 1);
    pRow->addWidget(m_pLeaveButton);
    setStatusDisconnected();
}

void CStudentStatusViewController::setTexts(const QString& strClassName, const QString& strTeacherName,
                                            const QString& strStatus) {
    m_szClassNameText = strClassName;
    m_szTeacherText = strTeacherName;
    m_szStatus = strStatus;
    m_pTFClassName->setFullText(strClassName);
    m_pTFClassName->setToolTip(strClassName);
    m_pTFTeacherName->setFullText(strTeacherName);
    m_pTFTeacherName->setToolTip(strTeacherName);
    m_pConnectingLabel->setFullText(strStatus);
}

void CStudentStatusViewController::setImageName(const QString& strName) {
    m_strImageName = strName;
    m_pImageView->setPixmap(CStudentPictures::picture(strName));
}

void CStudentStatusViewController::displayButtons(bool bConnected, bool bOpenEnrollment) {
    // setHidden rather than setVisible: the state holds also before the view
    // is first shown. The line says in words what the picture's colour says.
    m_pConnectingLabel->setHidden(m_szStatus.isEmpty());
    m_pLeaveButton->setHidden(!(bConnected && bOpenEnrollment));
    setImageName(bConnected ? QStringLiteral("user_connected") : QStringLiteral("user_not_connected"));
}

void CStudentStatusViewController::setStatusConnecting(const QString& strId, const QString& strClassName,
                                                       const QString& strTeacherName, bool bOpenEnrollment) {
    setTexts(strClassName, strTeacherName, CStudentLocalizedText::text(QStringLiteral("ID_Connecting")));
    m_strClassroomId = strId;
    displayButtons(false, bOpenEnrollment);
}

void CStudentStatusViewController::setStatusConnected(const QString& strId, const QString& strClassName,
                                                      const QString& strTeacherName, bool bOpenEnrollment) {
    // The name is on the line above: the status line says only the state.
    setTexts(strClassName, strTeacherName, CStudentLocalizedText::text(QStringLiteral("ID_Connected")));
    m_strClassroomId = strId;
    displayButtons(true, bOpenEnrollment);
}

void CStudentStatusViewController::setStatusDisconnected() {
    setTexts(QString(), QString(), QString());
    displayButtons(false, false);
    m_strClassroomId.reset();
}

void CStudentStatusViewController::leaveButtonClicked() {
    m_spCenter->post(CStudentClassroomManager::kStudentLeaveRequest, this);
}

}  // namespace orlune
