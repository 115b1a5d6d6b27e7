#include "OrlunePopUpButton.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

namespace orlune {

OrlunePopUpButton::OrlunePopUpButton(QWidget* pParent) : QToolButton(pParent) {
    m_popupMenuTimer.setSingleShot(true);
    m_popupMenuTimer.setInterval(kHoldMilliseconds);
    m_popupMenuTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_popupMenuTimer, &QTimer::timeout, this, [this] { showPopUpMenu(); });
    // Our own timer decides when the menu opens; Qt's delayed popup would use
    // the style's delay instead.
    setPopupMode(QToolButton::DelayedPopup);
    m_originalImage = icon();
}

void OrlunePopUpButton::setImage(const QIcon& image) {
    m_originalImage = image;
    updateImage(image);
}

void OrlunePopUpButton::setAlternateImage(const QIcon& image) {
    m_originalAlternateImage = image;
    if (m_bState)
        updateImage(image);
}

void OrlunePopUpButton::setState(bool bOn) {
    m_bState = bOn;
    updateImage(bOn ? m_originalAlternateImage : m_originalImage);
    if (menu() != nullptr && !menu()->actions().isEmpty()) {
        QAction* pFirst = menu()->actions().first();
        pFirst->setCheckable(true);
        pFirst->setChecked(bOn);
    }
}

void OrlunePopUpButton::showPopUpMenu() {
    if (menu() != nullptr)
        showMenu();
    setDown(false);
}

void OrlunePopUpButton::updateImage(const QIcon& image) {
    setIcon(image);
    update();
}

void OrlunePopUpButton::mousePressEvent(QMouseEvent* pEvent) {
    pEvent->accept();
    if (!isEnabled() || pEvent->button() != Qt::LeftButton)
        return;
    m_popupMenuTimer.start();
    setDown(true);
}

void OrlunePopUpButton::mouseReleaseEvent(QMouseEvent* pEvent) {
    pEvent->accept();
    // A fired timer means the menu has been shown; the release belongs to it.
    if (!m_popupMenuTimer.isActive())
        return;
    m_popupMenuTimer.stop();
    setDown(false);
    emit clicked(m_bState);
}

void OrlunePopUpButton::enterEvent(QEnterEvent* pEvent) {
    QToolButton::enterEvent(pEvent);
    if (isEnabled())
        updateImage(m_bState ? m_alternateImageHover : m_imageHover);
}

void OrlunePopUpButton::leaveEvent(QEvent* pEvent) {
    QToolButton::leaveEvent(pEvent);
    if (isEnabled())
        updateImage(m_bState ? m_originalAlternateImage : m_originalImage);
}

}  // namespace orlune
