#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "controls/IModalAlertPresenter.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/TeacherClassroomManagerDelegate.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orlune {

// Shows and changes one classroom: name, comments, default, open enrolment
// and the global flag. In its own window (the new-classroom window) it
// creates a classroom when Done is pressed, and Cancel closes it with
// nothing stored and the fields emptied; in the classroom manager's
// right-hand pane it edits the classroom chosen there and saves each change
// at once. It keeps nothing: everything is read from and written through
// the hub. The password controls are hidden for good: a save keeps the
// password the classroom has. A save the hub refuses is reported in a modal
// alert; a refused creation leaves the window open with everything typed.
// Main thread only.
class EditClassroomViewController : public QWidget {
public:
    static inline const QString kNotificationUpdateClassroom = QStringLiteral("NotificationUpdateClassroom");

    struct CDependencies {
        std::shared_ptr<COrluneNotificationCenter> spCenter;     // null: the default centre
        std::shared_ptr<IModalAlertPresenter> spAlertPresenter;  // null: message boxes over this view
    };

    // pHost is the window Done closes; bIndependentWindow: the editor fills
    // a window of its own; bNewClassroom: Done creates a classroom
    // (strClassroomId is then ignored).
    EditClassroomViewController(QWidget* pHost, bool bIndependentWindow, bool bNewClassroom,
                                const QString& strClassroomId, CDependencies dependencies, QWidget* pParent = nullptr);
    ~EditClassroomViewController() override;

    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate);
    void setIndependentWindow(bool bIndependent);
    void setNewClassroom(bool bNew) { m_bNewClassroom = bNew; }
    bool newClassroom() const { return m_bNewClassroom; }
    void setClassroomId(const QString& strId) { m_strClassroomId = strId; }
    QString classroomId() const { return m_strClassroomId; }

    void loadClassroomData();
    void validateDefaultClassroom();
    void updateClassroom();
    void hidePasswordRelatedControls();
    void displayAlertWithMessage(const QString& strMessage);

    // Actions and the text fields' end of editing.
    void onDone();
    void onCancel();
    void onDefaultCheck();
    void onOpenEnrollmentCheck();
    void controlTextDidEndEditing(QObject* pField);

    // Controls, for the hosts and for tests.
    QLineEdit* classroomNameTxt() const { return m_pClassroomNameTxt; }
    QLineEdit* commentsTxt() const { return m_pCommentsTxt; }
    QCheckBox* defaultBtn() const { return m_pDefaultBtn; }
    QCheckBox* openEnrollmentBtn() const { return m_pOpenEnrollmentBtn; }
    QCheckBox* globalBtn() const { return m_pGlobalBtn; }
    QLabel* imageView() const { return m_pImageView; }
    QString imageName() const { return m_strImageName; }
    QLabel* classroomInitialsLabel() const { return m_pClassroomInitialsLabel; }
    QPushButton* doneBtn() const { return m_pDoneBtn; }
    QPushButton* cancelBtn() const { return m_pCancelBtn; }
    QCheckBox* passwordBtn() const { return m_pPasswordBtn; }
    QLineEdit* passwordFirstField() const { return m_pPasswordFirstField; }
    QLineEdit* passwordSecondField() const { return m_pPasswordSecondField; }

    // The first two characters of a name (all of it when shorter).
    static QString Initials(const QString& strName);

private:
    void buildView();
    void awakeFromNib();
    // -1 when the alert was closed without a button.
    int runAlert(const QString& strMessage, const QStringList& buttons);
    // "Yes" (0, the default) or "No" (1, also the answer of Escape); -1 when closed.
    int runQuestion(const QString& strMessage);

    std::shared_ptr<TeacherClassroomManagerDelegate> m_pClassroomManagerDelegate;
    CDependencies m_deps;
    bool m_bIndependentWindow;
    QPointer<QWidget> m_pParentController;
    bool m_bNewClassroom;
    QString m_strClassroomId;
    // The classroom whose values the fields show: an edit that ends while
    // the editor is re-pointed is saved to it, not to the next one.
    QString m_strShownClassroomId;
    QString m_strImageName;

    QLineEdit* m_pClassroomNameTxt = nullptr;
    QLineEdit* m_pCommentsTxt = nullptr;
    QCheckBox* m_pDefaultBtn = nullptr;
    QCheckBox* m_pOpenEnrollmentBtn = nullptr;
    QCheckBox* m_pGlobalBtn = nullptr;
    QLabel* m_pImageView = nullptr;
    QLabel* m_pClassroomInitialsLabel = nullptr;
    QPushButton* m_pDoneBtn = nullptr;
    QPushButton* m_pCancelBtn = nullptr;
    QCheckBox* m_pPasswordBtn = nullptr;
    QLineEdit* m_pPasswordFirstField = nullptr;
    QLineEdit* m_pPasswordSecondField = nullptr;
};

}  // namespace orlune
