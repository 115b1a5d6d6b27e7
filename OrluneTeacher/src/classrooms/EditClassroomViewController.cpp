#include "classrooms/EditClassroomViewController.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "controls/CMessageBoxAlertPresenter.h"
#include "IOrluneEntityClassroom.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "conversions/OrluneQtStringConversions.h"
#include "app/TeacherImages.h"
#include "app/TeacherLocalizedText.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace {

namespace tn = teacher_notifications;

// The confirmations put the button that changes nothing first: it is what
// Escape and the default button of a message box press.
// The default-classroom question: "Yes" first and default, Escape "No".
constexpr int kYesButton = 0;
constexpr int kNoButton = 1;

constexpr int kEditorPictureSize = 64;

}  // namespace

QString EditClassroomViewController::Initials(const QString& strName) {
    return strName.left(2);
}

EditClassroomViewController::EditClassroomViewController(QWidget* pHost, bool bIndependentWindow, bool bNewClassroom,
                                                         const QString& strClassroomId, CDependencies dependencies,
                                                         QWidget* pParent)
    : QWidget(pParent),
      m_deps(std::move(dependencies)),
      m_bIndependentWindow(bIndependentWindow),
      m_pParentController(pHost),
      m_bNewClassroom(bNewClassroom),
      m_strClassroomId(bNewClassroom ? QString() : strClassroomId) {
    if (!m_deps.spCenter)
        m_deps.spCenter = COrluneNotificationCenter::defaultCenter();
    buildView();
    awakeFromNib();
}

EditClassroomViewController::~EditClassroomViewController() = default;

void EditClassroomViewController::buildView() {
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(16, 16, 16, 16);

    // the picture with the initials over it
    auto* pPicture = new QWidget(this);
    pPicture->setFixedSize(kEditorPictureSize, kEditorPictureSize);
    m_pImageView = new QLabel(pPicture);
    m_pImageView->setGeometry(0, 0, kEditorPictureSize, kEditorPictureSize);
    m_pClassroomInitialsLabel = new QLabel(pPicture);
    m_pClassroomInitialsLabel->setGeometry(0, 0, kEditorPictureSize, kEditorPictureSize);
    m_pClassroomInitialsLabel->setAlignment(Qt::AlignCenter);
    QFont initialsFont = m_pClassroomInitialsLabel->font();
    initialsFont.setPixelSize(24);
    initialsFont.setBold(true);
    m_pClassroomInitialsLabel->setFont(initialsFont);
    m_pClassroomInitialsLabel->setStyleSheet(QStringLiteral("color: white;"));
    pLayout->addWidget(pPicture, 0, Qt::AlignHCenter);

    auto* pForm = new QFormLayout();
    m_pClassroomNameTxt = new QLineEdit(this);
    m_pCommentsTxt = new QLineEdit(this);
    pForm->addRow(QStringLiteral("Name:"), m_pClassroomNameTxt);
    pForm->addRow(QStringLiteral("Comments:"), m_pCommentsTxt);
    pLayout->addLayout(pForm);

    m_pDefaultBtn = new QCheckBox(QStringLiteral("Default classroom"), this);
    m_pOpenEnrollmentBtn = new QCheckBox(QStringLiteral("Open enrollment"), this);
    m_pGlobalBtn = new QCheckBox(QStringLiteral("Global"), this);
    pLayout->addWidget(m_pDefaultBtn);
    pLayout->addWidget(m_pOpenEnrollmentBtn);
    pLayout->addWidget(m_pGlobalBtn);

    m_pPasswordBtn = new QCheckBox(QStringLiteral("Password"), this);
    m_pPasswordFirstField = new QLineEdit(this);
    m_pPasswordFirstField->setEchoMode(QLineEdit::Password);
    m_pPasswordSecondField = new QLineEdit(this);
    m_pPasswordSecondField->setEchoMode(QLineEdit::Password);
    pLayout->addWidget(m_pPasswordBtn);
    pLayout->addWidget(m_pPasswordFirstField);
    pLayout->addWidget(m_pPasswordSecondField);
    pLayout->addStretch(1);

    auto* pButtons = new QHBoxLayout();
    pButtons->addStretch(1);
    m_pCancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    pButtons->addWidget(m_pCancelBtn);
    m_pDoneBtn = new QPushButton(QStringLiteral("Done"), this);
    m_pDoneBtn->setDefault(true);
    pButtons->addWidget(m_pDoneBtn);
    pLayout->addLayout(pButtons);

    connect(m_pDoneBtn, &QPushButton::clicked, this, [this] { onDone(); });
    connect(m_pCancelBtn, &QPushButton::clicked, this, [this] { onCancel(); });
    connect(m_pDefaultBtn, &QCheckBox::clicked, this, [this] { onDefaultCheck(); });
    connect(m_pOpenEnrollmentBtn, &QCheckBox::clicked, this, [this] { onOpenEnrollmentCheck(); });
    connect(m_pClassroomNameTxt, &QLineEdit::editingFinished, this,
            [this] { controlTextDidEndEditing(m_pClassroomNameTxt); });
    connect(m_pCommentsTxt, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(m_pCommentsTxt); });
}

