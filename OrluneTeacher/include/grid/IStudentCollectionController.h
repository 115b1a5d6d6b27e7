#pragma once

#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QWidget;

namespace orlune {

// What the main window asks of the student thumbnail grid. Students are
// student information dictionaries. Main thread only.
class IStudentCollectionController {
public:
    virtual ~IStudentCollectionController() = default;

    // The grid's widget, shown right of the divider (null: nothing to show).
    virtual QWidget* view() = 0;
    virtual QStringList getStudentNames() = 0;
    virtual unsigned getNumberOfStudents() = 0;
    virtual unsigned getNumberOfConnectedStudents() = 0;
    // bConnectedOnly: count only selected students who are connected.
    virtual unsigned getNumberOfSelectedStudents(bool bConnectedOnly) = 0;
    virtual bool classHasConnectedStudents() = 0;
    // Whether a selected student was added by the teacher (true) or joined
    // by itself (false).
    virtual bool hasSelectedStudentsAddedByTeacher(bool bAddedByTeacher) = 0;
    // The selected students whose "StudentIsAddedByTeacher" equals the argument.
    virtual QVariantList getSelectedStudentsInfo(bool bAddedByTeacher) = 0;
    // bTemporary: only a self-joined entry leaves the grid.
    virtual void removeStudentFromClassGUI(const QVariantMap& mapStudent, bool bTemporary) = 0;
    // bSelfJoinedOnly: only students who joined by themselves leave.
    virtual void removeAllStudentsFromClassGUI(bool bSelfJoinedOnly) = 0;
    virtual void clearSelection() = 0;
    // Students added by the teacher go back to their offline look.
    virtual void resetStandartStudents() = 0;
    virtual QSizeF getThumnailImageSize() = 0;
    virtual void changeStudentItemPrototype() = 0;
    virtual double getMinWidth() = 0;
};

}  // namespace orlune
