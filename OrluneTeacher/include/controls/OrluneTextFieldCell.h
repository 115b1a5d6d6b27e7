#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace orlune {

// Paints a name on a rounded pill only as large as the text, over the colour
// of the view behind it; the name cells of the classroom manager and the
// network browser mark their selection with the pill's colour.
class OrluneTextFieldCell {
public:
    static constexpr qreal kPadding = 12.0;
    static constexpr qreal kRadius = 6.0;

    // Where the pill goes in frame, for text measuring bounding (wrapped to
    // the frame) and lineHeight (one line).
    static QRectF PillRect(const QRectF& frame, const QSizeF& bounding, qreal lineHeight);

    void setParentBackground(std::optional<QColor> colour) { m_parentBackground = std::move(colour); }
    const std::optional<QColor>& parentBackground() const { return m_parentBackground; }
    void setBackgroundColor(const QColor& colour) { m_backgroundColor = colour; }

    // Fills frame with the parent background (transparent when none), the
    // pill with the background colour, then draws the text over the frame.
    void drawWithFrame(QPainter& painter, const QRectF& frame, const QString& strText, const QFont& font) const;

private:
    std::optional<QColor> m_parentBackground;
    QColor m_backgroundColor = Qt::white;
};

}  // namespace orlune
