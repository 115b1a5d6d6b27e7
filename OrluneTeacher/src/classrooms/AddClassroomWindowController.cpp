#include "classrooms/AddClassroomWindowController.h"

#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "controls/CMessageBoxAlertPresenter.h"

namespace orlune {

AddClassroomWindowController::AddClassroomWindowController(EditClassroomViewController::CDependencies dependencies,
                                                           QWidget* pParent)
    : QDialog(pParent), m_deps(std::move(dependencies)) {
    setWindowTitle(QStringLiteral("New Classroom"));
    setModal(true);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pViewToBeReplaced = new QWidget(this);
    m_pViewToBeReplaced->setMinimumSize(360, 300);
    pLayout->addWidget(m_pViewToBeReplaced);
}

AddClassroomWindowController::~AddClassroomWindowController() = default;

void AddClassroomWindowController::setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> sp) {
    m_pTeacherClassroomManager = std::move(sp);
    if (m_pEditClassroomController)
        m_pEditClassroomController->setClassroomManagerDelegate(m_pTeacherClassroomManager);
}

void AddClassroomWindowController::loadWindow() {
    if (!m_pEditClassroomController)
        awakeFromNib();
}

void AddClassroomWindowController::awakeFromNib() {
    if (!m_deps.spAlertPresenter)
        m_deps.spAlertPresenter = std::make_shared<CMessageBoxAlertPresenter>(this);
    m_pEditClassroomController = new EditClassroomViewController(this, true, true, QString(), m_deps, this);
    m_pEditClassroomController->setClassroomManagerDelegate(m_pTeacherClassroomManager);
    m_pEditClassroomController->loadClassroomData();
    m_pEditClassroomController->setMinimumSize(m_pViewToBeReplaced->minimumSize());
    // the editor takes the placeholder's place and grows with the window
    std::unique_ptr<QLayoutItem> upOldItem(layout()->replaceWidget(m_pViewToBeReplaced, m_pEditClassroomController));
    m_pViewToBeReplaced->deleteLater();
    m_pViewToBeReplaced = nullptr;
}

void AddClassroomWindowController::runModal() {
    loadWindow();
    // closing the window, by Done or otherwise, ends the run
    exec();
}

}  // namespace orlune
