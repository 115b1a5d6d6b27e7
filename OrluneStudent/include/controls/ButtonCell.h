#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace orlune {

// A picture button that shows its alternative picture while pressed and its
// own picture otherwise. Each button keeps its own pictures.
class CButtonCell : public QAbstractButton {
public:
    explicit CButtonCell(QWidget* pParent = nullptr);

    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    void setAlternativeImage(const QPixmap& image);
    QPixmap alternativeImage() const { return m_alternativeImage; }
    // The picture drawn now.
    QPixmap displayedImage() const { return isDown() ? m_alternativeImage : m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QPixmap m_image;
    QPixmap m_alternativeImage;
};

}  // namespace orlune
