#include "controls/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace orlune {

CElidingLabel::CElidingLabel(QWidget* pParent) : QLabel(pParent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void CElidingLabel::setFullText(const QString& strText) {
    m_strFullText = strText;
    updateGeometry();
    elide();
}

QSize CElidingLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(m_strFullText) + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

QSize CElidingLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("M\u2026")), QLabel::minimumSizeHint().height()};
}

void CElidingLabel::resizeEvent(QResizeEvent* pEvent) {
    QLabel::resizeEvent(pEvent);
    elide();
}

void CElidingLabel::changeEvent(QEvent* pEvent) {
    QLabel::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void CElidingLabel::elide() {
    const QString strShown =
        QFontMetrics(font()).elidedText(m_strFullText, Qt::ElideRight, std::max(contentsRect().width(), 0));
    if (strShown != text()) {
        QLabel::setText(strShown);
    }
}

}  // namespace orlune
