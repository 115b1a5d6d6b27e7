#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace orlune {

// A view that stretches a picture over its whole size: the part inside the
// cap rectangle stretches, the corners outside it keep their pixel size and
// the edges stretch along one axis. Each view draws its own picture.
class CStretchableImageView : public QWidget {
public:
    explicit CStretchableImageView(QWidget* pParent = nullptr);

    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    // Sets the cap rectangle from fractions of the picture's width and height
    // kept fixed on each side. Both must be above 0 and below one half;
    // otherwise the call logs, changes nothing and answers false.
    bool initializeWithCapWidth(double capWidth, double capHeight);
    void setCapRect(const QRectF& capRect);
    QRectF capRect() const { return m_capRect; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QPixmap m_image;
    QRectF m_capRect;
};

}  // namespace orlune
