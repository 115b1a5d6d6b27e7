#pragma once

#include <QString>

// Shows a message to the person at the screen and returns once it has been
// acknowledged (one default button). Main thread only.
class IAlertPresenter {
public:
    virtual ~IAlertPresenter() = default;
    virtual void showAlert(const QString& strMessage) = 0;
};
