#pragma once

#include <QColor>
#include <QString>

namespace orlune {

// The text and colours of the covers.
class QSMBlockBrowserSettings {
public:
    QSMBlockBrowserSettings() = default;
    QSMBlockBrowserSettings(QString textMessage, QColor backgroundColor, QColor textColor)
        : m_strTextMessage(std::move(textMessage)), m_backgroundColor(backgroundColor), m_textColor(textColor) {}

    // A copy of other; without other, an empty text, black background and
    // white text.
    static QSMBlockBrowserSettings copyOf(const QSMBlockBrowserSettings* pOther);

    const QString& getTextMessage() const { return m_strTextMessage; }
    const QColor& getBackgroundColor() const { return m_backgroundColor; }
    const QColor& getTextColor() const { return m_textColor; }

private:
    QString m_strTextMessage;
    QColor m_backgroundColor;
    QColor m_textColor;
};

}  // namespace orlune