void EditClassroomViewController::awakeFromNib() {
    setIndependentWindow(m_bIndependentWindow);
    loadClassroomData();
    hidePasswordRelatedControls();
}

void EditClassroomViewController::setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> sp) {
    m_pClassroomManagerDelegate = std::move(sp);
}

void EditClassroomViewController::setIndependentWindow(bool bIndependent) {
    m_bIndependentWindow = bIndependent;
    // the embedded editor saves each change at once: nothing to confirm or cancel
    for (QPushButton* pButton : {m_pDoneBtn, m_pCancelBtn}) {
        pButton->setVisible(bIndependent);
        pButton->setEnabled(bIndependent);
    }
    m_strImageName = bIndependent ? QStringLiteral("new_classroom") : QStringLiteral("classroom_item");
    m_pImageView->setPixmap(CTeacherImages::icon(m_strImageName).pixmap(kEditorPictureSize, kEditorPictureSize));
    m_pImageView->setScaledContents(true);
    m_pClassroomInitialsLabel->setVisible(!bIndependent);
    m_pClassroomInitialsLabel->setText(Initials(m_pClassroomNameTxt->text()));
}

void EditClassroomViewController::hidePasswordRelatedControls() {
    // hidden widgets take no room in the layout, so the controls below
    // close up over them
    for (QWidget* pControl : {static_cast<QWidget*>(m_pPasswordBtn), static_cast<QWidget*>(m_pPasswordFirstField),
                              static_cast<QWidget*>(m_pPasswordSecondField)}) {
        pControl->setVisible(false);
        pControl->setEnabled(false);
    }
}

void EditClassroomViewController::loadClassroomData() {
    ORLUNE_GUARDED_VOID([&] {
        m_pClassroomNameTxt->setReadOnly(!m_bNewClassroom);
        m_pClassroomNameTxt->setFrame(m_bNewClassroom);
        const auto& spHub = m_pClassroomManagerDelegate;
        if (m_bNewClassroom) {
            const QString strDefault = spHub ? spHub->getDefaultClassroomId() : QString();
            m_pDefaultBtn->setChecked(strDefault.isEmpty());
            m_pOpenEnrollmentBtn->setChecked(false);
            return;
        }
        // an edit in progress ends here and is saved to the classroom it
        // was made on
        if (QWidget* pFocus = focusWidget(); pFocus && isAncestorOf(pFocus))
            pFocus->clearFocus();
        if (m_strClassroomId.isEmpty())
            return;
        if (!spHub) {
            LogError("EditClassroomViewController loadClassroomData invalid TeacherClassroomManagerDelegate");
            return;
        }
        const auto spClassroom = spHub->getClassroom(m_strClassroomId);
        if (!spClassroom) {
            LogError("EditClassroomViewController loadClassroomData invalid classroom");
            return;
        }
        const QString strName = orlune_utils::NSStringFromU16String(spClassroom->GetName());
        m_pClassroomNameTxt->setText(strName);
        m_pClassroomNameTxt->setToolTip(strName);
        m_pClassroomInitialsLabel->setText(Initials(strName));
        m_pCommentsTxt->setText(orlune_utils::NSStringFromU16String(spClassroom->GetDescription()));
        m_pDefaultBtn->setChecked(spHub->getDefaultClassroomId() == m_strClassroomId);
        m_pOpenEnrollmentBtn->setChecked(spClassroom->GetOpenEnrollment());
        m_strShownClassroomId = m_strClassroomId;
    });
}

int EditClassroomViewController::runAlert(const QString& strMessage, const QStringList& buttons) {
    if (!m_deps.spAlertPresenter)
        m_deps.spAlertPresenter = std::make_shared<CMessageBoxAlertPresenter>(window());
    return m_deps.spAlertPresenter->runModal(strMessage, buttons);
}

int EditClassroomViewController::runQuestion(const QString& strMessage) {
    if (!m_deps.spAlertPresenter)
        m_deps.spAlertPresenter = std::make_shared<CMessageBoxAlertPresenter>(window());
    return m_deps.spAlertPresenter->runQuestion(
        strMessage, {CTeacherLocalizedText::text("ID_YES"), CTeacherLocalizedText::text("ID_NO")}, kNoButton);
}

void EditClassroomViewController::displayAlertWithMessage(const QString& strMessage) {
    runAlert(strMessage, {CTeacherLocalizedText::text("ID_OK")});
}

