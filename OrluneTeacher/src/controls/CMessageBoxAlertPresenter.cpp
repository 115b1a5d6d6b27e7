#include "controls/CMessageBoxAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace orlune {

int CMessageBoxAlertPresenter::runModal(const QString& strMessage, const QStringList& buttons) {
    return runQuestion(strMessage, buttons, 0);
}

int CMessageBoxAlertPresenter::runQuestion(const QString& strMessage, const QStringList& buttons, int nEscape) {
    QMessageBox box(m_pParent);
    box.setIcon(QMessageBox::Warning);
    box.setText(strMessage);
    std::vector<QPushButton*> vecButtons;
    for (const QString& strButton : buttons)
        vecButtons.push_back(box.addButton(strButton, QMessageBox::ActionRole));
    if (!vecButtons.empty()) {
        box.setDefaultButton(vecButtons.front());
        const bool bInRange = nEscape >= 0 && static_cast<std::size_t>(nEscape) < vecButtons.size();
        box.setEscapeButton(bInRange ? vecButtons[static_cast<std::size_t>(nEscape)] : vecButtons.front());
    }
    box.exec();
    for (std::size_t i = 0; i < vecButtons.size(); ++i) {
        if (box.clickedButton() == vecButtons[i])
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace orlune
