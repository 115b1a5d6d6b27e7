#include "controls/OrluneTextFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orlune {

namespace {
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
}

QRectF OrluneTextFieldCell::PillRect(const QRectF& frame, const QSizeF& bounding, qreal lineHeight) {
    const qreal dWidth = frame.width() >= bounding.width() + kPadding ? bounding.width() + kPadding : frame.width();
    // Never lower than the text itself: in a frame less than two lines high
    // the shortened height would shrink the pill to nothing.
    const qreal dShorter =
        std::max<qreal>(static_cast<float>(frame.height() - 2 * lineHeight) + bounding.height(), bounding.height());
    const qreal dHeight = dShorter < frame.height() ? dShorter : frame.height();
    const qreal dX = frame.x() + static_cast<float>((frame.width() - dWidth) * 0.5);
    return {dX, frame.y(), dWidth, dHeight};
}

void OrluneTextFieldCell::drawWithFrame(QPainter& painter, const QRectF& frame, const QString& strText,
                                        const QFont& font) const {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(frame, m_parentBackground.value_or(QColor(Qt::transparent)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QFontMetricsF metrics(font);
    const QRectF bounding = metrics.boundingRect(frame, kTextFlags, strText);
    const QRectF pill = PillRect(frame, bounding.size(), metrics.height());
    QPainterPath path;
    path.addRoundedRect(pill, kRadius, kRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, m_backgroundColor);

    painter.setFont(font);
    painter.drawText(frame, kTextFlags, strText);
    painter.restore();
}

}  // namespace orlune
