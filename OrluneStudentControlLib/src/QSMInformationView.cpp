#include "QSMInformationView.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <mutex>

// The built-in pictures live in a static library, so nothing would register
// them unless asked to; Q_INIT_RESOURCE must be called outside any namespace.
static void RegisterAttentionPictures() {
    Q_INIT_RESOURCE(AttentionPictures);
}

namespace orlune {

namespace {

constexpr int kMinFontSize = 8;
// The captions are centred on every line, wrapped at words.
constexpr int kCaptionFlags = static_cast<int>(Qt::AlignHCenter | Qt::AlignTop) | Qt::TextWordWrap;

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
    static std::once_flag s_registered;
    std::call_once(s_registered, RegisterAttentionPictures);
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

QSMInformationView::Captions QSMInformationView::CaptionPlaces(const QSize& view, const QString& title,
                                                               const QString& message, bool bAboveText) {
    const float w = static_cast<float>(view.width());
    const float h = static_cast<float>(view.height());
    const int margin = static_cast<int>(w * 98.0F / 1920.0F);
    const int width = std::max(0, view.width() - 2 * margin);
    const int gap = title.isEmpty() || message.isEmpty() ? 0 : static_cast<int>(h * 40.0F / 1080.0F);
    Captions places;
    places.title.fontSize = static_cast<int>(h * 131.0F / 1080.0F);
    places.message.fontSize = static_cast<int>(h * 51.0F / 1080.0F);
    // The height each text takes wrapped to the band's width, none when empty.
    const auto height = [width](int fontSize, const QString& text) {
        if (text.isEmpty()) {
            return 0;
        }
        QFont font = DefaultFont();
        font.setPixelSize(std::max(1, fontSize));
        return QFontMetrics(font).boundingRect(QRect(0, 0, width, INT16_MAX), kCaptionFlags, text).height();
    };
    const int titleHeight = height(places.title.fontSize, title);
    const int messageHeight = height(places.message.fontSize, message);
    // Title above message, the pair in the middle of the view, or in the
    // upper band when the middle holds the teacher's text.
    const int top =
        bAboveText ? static_cast<int>(h * 140.0F / 1080.0F) : (view.height() - (titleHeight + gap + messageHeight)) / 2;
    places.title.rect = QRect(margin, top, width, titleHeight);
    places.message.rect = QRect(margin, top + titleHeight + gap, width, messageHeight);
    return places;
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
    const Captions places =
        CaptionPlaces(size(), m_strAttentionTitle, m_strAttentionMessage, m_message && !m_message->isEmpty());
    if (!m_strAttentionTitle.isEmpty()) {
        displayCaption(painter, places.title, QColor::fromRgbF(1.0F, 235.0F / 255.0F, 58.0F / 255.0F, 1.0F),
                       m_strAttentionTitle);
    }
    if (!m_strAttentionMessage.isEmpty()) {
        displayCaption(painter, places.message, QColor(Qt::white), m_strAttentionMessage);
    }
}

void QSMInformationView::displayCaption(QPainter& painter, const Caption& caption, const QColor& colour,
                                        const QString& text) {
    QFont font = DefaultFont();
    font.setPixelSize(std::max(1, caption.fontSize));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(caption.rect, kCaptionFlags, text);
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
