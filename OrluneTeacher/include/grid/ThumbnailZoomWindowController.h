#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;

namespace orlune {

class COrluneNotificationCenter;

// The enlarged copy of one student's thumbnail: a frameless, translucent
// tool window above the main window, the picture fitted on black with the
// name below. The pointer leaving the picture posts
// "NotificationMouseExited"; the grid places, fills and closes the window.
// Main thread only.
class ThumbnailZoomWindowController : public QWidget {
public:
    static constexpr int kThumbnailWidth = 480;
    static constexpr int kThumbnailHeight = 270;

    ThumbnailZoomWindowController(std::shared_ptr<COrluneNotificationCenter> spCenter, QWidget* pParent);

    std::int16_t studentMcsId() const { return m_nStudentMcsId; }
    void setStudentMcsId(std::int16_t nId) { m_nStudentMcsId = nId; }
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setName(const QString& strName);
    QString name() const;
    // The picture area, in the window's coordinates.
    QRect thumbnailRect() const;
    QSize thumbnailImageSize() const { return {kThumbnailWidth, kThumbnailHeight}; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

private:
    void notifyMouseExited();

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::int16_t m_nStudentMcsId = 0;
    QImage m_image;
    QLabel* m_pNameTextField = nullptr;
    bool m_bPointerInside = false;
};

}  // namespace orlune
