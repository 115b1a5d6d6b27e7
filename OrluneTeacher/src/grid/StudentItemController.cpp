#include "grid/StudentItemController.h"

#include <QPainter>
#include <QLinearGradient>
#include <QPainterPath>
#include <QStyle>
#include <QStringList>

namespace orlune {

namespace {

int Level(int nZoomLevel) {
    return nZoomLevel == 1 || nZoomLevel == 3 ? nZoomLevel : 2;
}

constexpr int kStudentItemMargin = 6;

// The rounding of the picture's frame and of the selection border round it.
constexpr double kCellCornerRadius = 4.0;
constexpr int kSelectionBorderWidth = 2;
constexpr int kSelectionGlowWidth = 4;

int NameStripHeight(int nZoomLevel) {
    return Level(nZoomLevel) == 1 ? 18 : 22;
}

QSize ThumbnailSize(int nZoomLevel) {
    switch (Level(nZoomLevel)) {
        case 1:
            return {128, 72};
        case 3:
            return {320, 180};
        default:
            return {208, 117};
    }
}

}  // namespace

StudentItemController::StudentItemController(int nZoomLevel, QObject* pParent)
    : OrluneBaseCollectionViewItem(pParent), m_nZoomLevel(Level(nZoomLevel)) {}

QSize StudentItemController::cellSize(int nZoomLevel) {
    const QSize thumb = ThumbnailSize(nZoomLevel);
    return {thumb.width() + 2 * kStudentItemMargin,
            thumb.height() + 2 * kStudentItemMargin + NameStripHeight(nZoomLevel)};
}

QRect StudentItemController::thumbnailRect(int nZoomLevel) {
    return {QPoint(kStudentItemMargin, kStudentItemMargin), ThumbnailSize(nZoomLevel)};
}

QString StudentItemController::disconnectedImageName(int nZoomLevel) {
    switch (Level(nZoomLevel)) {
        case 1:
            return QStringLiteral("student_comp_small");
        case 3:
            return QStringLiteral("student_comp_large");
        default:
            return QStringLiteral("student_comp_medium");
    }
}

QString StudentItemController::itemNibName(int nZoomLevel) {
    switch (Level(nZoomLevel)) {
        case 1:
            return QStringLiteral("StudentItemControllerSmall");
        case 3:
            return QStringLiteral("StudentItemControllerLarge");
        default:
            return QStringLiteral("StudentItemController");
    }
}

QString StudentItemController::placeholderImageName(const QVariantMap& info) {
    static const QStringList kVersions{QStringLiteral("Yosemite"), QStringLiteral("Mavericks"),
                                       QStringLiteral("El Capitan")};
    return kVersions.contains(info.value(QStringLiteral("StudentOSVersion")).toString())
               ? QStringLiteral("mac.png")
               : QStringLiteral("unknown.png");
}

QColor StudentItemController::selectionColour() {
    return QColor(30, 144, 255);
}

QImage StudentItemController::disconnectedImage(int nZoomLevel) {
    // A dimmed screen outline on dark grey: the student's computer, switched off.
    const QSize size = ThumbnailSize(nZoomLevel);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    const QRect screen(size.width() / 4, size.height() / 5, size.width() / 2, size.height() * 2 / 5);
    painter.drawRoundedRect(screen, 3, 3);
    painter.drawLine(QPoint(size.width() / 2, screen.bottom()), QPoint(size.width() / 2, screen.bottom() + 8));
    painter.drawLine(QPoint(size.width() / 2 - 12, screen.bottom() + 8),
                     QPoint(size.width() / 2 + 12, screen.bottom() + 8));
    return image;
}

QSize StudentItemController::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)option;
    (void)index;
    return cellSize(m_nZoomLevel);
}

void StudentItemController::paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                      const QVariantMap& info) const {
    ++m_nPaintCount;
    if (m_vecPaintedRows.size() < 4096)
        m_vecPaintedRows.push_back(index.row());
    pPainter->save();
    const QPoint origin = option.rect.topLeft();
    const QRect thumb = thumbnailRect(m_nZoomLevel).translated(origin);

    // The framed area: the picture on black, the name strip right below it.
    const int nStrip = NameStripHeight(m_nZoomLevel);
    const QRect frame(thumb.topLeft(), QSize(thumb.width(), thumb.height() + nStrip));
    pPainter->setRenderHint(QPainter::Antialiasing);

    if (option.state & QStyle::State_Selected) {
        // A glow fading outwards, then the border, both rounded.
        const QRectF border = QRectF(frame).adjusted(-kSelectionBorderWidth, -kSelectionBorderWidth,
                                                     kSelectionBorderWidth, kSelectionBorderWidth);
        QColor glow = selectionColour();
        pPainter->setPen(Qt::NoPen);
        for (int i = kSelectionGlowWidth; i >= 1; --i) {
            glow.setAlpha(40 * (kSelectionGlowWidth + 1 - i));
            pPainter->setBrush(glow);
            pPainter->drawRoundedRect(border.adjusted(-i, -i, i, i), kCellCornerRadius + i, kCellCornerRadius + i);
        }
        pPainter->setBrush(selectionColour());
        pPainter->drawRoundedRect(border, kCellCornerRadius, kCellCornerRadius);
    }

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(frame), kCellCornerRadius, kCellCornerRadius);
    pPainter->setClipPath(rounded);
    pPainter->fillRect(thumb, Qt::black);
    QImage image = info.value(QStringLiteral("StudentThumbnail")).value<QImage>();
    // Both placeholder pictures (placeholderImageName) show the switched-off
    // computer.
    if (!info.contains(QStringLiteral("StudentThumbnail")))
        image = disconnectedImage(m_nZoomLevel);
    if (!image.isNull()) {
        // Fitted, centred, never cropped.
        QSize fitted = image.size().scaled(thumb.size(), Qt::KeepAspectRatio);
        fitted = fitted.boundedTo(thumb.size()).expandedTo(QSize(1, 1));
        const QRect target(thumb.x() + (thumb.width() - fitted.width()) / 2,
                           thumb.y() + (thumb.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        pPainter->setRenderHint(QPainter::SmoothPixmapTransform);
        pPainter->drawImage(target, image);
    }

    // Light grey at the left to a darker one at the right behind the name.
    const QRect strip(thumb.x(), thumb.bottom() + 1, thumb.width(), nStrip);
    QLinearGradient gradient(strip.topLeft(), strip.topRight());
    gradient.setColorAt(0.0, QColor(225, 225, 225));
    gradient.setColorAt(1.0, QColor(165, 165, 165));
    pPainter->fillRect(strip, gradient);
    pPainter->setClipping(false);

    pPainter->setPen(Qt::black);
    const QString strName = info.value(QStringLiteral("StudentName")).toString();
    pPainter->drawText(strip, Qt::AlignHCenter | Qt::AlignVCenter,
                       pPainter->fontMetrics().elidedText(strName, Qt::ElideMiddle, strip.width() - 4));
    pPainter->restore();
}

}  // namespace orlune
