#include "windows/StudentHeaderViewController.h"

#include <QHBoxLayout>

#include "controls/StudentCustomColors.h"
#include "windows/StudentLocalizedText.h"
#include "windows/StudentPictures.h"

namespace orlune {

CStudentHeaderViewController::CStudentHeaderViewController(QWidget* pParent) : QWidget(pParent) {
    QPalette background = palette();
    background.setColor(QPalette::Window, CStudentCustomColors::fernColor());
    setPalette(background);
    setAutoFillBackground(true);

    m_pApplicationNameTextField = new QLabel(CStudentLocalizedText::text(QStringLiteral("ID_Application_Name")), this);
    QFont nameFont(QStringLiteral("Helvetica"));
    nameFont.setBold(true);
    nameFont.setPixelSize(16);
    m_pApplicationNameTextField->setFont(nameFont);
    QPalette nameColours = m_pApplicationNameTextField->palette();
    nameColours.setColor(QPalette::WindowText, Qt::white);
    m_pApplicationNameTextField->setPalette(nameColours);

    m_pClassListButton = new CButtonWithHoverState(this);
    m_pClassListButton->setFixedSize(28, 28);
    m_pClassListButton->setCheckable(true);
    m_pClassListButton->setImage(CStudentPictures::picture(QStringLiteral("list_of_classes_normal_state")),
                                 CStudentPictures::picture(QStringLiteral("list_of_classes_click_state")),
                                 CStudentPictures::picture(QStringLiteral("list_of_classes_hover_state")));
    m_pSettingsButton = new CButtonWithHoverState(this);
    m_pSettingsButton->hide();
    m_pBackButton = new CButtonWithHoverState(this);
    m_pBackButton->hide();

    auto* pRow = new QHBoxLayout(this);
    pRow->setContentsMargins(12, 8, 12, 8);
    pRow->addWidget(m_pBackButton);
    pRow->addWidget(m_pApplicationNameTextField, 1);
    pRow->addWidget(m_pSettingsButton);
    pRow->addWidget(m_pClassListButton);
}

void CStudentHeaderViewController::simulateClassListButtonClicked(bool bOn) {
    m_pClassListButton->setChecked(bOn);
}

void CStudentHeaderViewController::disableClassListButton(bool bDisable) {
    m_pClassListButton->setEnabled(!bDisable);
}

}  // namespace orlune
