#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

#include "OrluneBaseCollectionViewItem.h"

namespace orlune {

// Paints one student cell of the grid from the student's dictionary: the
// thumbnail on black and the name on a grey strip below it (light at the
// left, darker at the right), both in one frame with rounded corners, and a
// rounded blue border with a soft glow round that frame while the cell is
// selected. The cell layout
// depends on the zoom level only (1 small, 2 medium, 3 large; any other
// value is medium). Main thread only.
class StudentItemController : public OrluneBaseCollectionViewItem {
public:
    explicit StudentItemController(int nZoomLevel = 2, QObject* pParent = nullptr);

    // The whole cell, and the thumbnail area inside it, for a zoom level.
    static QSize cellSize(int nZoomLevel);
    static QRect thumbnailRect(int nZoomLevel);
    // The picture of a student without a thumbnail, and its name.
    static QImage disconnectedImage(int nZoomLevel);
    static QString disconnectedImageName(int nZoomLevel);
    static QString itemNibName(int nZoomLevel);
    // The picture's name for an entry without a thumbnail: "mac.png" for
    // the operating-system versions that have their own picture, else
    // "unknown.png".
    static QString placeholderImageName(const QVariantMap& info);
    static QColor selectionColour();

    int zoomLevel() const { return m_nZoomLevel; }
    // Cells painted since the delegate was made.
    unsigned paintCount() const { return m_nPaintCount; }
    // The rows painted since the last clear, in paint order.
    const std::vector<int>& paintedRows() const { return m_vecPaintedRows; }
    void clearPaintedRows() { m_vecPaintedRows.clear(); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QVariantMap& info) const override;

private:
    int m_nZoomLevel;
    mutable unsigned m_nPaintCount = 0;
    mutable std::vector<int> m_vecPaintedRows;
};

}  // namespace orlune
