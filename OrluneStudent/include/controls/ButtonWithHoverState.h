#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QString>

namespace orlune {

// A button that swaps its picture and its title colour while the pointer is
// over it. The title is bold "Helvetica", centred, at the largest pixel size
// from 12 down to 8 that fits the width less 4; a title that does not fit even
// at 8 is shown elided. Disabled, it is drawn faded and never in its hover
// style. Main thread only.
class CButtonWithHoverState : public QPushButton {
public:
    static constexpr int kStartFontSize = 12;
    static constexpr int kMinFontSize = 8;
    // A disabled button is drawn faded, picture and title alike.
    static constexpr double kDisabledOpacity = 0.45;

    explicit CButtonWithHoverState(QWidget* pParent = nullptr);

    // Keeps the three pictures and shows the normal one. The pressed picture
    // is only kept.
    void setImage(const QPixmap& image, const QPixmap& alternateImage, const QPixmap& hoverImage);
    // Sets the title with its normal and hover colours, sized to the width.
    void setTitle(const QString& text, const QColor& titleColor, const QColor& alternateColor);
    // The pixel size of the first font size from 12 down whose rendering of
    // text fits the width less 4; never below 8.
    int maxSizeForFont(const QString& family, const QString& text) const;
    void setHoverStyle(bool hover);
    // Whether the pointer lies inside the button now.
    bool hasMouseOver() const;

    bool isHoverStyle() const { return m_bHover; }
    QPixmap displayedImage() const { return m_bHover ? m_hoverImage : m_image; }
    QColor displayedTitleColor() const { return m_bHover ? m_alternateTitleColor : m_titleColor; }
    // The text as drawn: the title, elided when it does not fit at 8.
    QString displayedTitle() const;
    QFont titleFont() const { return m_titleFont; }
    QPixmap alternateImage() const { return m_alternateImage; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    int widthLimit() const;

    QPixmap m_image;
    QPixmap m_alternateImage;
    QPixmap m_hoverImage;
    QString m_title;
    QColor m_titleColor{Qt::black};
    QColor m_alternateTitleColor{Qt::black};
    QFont m_titleFont;
    bool m_bHover = false;
};

}  // namespace orlune
