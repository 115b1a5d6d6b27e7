#include "browser/NetworkBrowserAttributedTextField.h"

#include <QFontMetricsF>
#include <QMouseEvent>

#include <limits>

#include "OrluneGuard.h"
#include "queue/OrluneMainQueue.h"
#include "app/TeacherLocalizedText.h"

namespace orlune {

NetworkBrowserAttributedTextField::NetworkBrowserAttributedTextField(QWidget* pParent) : QLabel(pParent) {
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    updateText();
}

QString NetworkBrowserAttributedTextField::linkText() {
    return CTeacherLocalizedText::text(QStringLiteral("ID_TEXT_ADD_COMPUTER_BLUE"));
}

QString NetworkBrowserAttributedTextField::normalText() {
    return CTeacherLocalizedText::text(QStringLiteral("ID_TEXT_ADD_COMPUTER_NORMAL"));
}

QColor NetworkBrowserAttributedTextField::linkColour(unsigned nState) {
    switch (nState) {
        case eDisabled:
            return QColor(128, 128, 128);
        case ePressed:
            return QColor(0, 0, 255);
        default:
            return QColor(0, 158, 249);
    }
}

void NetworkBrowserAttributedTextField::setState(unsigned nState) {
    if (nState == m_nState)
        return;
    m_nState = nState;
    updateText();
}

void NetworkBrowserAttributedTextField::updateText() {
    setText(QStringLiteral("<span style=\"color:%1\">%2</span>%3")
                .arg(linkColour(m_nState).name(), linkText().toHtmlEscaped(), normalText().toHtmlEscaped()));
}

QSize NetworkBrowserAttributedTextField::intrinsicContentSize() {
    const int nWidth = width();
    const int nHeight = heightForWidth(nWidth);
    // The link part opens the text, so its wrapped bounds start at the
    // contents' corner.
    const QRect contents = contentsRect();
    const QFontMetricsF metrics(font());
    const QRectF bounds(contents.x(), contents.y(), contents.width(), std::numeric_limits<double>::max() / 4);
    m_clickableFrame = metrics.boundingRect(bounds, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, linkText());
    COrluneMainQueue::Post([wpDelegate = m_wpDelegate] {
        if (auto spDelegate = wpDelegate.lock())
            spDelegate->needsUpdateBottomConstraint();
    });
    return {nWidth, nHeight < 0 ? sizeHint().height() : nHeight};
}

QSize NetworkBrowserAttributedTextField::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    const int nHeight = heightForWidth(width());
    return {hint.width(), nHeight > 0 ? nHeight : hint.height()};
}

void NetworkBrowserAttributedTextField::mousePressEvent(QMouseEvent* pEvent) {
    pEvent->accept();
    if (m_nState == eDisabled)
        return;
    if (m_clickableFrame.contains(pEvent->position()))
        setState(ePressed);
}

void NetworkBrowserAttributedTextField::mouseReleaseEvent(QMouseEvent* pEvent) {
    pEvent->accept();
    if (m_nState != ePressed)
        return;
    setState(eEnabled);
    if (auto spDelegate = m_wpDelegate.lock())
        ORLUNE_GUARDED_VOID([&] { spDelegate->networkBrowserAttributedTextFieldAction(); });
}

void NetworkBrowserAttributedTextField::resizeEvent(QResizeEvent* pEvent) {
    QLabel::resizeEvent(pEvent);
    intrinsicContentSize();
}

}  // namespace orlune
