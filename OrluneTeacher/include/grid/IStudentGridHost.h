#pragma once

#include <QSizeF>
#include <QString>

#include <memory>

class QWidget;

namespace orlune {

class TeacherClassroomActionsDelegate;
class TeacherClassroomManagerDelegate;

// What the student grid asks of the window that shows it. Main thread only.
class IStudentGridHost {
public:
    virtual ~IStudentGridHost() = default;

    // 1 small, 2 medium, 3 large.
    virtual int getStudentThumbnailZoomLevel() = 0;
    // The size in which students should send their thumbnails.
    virtual void updateThumbnailImageSize(const QSizeF& size) = 0;
    // bRemoved: false after students came, true after one left the grid.
    virtual void numberOfStudentstChanged(bool bRemoved) = 0;
    virtual void numberOfSelectedStudentsChanged(unsigned nSelected) = 0;
    virtual bool canDisplayZoomWindow() = 0;
    virtual bool canEditClassroomStudents() = 0;
    // The window the zoom window belongs to (null: none).
    virtual QWidget* getMainWindow() = 0;
    virtual std::shared_ptr<TeacherClassroomActionsDelegate> getClassroomActionsDelegate() = 0;
    virtual std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() = 0;
    virtual QString getCurrentClassroomId() = 0;
    // Revalidates the toolbar after the students changed.
    virtual void validateVisibleItems() = 0;
};

}  // namespace orlune
