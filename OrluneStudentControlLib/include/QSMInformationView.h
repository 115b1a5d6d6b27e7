#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace orlune {

// The view that fills a shield or a cover window. It paints, bottom to
// top: the still picture of the screen (scaled to the view), then the
// background picture scaled the same way, or else the background colour
// (which hides the still picture when opaque); the message, centred
// vertically inside the padded bounds and aligned as asked (0 left,
// 1 centred, 2 right, anything else left), wrapped at words; and the two
// captions, the title above the message, centred in the view (from the
// upper band down when there is a text), each only when it has a text. Caption margins and sizes scale with the view
// from a 1920 x 1080 design.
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
    void setAttentionTitle(const QString& title);
    void setAttentionMessage(const QString& message);
    // Shared, never copied: every shield shows the one still picture.
    void setScreenshotImage(std::shared_ptr<const QImage> image);
    void setBgImage(std::shared_ptr<const QImage> image);
    // Looks the picture up as the application's resource
    // ":/orlune/<name>.<extension>", then as the file "<name>.<extension>",
    // then as the resource ":/orlune/<name>"; none found leaves no picture.
    void updateBackgroundImage(const QString& name, const QString& extension);

    const std::optional<QString>& getMessage() const { return m_message; }
    const QColor& getBgColor() const { return m_bgColor; }
    const std::shared_ptr<const QImage>& getBgImage() const { return m_pBgImage; }

    // A caption's rectangle and text size.
    struct Caption {
        QRect rect;
        int fontSize = 0;
    };
    struct Captions {
        Caption title;
        Caption message;
    };
    // Where the two captions go in a view of that size: the title above the
    // message, each centred on its lines across the view less a margin on
    // both sides, the pair centred vertically, or from the upper band down
    // when the view also shows a text of its own (bAboveText); an empty
    // caption takes no room.
    static Captions CaptionPlaces(const QSize& view, const QString& title, const QString& message,
                                  bool bAboveText = false);

    // The text size a view of that height draws with.
    static int EffectiveFontSize(int fontSize, int viewHeight);
    // The family drawn for a requested name.
    static QString ResolveFontFamily(const QString& name);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void initDefaultSettings();
    void displayTextMessage(class QPainter& painter);
    static void displayCaption(class QPainter& painter, const Caption& caption, const QColor& colour,
                               const QString& text);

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
    QString m_strAttentionTitle;
    QString m_strAttentionMessage;
    std::shared_ptr<const QImage> m_pScreenshot;
    std::shared_ptr<const QImage> m_pBgImage;
};

}  // namespace orlune
