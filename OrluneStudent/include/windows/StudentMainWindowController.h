#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>

#include "queue/OrluneNotificationCenter.h"
#include "windows/StudentHeaderViewController.h"
#include "windows/StudentMainViewController.h"

namespace orlune {

// The student application's window: the header band over the classroom list
// and connection status. It adds no behaviour of its own; the content meets
// the hub through the notification centre. Closing hides it. Main thread only.
class CStudentMainWindowController : public QWidget {
public:
    explicit CStudentMainWindowController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                          QWidget* pParent = nullptr);

    CStudentHeaderViewController* headerViewController() const { return m_pHeaderViewController; }
    CStudentMainViewController* mainViewController() const { return m_pMainViewController; }
    CStudentStatusViewController* statusView() const { return m_pMainViewController->statusViewController(); }
    QLabel* notConnectedTextField() const { return m_pMainViewController->notConnectedTextField(); }
    QLabel* availableClassesTextField() const { return m_pMainViewController->availableClassesTextField(); }

private:
    CStudentHeaderViewController* m_pHeaderViewController = nullptr;
    CStudentMainViewController* m_pMainViewController = nullptr;
};

}  // namespace orlune
