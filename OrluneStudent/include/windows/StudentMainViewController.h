#pragma once

#include <QColor>
#include <QDeadlineTimer>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

#include "queue/OrluneNotificationCenter.h"
#include "windows/StudentJoinViewController.h"
#include "windows/StudentStatusViewController.h"

namespace orlune {

// The student window's content: the student's own connection on top, the
// classrooms on offer below, one row each, sorted by name without regard to
// case. It meets the hub only through notifications: it observes the
// classroom notifications and its rows and status view post the join and
// leave requests. Main thread only.
class CStudentMainViewController : public QWidget {
public:
    explicit CStudentMainViewController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                        QWidget* pParent = nullptr);
    ~CStudentMainViewController() override;

    // The rows in display order.
    const std::vector<CStudentJoinViewController*>& tableContents() const { return m_vecTableContents; }
    CStudentStatusViewController* statusViewController() const { return m_pStatusViewController; }
    CStudentJoinViewController* findJoinViewControllerWithId(const QString& strId) const;
    QLabel* notConnectedTextField() const { return m_pNotConnectedTextField; }
    QLabel* availableClassesTextField() const { return m_pAvailableClassesTextField; }
    QWidget* classroomList() const { return m_pScrollView; }
    // The key of the available-classrooms text last shown.
    QString availableClassesKey() const { return m_strAvailableClassesKey; }

private:
    void notificationAddClassroom(const COrluneNotification& note);
    void notificationRemoveClassroom(const COrluneNotification& note);
    void classroomConnecting(const COrluneNotification& note);
    void classroomConnected(const COrluneNotification& note);
    void classroomDisconnecting(const COrluneNotification& note);
    void classroomDisconnected(const COrluneNotification& note);
    void classroomBarred(const COrluneNotification& note);
    bool applyConnection(const COrluneNotification& note, bool bConnected);
    void removeJoinView(const QString& strId);
    void enableClassroomJoin(bool bEnable);
    void setStatusDisconnected();
    void sortAndReload();
    void updateAvailableClassroomsTextField();
    void setAvailableText(const QString& strKey, const QColor& color, bool bBold, int nPixelSize);

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecTokens;
    std::vector<CStudentJoinViewController*> m_vecTableContents;
    CStudentStatusViewController* m_pStatusViewController = nullptr;
    QLabel* m_pNotConnectedTextField = nullptr;
    QLabel* m_pAvailableClassesTextField = nullptr;
    QVBoxLayout* m_pRowsLayout = nullptr;
    // The list, shown while it has rows; the empty space in its place otherwise.
    QWidget* m_pScrollView = nullptr;
    QWidget* m_pEmptySpace = nullptr;
    QString m_strAvailableClassesKey;
    bool m_bJoinEnabled = true;
    // The end of each bar by classroom id, for rows made while it runs; a
    // bar that runs keeps its end when the teacher refuses a join.
    std::map<QString, QDeadlineTimer> m_mapBarEnds;
};

}  // namespace orlune
