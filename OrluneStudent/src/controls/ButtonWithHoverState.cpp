#include "controls/ButtonWithHoverState.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

namespace orlune {

namespace {

QFont TitleFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

CButtonWithHoverState::CButtonWithHoverState(QWidget* pParent) : QPushButton(pParent) {
    m_titleFont = TitleFont(QStringLiteral("Helvetica"), kStartFontSize);
}

void CButtonWithHoverState::setImage(const QPixmap& image, const QPixmap& alternateImage, const QPixmap& hoverImage) {
    m_image = image;
    m_alternateImage = alternateImage;
    m_hoverImage = hoverImage;
    setHoverStyle(false);
}

void CButtonWithHoverState::setTitle(const QString& text, const QColor& titleColor, const QColor& alternateColor) {
    const QString family = QStringLiteral("Helvetica");
    m_title = text;
    m_titleColor = titleColor;
    m_alternateTitleColor = alternateColor;
    m_titleFont = TitleFont(family, maxSizeForFont(family, text));
    // The plain text stays reachable for accessibility and scripting.
    QPushButton::setText(text);
    update();
}

int CButtonWithHoverState::widthLimit() const {
    return width() - 4;
}

int CButtonWithHoverState::maxSizeForFont(const QString& family, const QString& text) const {
    const int limit = widthLimit();
    int size = kStartFontSize;
    // The floor keeps the size positive and the text legible; what still does
    // not fit is elided when drawn.
    while (size > kMinFontSize && QFontMetrics(TitleFont(family, size)).horizontalAdvance(text) > limit) {
        --size;
    }
    return size;
}

QString CButtonWithHoverState::displayedTitle() const {
    return QFontMetrics(m_titleFont).elidedText(m_title, Qt::ElideRight, std::max(widthLimit(), 0));
}

void CButtonWithHoverState::setHoverStyle(bool hover) {
    m_bHover = hover;
    update();
}

bool CButtonWithHoverState::hasMouseOver() const {
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void CButtonWithHoverState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A disabled button must not look as if it could be pressed.
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    const QPixmap image = displayedImage();
    if (!image.isNull()) {
        painter.drawPixmap(rect(), image);
    }
    painter.setFont(m_titleFont);
    painter.setPen(displayedTitleColor());
    painter.drawText(rect(), Qt::AlignCenter, displayedTitle());
}

void CButtonWithHoverState::enterEvent(QEnterEvent* pEvent) {
    QPushButton::enterEvent(pEvent);
    if (isEnabled()) {
        setHoverStyle(true);
    }
}

void CButtonWithHoverState::leaveEvent(QEvent* pEvent) {
    QPushButton::leaveEvent(pEvent);
    if (isEnabled()) {
        setHoverStyle(false);
    }
}

void CButtonWithHoverState::showEvent(QShowEvent* pEvent) {
    QPushButton::showEvent(pEvent);
    setHoverStyle(false);
}

void CButtonWithHoverState::resizeEvent(QResizeEvent* pEvent) {
    QPushButton::resizeEvent(pEvent);
    setHoverStyle(hasMouseOver());
}

void CButtonWithHoverState::changeEvent(QEvent* pEvent) {
    QPushButton::changeEvent(pEvent);
    // Moving to another window may leave or put the pointer over the button.
    if (pEvent->type() == QEvent::EnabledChange) {
        setHoverStyle(isEnabled() && hasMouseOver());
    }
    if (pEvent->type() == QEvent::ParentChange) {
        setHoverStyle(hasMouseOver());
    }
}

}  // namespace orlune
