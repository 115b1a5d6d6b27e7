#include "controls/TwoColorsButton.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace orlune {

CTwoColorsButton::CTwoColorsButton(QWidget* pParent) : QAbstractButton(pParent) {
    setCheckable(true);
    m_font = QFont(QStringLiteral("Helvetica"));
    m_font.setPixelSize(12);
}

QPixmap CTwoColorsButton::solidColorImage(const QColor& color) {
    // Pictures are main-thread objects, like the buttons that use them.
    static QHash<quint64, QPixmap> s_imageByColor;
    const quint64 key = color.rgba64();
    const auto found = s_imageByColor.constFind(key);
    if (found != s_imageByColor.constEnd()) {
        return found.value();
    }
    QPixmap image(1, 1);
    image.fill(color);
    s_imageByColor.insert(key, image);
    return image;
}

void CTwoColorsButton::setBackgroundColor(const std::optional<QColor>& color) {
    m_imageOne = color ? solidColorImage(*color) : QPixmap();
    update();
}

void CTwoColorsButton::setAlternativeBacgroundColor(const QColor& color) {
    m_imageTwo = solidColorImage(color);
    update();
}

void CTwoColorsButton::setState(bool on) {
    setChecked(on);
    // Also when the state was already in force: the look follows it.
    checkStateSet();
}

void CTwoColorsButton::checkStateSet() {
    m_bHighlighted = isChecked();
    update();
}

void CTwoColorsButton::nextCheckState() {
    QAbstractButton::nextCheckState();
    checkStateSet();
}

void CTwoColorsButton::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void CTwoColorsButton::setAlternativeTextColor(const QColor& color) {
    m_alternativeTextColor = color;
    update();
}

void CTwoColorsButton::setTitleFont(const QFont& font) {
    m_font = font;
    update();
}

QSize CTwoColorsButton::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
}

void CTwoColorsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap image = displayedImage();
    if (!image.isNull()) {
        // The solid picture stretches over the whole button.
        painter.drawPixmap(rect(), image);
    }
    painter.setFont(m_font);
    painter.setPen(displayedTextColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace orlune
