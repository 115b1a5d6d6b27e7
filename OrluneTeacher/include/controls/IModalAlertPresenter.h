#pragma once

#include <QString>
#include <QStringList>

namespace orlune {

// Asks the person at the screen a question in a modal alert and returns the
// index of the button pressed (buttons in the order given), -1 when the
// alert was closed without one. Main thread only.
class IModalAlertPresenter {
public:
    virtual ~IModalAlertPresenter() = default;
    // The first button is the default one (Return presses it), and so is
    // Escape's.
    virtual int runModal(const QString& strMessage, const QStringList& buttons) = 0;
    // The same, Escape pressing the button nEscape instead: a question whose
    // default answer goes ahead ("Yes" first) still lets Escape decline.
    virtual int runQuestion(const QString& strMessage, const QStringList& buttons, int nEscape) {
        (void)nEscape;
        return runModal(strMessage, buttons);
    }
};

}  // namespace orlune
