#pragma once

#include <QPointer>

#include "grid/IStudentGridHost.h"

namespace orlune {

class TeacherMainWindowController;

// The main window as the student grid's host. Once the window is gone the
// grid gets neutral answers and its reports go nowhere. Main thread only.
class TeacherMainWindowGridHost : public IStudentGridHost {
public:
    explicit TeacherMainWindowGridHost(TeacherMainWindowController* pWindow) : m_pWindow(pWindow) {}

    int getStudentThumbnailZoomLevel() override;
    void updateThumbnailImageSize(const QSizeF& size) override;
    void numberOfStudentstChanged(bool bRemoved) override;
    void numberOfSelectedStudentsChanged(unsigned nSelected) override;
    bool canDisplayZoomWindow() override;
    bool canEditClassroomStudents() override;
    QWidget* getMainWindow() override;
    std::shared_ptr<TeacherClassroomActionsDelegate> getClassroomActionsDelegate() override;
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() override;
    QString getCurrentClassroomId() override;
    void validateVisibleItems() override;

private:
    QPointer<TeacherMainWindowController> m_pWindow;
};

}  // namespace orlune
