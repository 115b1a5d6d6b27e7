#include "CMessageBoxPresenter.h"

#include <QMessageBox>

void CMessageBoxPresenter::showAlert(const QString& strMessage) {
    QMessageBox box(QMessageBox::Warning, QString(), strMessage, QMessageBox::Ok, m_pParent);
    box.exec();
}