void EditClassroomViewController::validateDefaultClassroom() {
    ORLUNE_GUARDED_VOID([&] {
        const auto& spHub = m_pClassroomManagerDelegate;
        if (!spHub) {
            LogError("EditClassroomViewController validateDefaultClassroom invalid TeacherClassroomManagerDelegate");
            return;
        }
        const QString strDefault = spHub->getDefaultClassroomId();
        if (strDefault.isNull()) {
            // Never set before: the teacher's first classroom.
            LogInfo("EditClassroomViewController onDone default classroom does not exist");
            return;
        }
        const bool bGivingUp =
            !m_bNewClassroom && !m_strShownClassroomId.isEmpty() && m_strShownClassroomId == strDefault;
        const bool bReplacing = m_pDefaultBtn->isChecked() && !strDefault.isEmpty();
        if (!bGivingUp && !bReplacing)
            return;
        const auto spDefault = spHub->getClassroom(strDefault);
        if (!spDefault)
            return;
        const QString strMessage = CTeacherLocalizedText::text("ID_ALERT_DEFAULT_EXISTS")
                                       .arg(orlune_utils::NSStringFromU16String(spDefault->GetName()));
        if (runQuestion(strMessage) != kYesButton)
            m_pDefaultBtn->setChecked(!m_pDefaultBtn->isChecked());
    });
}

void EditClassroomViewController::updateClassroom() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_bNewClassroom)
            return;
        const auto& spHub = m_pClassroomManagerDelegate;
        if (!spHub || m_strShownClassroomId.isEmpty())
            return;
        // the password fields are hidden and empty: the classroom keeps the
        // password it has
        QString strPassword;
        if (const auto spClassroom = spHub->getClassroom(m_strShownClassroomId))
            strPassword = orlune_utils::NSStringFromU16String(spClassroom->GetPassword());
        const bool bStored = spHub->updateClassroom(m_strShownClassroomId, m_pClassroomNameTxt->text(), strPassword,
                                                    m_pCommentsTxt->text(), m_pDefaultBtn->isChecked(),
                                                    m_pGlobalBtn->isChecked(), m_pOpenEnrollmentBtn->isChecked());
        if (!bStored)
            displayAlertWithMessage(CTeacherLocalizedText::text("ID_ALERT_CLASSROOM_NOT_SAVED"));
        m_deps.spCenter->post(kNotificationUpdateClassroom, this);
    });
}

void EditClassroomViewController::onDefaultCheck() {
    if (m_bNewClassroom)
        return;
    validateDefaultClassroom();
    updateClassroom();
}

void EditClassroomViewController::onOpenEnrollmentCheck() {
    if (m_bNewClassroom)
        return;
    updateClassroom();
}

void EditClassroomViewController::controlTextDidEndEditing(QObject* pField) {
    if (m_bNewClassroom || pField != m_pCommentsTxt)
        return;
    updateClassroom();
}

void EditClassroomViewController::onDone() {
    ORLUNE_GUARDED_VOID([&] {
        const auto& spHub = m_pClassroomManagerDelegate;
        if (!spHub) {
            LogError("EditClassroomViewController onDone invalid TeacherClassroomManagerDelegate");
            return;
        }
        const QString strName = m_pClassroomNameTxt->text();
        if (strName.isEmpty()) {
            displayAlertWithMessage(CTeacherLocalizedText::text("ID_ALERT_NO_NAME"));
            return;
        }
        for (const QVariant& summary : spHub->getClassroomList()) {
            if (summary.toMap().value(tn::kClassroomName).toString() == strName) {
                displayAlertWithMessage(CTeacherLocalizedText::text("ID_ALERT_UNIQUE_NAME"));
                return;
            }
        }
        validateDefaultClassroom();
        const QString strId = spHub->newClassroom(strName, m_pPasswordBtn->isChecked(), m_pPasswordFirstField->text(),
                                                  m_pCommentsTxt->text(), m_pDefaultBtn->isChecked(),
                                                  m_pGlobalBtn->isChecked(), m_pOpenEnrollmentBtn->isChecked());
        if (strId.isEmpty()) {
            // nothing was stored: the teacher keeps what was typed and may try again
            displayAlertWithMessage(CTeacherLocalizedText::text("ID_ALERT_CLASSROOM_NOT_SAVED"));
            return;
        }
        if (m_pParentController)
            m_pParentController->close();
    });
}

void EditClassroomViewController::onCancel() {
    if (!m_bNewClassroom)
        return;
    m_pClassroomNameTxt->clear();
    m_pCommentsTxt->clear();
    m_pGlobalBtn->setChecked(false);
    loadClassroomData();
    if (m_pParentController)
        m_pParentController->close();
}

}  // namespace orlune
