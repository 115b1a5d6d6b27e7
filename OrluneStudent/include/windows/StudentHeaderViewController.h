#pragma once

#include <QLabel>
#include <QWidget>

#include "controls/ButtonWithHoverState.h"

namespace orlune {

// The band on top of the student window: the application's name on the
// window's green and a class-list button whose on/off state the window may
// set. The class-list, settings and back buttons carry no action of their
// own; settings and back stay hidden, as nothing would answer them.
// Main thread only.
class CStudentHeaderViewController : public QWidget {
public:
    explicit CStudentHeaderViewController(QWidget* pParent = nullptr);

    // Shows the class-list button on (pressed in) or off.
    void simulateClassListButtonClicked(bool bOn);
    void disableClassListButton(bool bDisable);
    int getState() const { return 0; }

    CButtonWithHoverState* classListButton() const { return m_pClassListButton; }
    CButtonWithHoverState* settingsButton() const { return m_pSettingsButton; }
    CButtonWithHoverState* backButton() const { return m_pBackButton; }
    QLabel* applicationNameTextField() const { return m_pApplicationNameTextField; }

private:
    CButtonWithHoverState* m_pClassListButton = nullptr;
    CButtonWithHoverState* m_pSettingsButton = nullptr;
    CButtonWithHoverState* m_pBackButton = nullptr;
    QLabel* m_pApplicationNameTextField = nullptr;
};

}  // namespace orlune
