#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "controls/ButtonWithHoverState.h"
#include "controls/ElidingLabel.h"
#include "queue/OrluneNotificationCenter.h"

namespace orlune {

// The student's own connection: not connected, connecting or connected, with
// a Leave button for open-enrolment classrooms that posts
// "StudentLeaveRequest" with this view as sender.
class CStudentStatusViewController : public QWidget {
public:
    explicit CStudentStatusViewController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                          QWidget* pParent = nullptr);

    void setStatusConnecting(const QString& strId, const QString& strClassName, const QString& strTeacherName,
                             bool bOpenEnrollment);
    void setStatusConnected(const QString& strId, const QString& strClassName, const QString& strTeacherName,
                            bool bOpenEnrollment);
    void setStatusDisconnected();

    QString className() const { return m_szClassNameText; }
    QString teacherName() const { return m_szTeacherText; }
    QString statusText() const { return m_szStatus; }
    // None while not connected.
    std::optional<QString> classroomId() const { return m_strClassroomId; }
    CButtonWithHoverState* leaveButton() const { return m_pLeaveButton; }
    CElidingLabel* connectingLabel() const { return m_pConnectingLabel; }
    // The status picture's name: "user_connected" or "user_not_connected".
    QString imageName() const { return m_strImageName; }
    void leaveButtonClicked();

private:
    void setTexts(const QString& strClassName, const QString& strTeacherName, const QString& strStatus);
    void displayButtons(bool bConnected, bool bOpenEnrollment);
    void setImageName(const QString& strName);

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    QString m_szClassNameText;
    QString m_szTeacherText;
    QString m_szStatus;
    std::optional<QString> m_strClassroomId;
    QString m_strImageName;
    QLabel* m_pImageView = nullptr;
    CElidingLabel* m_pTFClassName = nullptr;
    CElidingLabel* m_pTFTeacherName = nullptr;
    CElidingLabel* m_pConnectingLabel = nullptr;
    CButtonWithHoverState* m_pLeaveButton = nullptr;
};

}  // namespace orlune
