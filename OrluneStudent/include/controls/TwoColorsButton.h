#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>

#include <optional>

namespace orlune {

// A checkable button filled with one colour when off and another when on (or
// while pressed), its title in a dark colour when off and a light one when on.
// The solid pictures are shared between buttons of the same colour. Main
// thread only.
class CTwoColorsButton : public QAbstractButton {
public:
    explicit CTwoColorsButton(QWidget* pParent = nullptr);

    // The shared 1 x 1 picture of a colour, made on first use.
    static QPixmap solidColorImage(const QColor& color);

    // The off colour; none leaves the button unfilled when off.
    void setBackgroundColor(const std::optional<QColor>& color);
    void setAlternativeBacgroundColor(const QColor& color);
    void setState(bool on);
    bool state() const { return isChecked(); }

    QPixmap imageOne() const { return m_imageOne; }
    QPixmap imageTwo() const { return m_imageTwo; }
    bool isHighlighted() const { return m_bHighlighted || isDown(); }
    QPixmap displayedImage() const { return isHighlighted() ? m_imageTwo : m_imageOne; }

    void setTextColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setAlternativeTextColor(const QColor& color);
    QColor alternativeTextColor() const { return m_alternativeTextColor; }
    void setTitleFont(const QFont& font);
    QFont titleFont() const { return m_font; }
    // The title colour in force: the light one exactly when on.
    QColor displayedTextColor() const { return isChecked() ? m_alternativeTextColor : m_textColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QPixmap m_imageOne;
    QPixmap m_imageTwo;
    QColor m_textColor{Qt::black};
    QColor m_alternativeTextColor{Qt::white};
    QFont m_font;
    bool m_bHighlighted = false;
};

}  // namespace orlune
