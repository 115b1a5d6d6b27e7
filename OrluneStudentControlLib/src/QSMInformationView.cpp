#include "QSMInformationView.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace orlune {

namespace {

constexpr int kMinFontSize = 8;

QFont DefaultFont() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

int DefaultFontSize() {
    const QFont font = DefaultFont();
    return font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF());
}

Qt::Alignment HorizontalAlignment(std::uint8_t alignment) {
    switch (alignment) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

}  // namespace

QSMInformationView::QSMInformationView(const QRect& frame, const std::optional<QString>& text, QWidget* pParent)
    : QWidget(pParent) {
    setGeometry(frame);
    initDefaultSettings();
    updateMessage(text);
}

void QSMInformationView::initDefaultSettings() {
    m_bgColor = QColor::fromRgbF(0.4F, 0.4F, 0.4F, 1.0F);
    m_textColor = QColor(Qt::black);
    m_strFontName = DefaultFont().family();
    m_nFontSize = DefaultFontSize();
    m_nAlignment = 0;
    m_nTextPadding = 0;
}

void QSMInformationView::updateMessage(const std::optional<QString>& text) {
    m_message = text;
    update();
}

void QSMInformationView::setBgColor(const QColor& colour) {
    m_bgColor = colour;
    update();
}

void QSMInformationView::setTextColor(const QColor& colour) {
    m_textColor = colour;
    update();
}

void QSMInformationView::setFontName(const QString& name) {
    m_strFontName = name;
    update();
}

void QSMInformationView::setFontSize(int size) {
    m_nFontSize = size;
    update();
}

void QSMInformationView::setAlignment(std::uint8_t alignment) {
    m_nAlignment = alignment;
    update();
}

void QSMInformationView::setTextPadding(int padding) {
    m_nTextPadding = padding;
    update();
}

void QSMInformationView::setBold(bool bBold) {
    m_bBold = bBold;
    update();
}

void QSMInformationView::setItalic(bool bItalic) {
    m_bItalic = bItalic;
    update();
}

void QSMInformationView::setUnderlined(bool bUnderlined) {
    m_bUnderlined = bUnderlined;
    update();
}

int QSMInformationView::EffectiveFontSize(int fontSize, int viewHeight) {
    const int size = fontSize == 0 ? viewHeight / 20 : fontSize;
    // The size comes from the teacher: a huge one would reach the glyph
    // renderer unbounded, and nothing taller than the view can be seen.
    return std::max(kMinFontSize, std::min(size, std::max(viewHeight, kMinFontSize)));
}

QString QSMInformationView::ResolveFontFamily(const QString& name) {
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0) {
            return family;
        }
    }
    return DefaultFont().family();
}

void QSMInformationView::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    painter.fillRect(pEvent->rect(), m_bgColor);
    if (m_message) {
        displayTextMessage(painter);
    }
}

void QSMInformationView::displayTextMessage(QPainter& painter) {
    const QRect bounds = rect();
    QFont font(ResolveFontFamily(m_strFontName));
    font.setPixelSize(EffectiveFontSize(m_nFontSize, bounds.height()));
    if (m_bBold) {
        font.setBold(true);
    }
    font.setItalic(m_bItalic);
    font.setUnderline(m_bUnderlined);
    const int padding = m_nTextPadding;
    const int width = std::max(0, bounds.width() - 2 * padding);
    const int flags = static_cast<int>(HorizontalAlignment(m_nAlignment) | Qt::AlignTop) | Qt::TextWordWrap;
    // The text's height wrapped to the rectangle's width: a message of
    // several lines keeps them all.
    const QFontMetrics metrics(font);
    const int textHeight = metrics.boundingRect(QRect(0, 0, width, INT16_MAX), flags, *m_message).height();
    const int y = bounds.y() + padding + (bounds.height() - 2 * padding - textHeight) / 2;
    painter.setFont(font);
    painter.setPen(m_textColor);
    painter.drawText(QRect(bounds.x() + padding, y, width, textHeight), flags, *m_message);
}

}  // namespace orlune
