#include "QSMBlockBrowserSettings.h"

namespace orlune {

QSMBlockBrowserSettings QSMBlockBrowserSettings::copyOf(const QSMBlockBrowserSettings* pOther) {
    if (pOther == nullptr) {
        return QSMBlockBrowserSettings(QString(""), QColor(0, 0, 0), QColor(255, 255, 255));
    }
    const auto rgba = [](const QColor& colour) {
        return QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF());
    };
    return QSMBlockBrowserSettings(QString(pOther->m_strTextMessage), rgba(pOther->m_backgroundColor),
                                   rgba(pOther->m_textColor));
}

}  // namespace orlune
