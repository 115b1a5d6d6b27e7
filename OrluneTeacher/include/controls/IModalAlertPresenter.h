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
    virtual int runModal(const QString& strMessage, const QStringList& buttons) = 0;
};

}  // namespace orlune
