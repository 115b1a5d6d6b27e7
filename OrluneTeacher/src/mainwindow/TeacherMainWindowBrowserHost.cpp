#include "mainwindow/TeacherMainWindowBrowserHost.h"

#include "mainwindow/TeacherMainWindowController.h"

namespace orlune {

QStringList TeacherMainWindowBrowserHost::getMachineNamesToFilterOut() {
    return m_pWindow ? m_pWindow->getMachineNamesToFilterOut() : QStringList();
}

QStringList TeacherMainWindowBrowserHost::getStudentNames() {
    if (!m_pWindow)
        return {};
    auto spGrid = m_pWindow->getStudentCollectionController();
    return spGrid ? spGrid->getStudentNames() : QStringList();
}

std::shared_ptr<TeacherClassroomManagerDelegate> TeacherMainWindowBrowserHost::getClassroomManagerDelegate() {
    return m_pWindow ? m_pWindow->getClassroomManagerDelegate() : nullptr;
}

QString TeacherMainWindowBrowserHost::getCurrentClassroomId() {
    return m_pWindow ? m_pWindow->getCurrentClassroomId() : QString();
}

QWidget* TeacherMainWindowBrowserHost::getMainWindow() {
    return m_pWindow;
}

}  // namespace orlune
