#include "mainwindow/TeacherMainWindowGridHost.h"

#include "mainwindow/TeacherMainWindowController.h"

namespace orlune {

int TeacherMainWindowGridHost::getStudentThumbnailZoomLevel() {
    return m_pWindow ? m_pWindow->getStudentThumbnailZoomLevel() : 2;
}

void TeacherMainWindowGridHost::updateThumbnailImageSize(const QSizeF& size) {
    if (m_pWindow)
        m_pWindow->updateThumbnailImageSize(size);
}

void TeacherMainWindowGridHost::numberOfStudentstChanged(bool bRemoved) {
    if (m_pWindow)
        m_pWindow->numberOfStudentstChanged(bRemoved);
}

void TeacherMainWindowGridHost::numberOfSelectedStudentsChanged(unsigned nSelected) {
    if (m_pWindow)
        m_pWindow->numberOfSelectedStudentsChanged(nSelected);
}

bool TeacherMainWindowGridHost::canDisplayZoomWindow() {
    return m_pWindow && m_pWindow->canDisplayZoomWindow();
}

bool TeacherMainWindowGridHost::canEditClassroomStudents() {
    return m_pWindow && m_pWindow->canEditClassroomStudents();
}

QWidget* TeacherMainWindowGridHost::getMainWindow() {
    return m_pWindow;
}

std::shared_ptr<TeacherClassroomActionsDelegate> TeacherMainWindowGridHost::getClassroomActionsDelegate() {
    return m_pWindow ? m_pWindow->getClassroomActionsDelegate() : nullptr;
}

std::shared_ptr<TeacherClassroomManagerDelegate> TeacherMainWindowGridHost::getClassroomManagerDelegate() {
    return m_pWindow ? m_pWindow->getClassroomManagerDelegate() : nullptr;
}

QString TeacherMainWindowGridHost::getCurrentClassroomId() {
    return m_pWindow ? m_pWindow->getCurrentClassroomId() : QString();
}

void TeacherMainWindowGridHost::validateVisibleItems() {
    if (m_pWindow)
        m_pWindow->validateVisibleItems();
}

}  // namespace orlune
