#pragma once

#include <QPointer>

#include "browser/INetworkBrowserHost.h"

namespace orlune {

class TeacherMainWindowController;

// The main window as the network browser's host. Once the window is gone the
// browser gets empty answers. Main thread only.
class TeacherMainWindowBrowserHost : public INetworkBrowserHost {
public:
    explicit TeacherMainWindowBrowserHost(TeacherMainWindowController* pWindow) : m_pWindow(pWindow) {}

    QStringList getMachineNamesToFilterOut() override;
    QStringList getStudentNames() override;
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() override;
    QString getCurrentClassroomId() override;
    QWidget* getMainWindow() override;

private:
    QPointer<TeacherMainWindowController> m_pWindow;
};

}  // namespace orlune
