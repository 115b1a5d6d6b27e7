#pragma once

#include <QLabel>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "controls/ButtonWithHoverState.h"
#include "controls/ElidingLabel.h"
#include "queue/OrluneNotificationCenter.h"

namespace orlune {

// One row of the classroom list: class name, teacher name and a Join button
// that posts "StudentJoinRequest" with the row as sender and the classroom id.
// While the student is barred from the classroom the button's title counts
// the time down ("Join in 2:59"); it stays usable, since the bar's real length
// is the teacher's.
class CStudentJoinViewController : public QWidget {
public:
    CStudentJoinViewController(const QString& strClassroomId, std::shared_ptr<COrluneNotificationCenter> spCenter,
                               QWidget* pParent = nullptr);

    void setClassName(const QString& strClassName, const QString& strTeacherName);
    QString getClassName() const { return m_szClassNameText; }
    QString getTeacherName() const { return m_szTeacherText; }
    QString getClassroomId() const { return m_strClassroommId; }
    void enableJoinButton(bool bEnable);
    CButtonWithHoverState* joinButton() const { return m_pJoinButton; }
    // Case-insensitive order of the class names.
    bool lessThan(const CStudentJoinViewController& other) const;
    void joinButtonClicked();
    // Counts down from nSeconds; 0 or less ends a count.
    void setBarredFor(int nSeconds);
    bool isBarred() const { return m_barTick.isActive(); }
    // The title while barred, as "m:ss" of the time left (rounded up).
    static QString BarredTitle(qint64 nMillisecondsLeft);

private:
    QString m_strClassroommId;
    QString m_szClassNameText;
    QString m_szTeacherText;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    CElidingLabel* m_pTFClassName = nullptr;
    CElidingLabel* m_pTFTeacherName = nullptr;
    CButtonWithHoverState* m_pJoinButton = nullptr;
    QDeadlineTimer m_barEnd;
    QTimer m_barTick;

    void showBarTitle();
};

}  // namespace orlune
