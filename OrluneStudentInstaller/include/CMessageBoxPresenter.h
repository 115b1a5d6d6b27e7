#pragma once

#include <QWidget>

#include "IAlertPresenter.h"

// A modal message box with the default button only, over the given window.
class CMessageBoxPresenter : public IAlertPresenter {
public:
    explicit CMessageBoxPresenter(QWidget* pParent = nullptr) : m_pParent(pParent) {}
    void showAlert(const QString& strMessage) override;

private:
    QWidget* m_pParent;
};
