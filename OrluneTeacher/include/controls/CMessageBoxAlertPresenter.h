#pragma once

#include <QPointer>
#include <QWidget>

#include "controls/IModalAlertPresenter.h"

namespace orlune {

// The modal alert as a message box over the given window; the first button
// is the default and what Escape presses.
class CMessageBoxAlertPresenter : public IModalAlertPresenter {
public:
    explicit CMessageBoxAlertPresenter(QWidget* pParent = nullptr) : m_pParent(pParent) {}
    int runModal(const QString& strMessage, const QStringList& buttons) override;
    int runQuestion(const QString& strMessage, const QStringList& buttons, int nEscape) override;

private:
    QPointer<QWidget> m_pParent;
};

}  // namespace orlune
