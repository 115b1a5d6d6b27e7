#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace orlune {

class TeacherClassroomManagerDelegate;

// What the network browser asks of the window that shows it. Main thread only.
class INetworkBrowserHost {
public:
    virtual ~INetworkBrowserHost() = default;

    // The grid's student names, then the teacher's own computer name.
    virtual QStringList getMachineNamesToFilterOut() = 0;
    // The grid's student names alone.
    virtual QStringList getStudentNames() = 0;
    virtual std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() = 0;
    // The open classroom's id (null or empty: none).
    virtual QString getCurrentClassroomId() = 0;
    // The window alerts belong to (null: none).
    virtual QWidget* getMainWindow() = 0;
};

}  // namespace orlune
