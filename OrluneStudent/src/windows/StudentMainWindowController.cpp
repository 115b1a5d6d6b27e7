#include "windows/StudentMainWindowController.h"

#include <QVBoxLayout>

#include "FirstPlacementFit.h"
#include "controls/StudentCustomColors.h"
#include "windows/StudentLocalizedText.h"

namespace orlune {

CStudentMainWindowController::CStudentMainWindowController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                                           QWidget* pParent)
    : QWidget(pParent, Qt::Window) {
    setWindowTitle(CStudentLocalizedText::text(QStringLiteral("ID_Application_Name")));
    QPalette background = palette();
    background.setColor(QPalette::Window, CStudentCustomColors::backgroundColor());
    setPalette(background);
    setAutoFillBackground(true);

    m_pHeaderViewController = new CStudentHeaderViewController(this);
    m_pMainViewController = new CStudentMainViewController(std::move(spCenter), this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pHeaderViewController);
    pLayout->addWidget(m_pMainViewController, 1);
    setMinimumSize(320, 360);
    resize(360, 480);
    // A small screen gets less, down to the minimum; owned by the window.
    new CFirstPlacementFit(*this);
}

}  // namespace orlune
