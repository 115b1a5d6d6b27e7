#pragma once

#include <QIcon>
#include <QTimer>
#include <QToolButton>

namespace orlune {

// A tool button with two faces of its own:
// - press and hold: a click shorter than one second emits clicked(); holding
//   the button for one second opens its menu instead (and emits nothing). A
//   disabled button does neither.
// - hover images: while the pointer is over an enabled button it shows the
//   hover image for its state; outside it shows the image or alternate image
//   last set.
// The state is the button's own (on or off, mirrored on the first menu
// action's check mark); Qt's checkable state is not used.
class OrlunePopUpButton : public QToolButton {
public:
    static constexpr int kHoldMilliseconds = 1000;

    explicit OrlunePopUpButton(QWidget* pParent = nullptr);

    void setImage(const QIcon& image);
    void setAlternateImage(const QIcon& image);
    void setImageHover(const QIcon& image) { m_imageHover = image; }
    void setAlternateImageHover(const QIcon& image) { m_alternateImageHover = image; }
    void setState(bool bOn);
    bool state() const { return m_bState; }

    // Opens the menu now (what holding the button does).
    void showPopUpMenu();
    bool isHoldPending() const { return m_popupMenuTimer.isActive(); }

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

private:
    void updateImage(const QIcon& image);

    QIcon m_originalImage;
    QIcon m_originalAlternateImage;
    QIcon m_imageHover;
    QIcon m_alternateImageHover;
    QTimer m_popupMenuTimer;
    bool m_bState = false;
};

}  // namespace orlune
