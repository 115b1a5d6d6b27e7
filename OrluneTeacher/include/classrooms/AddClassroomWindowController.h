#pragma once

#include <QDialog>

#include <memory>

#include "classrooms/EditClassroomViewController.h"
#include "classrooms/IAddClassroomWindowController.h"

namespace orlune {

// The new-classroom window: a modal dialog that holds a classroom editor
// in its new-classroom form. Done creates the classroom and closes the
// window; closing it any other way creates nothing. Either way the modal
// run ends. Main thread only.
class AddClassroomWindowController : public QDialog, public IAddClassroomWindowController {
public:
    explicit AddClassroomWindowController(EditClassroomViewController::CDependencies dependencies = {},
                                          QWidget* pParent = nullptr);
    ~AddClassroomWindowController() override;

    // IAddClassroomWindowController
    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate) override;
    // Loads the window when that has not happened yet and runs it modally.
    void runModal() override;

    // Makes the editor in place of the placeholder (once; later calls do
    // nothing); runModal does it first.
    void loadWindow();
    EditClassroomViewController* editClassroomController() const { return m_pEditClassroomController; }

private:
    void awakeFromNib();

    std::shared_ptr<TeacherClassroomManagerDelegate> m_pTeacherClassroomManager;
    EditClassroomViewController::CDependencies m_deps;
    QWidget* m_pViewToBeReplaced = nullptr;
    EditClassroomViewController* m_pEditClassroomController = nullptr;
};

}  // namespace orlune
