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

void QSMInformationView::setAttentionTitle(const QString& title) {
    m_strAttentionTitle = title;
    update();
}

void QSMInformationView::setAttentionMessage(const QString& message) {
    m_strAttentionMessage = message;
    update();
}

void QSMInformationView::setScreenshotImage(std::shared_ptr<const QImage> image) {
    m_pScreenshot = std::move(image);
    update();
}

void QSMInformationView::setBgImage(std::shared_ptr<const QImage> image) {
    m_pBgImage = std::move(image);
    update();
}

void QSMInformationView::updateBackgroundImage(const QString& name, const QString& extension) {
    const QString candidates[] = {":/orlune/" + name + "." + extension, name + "." + extension, ":/orlune/" + name};
    m_pBgImage.reset();
    for (const QString& candidate : candidates) {
        QImage image;
        if (image.load(candidate)) {
            m_pBgImage = std::make_shared<const QImage>(std::move(image));
            break;
        }
    }
    update();
}

QSMInformationView::Caption QSMInformationView::TitleCaption(const QSize& view) {
    const float w = static_cast<float>(view.width());
    const float h = static_cast<float>(view.height());
    return Caption{QRect(static_cast<int>(w * 108.0F / 1920.0F), static_cast<int>(h * 140.0F / 1080.0F),
                         static_cast<int>(w * 1875.0F / 1920.0F), static_cast<int>(h * 310.0F / 1080.0F)),
                   static_cast<int>(h * 131.0F / 1080.0F)};
}

QSMInformationView::Caption QSMInformationView::MessageCaption(const QSize& view) {
    const float w = static_cast<float>(view.width());
    const float h = static_cast<float>(view.height());
    // As wide as the screen less the left margin on both sides: a sentence
    // stays on one line instead of wrapping in the left half.
    return Caption{QRect(static_cast<int>(w * 98.0F / 1920.0F), static_cast<int>(h * 332.0F / 1080.0F),
                         static_cast<int>(w * 1724.0F / 1920.0F), static_cast<int>(h * 790.0F / 1080.0F)),
                   static_cast<int>(h * 51.0F / 1080.0F)};
}

void QSMInformationView::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An opaque colour with no picture over it hides the still picture
    // whole; scaling it for nothing would only slow the shield down.
    const bool bHidden = !m_pBgImage && m_bgColor.alpha() == 255;
    if (m_pScreenshot && !m_pScreenshot->isNull() && !bHidden) {
        painter.drawImage(rect(), *m_pScreenshot);
    }
    if (m_pBgImage && !m_pBgImage->isNull()) {
        painter.drawImage(rect(), *m_pBgImage);
    } else {
        painter.fillRect(pEvent->rect(), m_bgColor);
    }
    if (m_message) {
        displayTextMessage(painter);
    }
    if (!m_strAttentionTitle.isEmpty()) {
        displayAttentionTitle(painter);
    }
    if (!m_strAttentionMessage.isEmpty()) {
        displayAttentionMessage(painter);
    }
}

void QSMInformationView::displayAttentionTitle(QPainter& painter) {
    const Caption caption = TitleCaption(size());
    QFont font = DefaultFont();
    font.setPixelSize(std::max(1, caption.fontSize));
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1.0F, 235.0F / 255.0F, 58.0F / 255.0F, 1.0F));
    painter.drawText(caption.rect, static_cast<int>(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap,
                     m_strAttentionTitle);
}

void QSMInformationView::displayAttentionMessage(QPainter& painter) {
    const Caption caption = MessageCaption(size());
    QFont font = DefaultFont();
    font.setPixelSize(std::max(1, caption.fontSize));
    painter.setFont(font);
    painter.setPen(QColor(Qt::white));
    painter.drawText(caption.rect, static_cast<int>(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap,
                     m_strAttentionMessage);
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
