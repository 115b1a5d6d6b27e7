#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace orlune {

class TeacherClassroomManagerDelegate;

// What the main window asks of the classroom manager window. Main thread only.
class IClassroomManagerWindowController {
public:
    virtual ~IClassroomManagerWindowController() = default;

    virtual void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate) = 0;
    virtual bool isWindowVisible() = 0;
    // Shows the window; a window that was hidden comes up centred over
    // pOver (the main window), or over the screen without one.
    virtual void showWindow(const QWidget* pOver) = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void setCurrentClassroom(const QString& strClassroomId, bool bClassroomOpen, bool bClassroomStarted) = 0;
    virtual void refreshContent() = 0;
};

}  // namespace orlune
