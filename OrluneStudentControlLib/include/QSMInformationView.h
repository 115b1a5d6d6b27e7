#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace orlune {

// The view that fills a cover window: a background colour and a text,
// centred vertically inside the padded bounds and aligned as asked
// (0 left, 1 centred, 2 right, anything else left), wrapped at words.
//
// Sizes are device-independent pixels. The text size is fontSize, or a
// twentieth of the view's height when it is 0, never below 8 and never
// above the view's height. A font name that no installed family has (in
// any case) gives the application's default font. Main thread only.
class QSMInformationView : public QWidget {
public:
    QSMInformationView(const QRect& frame, const std::optional<QString>& text, QWidget* pParent = nullptr);

    void updateMessage(const std::optional<QString>& text);

    void setBgColor(const QColor& colour);
    void setTextColor(const QColor& colour);
    void setFontName(const QString& name);
    void setFontSize(int size);
    void setAlignment(std::uint8_t alignment);
    void setTextPadding(int padding);
    void setBold(bool bBold);
    void setItalic(bool bItalic);
    void setUnderlined(bool bUnderlined);

    const std::optional<QString>& getMessage() const { return m_message; }
    const QColor& getBgColor() const { return m_bgColor; }

    // The text size a view of that height draws with.
    static int EffectiveFontSize(int fontSize, int viewHeight);
    // The family drawn for a requested name.
    static QString ResolveFontFamily(const QString& name);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void initDefaultSettings();
    void displayTextMessage(class QPainter& painter);

    std::optional<QString> m_message;
    QColor m_bgColor;
    QColor m_textColor;
    QString m_strFontName;
    int m_nFontSize = 0;
    std::uint8_t m_nAlignment = 0;
    int m_nTextPadding = 0;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderlined = false;
};

}  // namespace orlune
