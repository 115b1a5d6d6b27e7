#include "controls/OrluneModelessAlerts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "controls/OrluneAlertFit.h"
#include "OrluneGuard.h"
#include "app/TeacherImages.h"
#include "app/TeacherLocalizedText.h"

namespace orlune {

namespace {
constexpr int kAlertMargin = 6;
constexpr int kImageSize = 24;
constexpr int kButtonGap = 8;
constexpr int kInitialWidth = 480;
// The text area is this much narrower for layout than it is wide.
constexpr int kTextInset = 10;
// A light blue: on the strip's dark grey it reads at better than 6:1, where
// a deeper blue fell below 4:1 (and below 3:1 as its thin strokes are drawn).
const QColor kButtonColour(0x8a, 0xc4, 0xff);
const QColor kBackground(0x3a, 0x3a, 0x3c);

QFont AlertFont() {
    QFont font(QStringLiteral("Helvetica Neue"), 12, QFont::Light);
    font.setPixelSize(12);
    return font;
}

// Room above and below the text so that the picture beside its first line
// fits whole: the strip is never lower than the picture and its margins.
int PicturePadding() {
    return std::max(0, kImageSize - QFontMetrics(AlertFont()).lineSpacing());
}
}  // namespace

OrluneModelessAlerts::OrluneModelessAlerts(std::shared_ptr<COrluneNotificationCenter> spCenter)
    : m_spCenter(spCenter ? std::move(spCenter) : COrluneNotificationCenter::defaultCenter()) {
    m_autoHideTimer.setSingleShot(true);
    m_autoHideTimer.setInterval(kAutoHideMilliseconds);
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] { onAutoHideTimer(); });
}

OrluneModelessAlerts::~OrluneModelessAlerts() {
    m_autoHideTimer.stop();
    if (!m_pView)
        return;
    if (QWidget* pHost = m_pView->parentWidget())
        pHost->removeEventFilter(this);
    // The view may be inside a click of one of its own buttons right now, so
    // it goes once that event is over.
    QWidget* pView = m_upDetachedView ? m_upDetachedView.release() : m_pView.data();
    pView->hide();
    pView->setParent(nullptr);
    pView->deleteLater();
}

void OrluneModelessAlerts::displayModelessAlert(std::shared_ptr<OrluneModelessAlerts>& rpAlert, QWidget* pHost,
                                                const QString& strMessage, const QString& strFirstButton,
                                                Invocation firstInvocation, const QString& strSecondButton,
                                                Invocation secondInvocation, bool bAutoHide,
                                                std::shared_ptr<COrluneNotificationCenter> spCenter) {
    ORLUNE_GUARDED_VOID([&] {
        if (!rpAlert)
            rpAlert = std::make_shared<OrluneModelessAlerts>(std::move(spCenter));
        rpAlert->setAlertString(strMessage);
        rpAlert->setFirstButtonString(strFirstButton, std::move(firstInvocation));
        rpAlert->setSecondButtonString(strSecondButton, std::move(secondInvocation));
        rpAlert->setAutoHides(bAutoHide);
        rpAlert->displayInView(pHost);
    });
}

void OrluneModelessAlerts::displayModelessAlert(std::shared_ptr<OrluneModelessAlerts>& rpAlert, QWidget* pHost,
                                                const QString& strMessage, const QString& strFirstButton,
                                                Invocation firstInvocation,
                                                std::shared_ptr<COrluneNotificationCenter> spCenter) {
    displayModelessAlert(rpAlert, pHost, strMessage, strFirstButton, std::move(firstInvocation),
                         CTeacherLocalizedText::text(QStringLiteral("ID_CLOSE")), nullptr, false, std::move(spCenter));
}

QWidget* OrluneModelessAlerts::view() {
    loadView();
    return m_pView;
}

bool OrluneModelessAlerts::isShown() const {
    return m_pView && m_pView->parentWidget() != nullptr;
}

int OrluneModelessAlerts::lineHeight() const {
    return QFontMetrics(AlertFont()).lineSpacing();
}

void OrluneModelessAlerts::loadView() {
    if (m_pView)
        return;
    m_upDetachedView = std::make_unique<QWidget>();
    m_pView = m_upDetachedView.get();
    m_pView->setObjectName(QStringLiteral("OrluneModelessAlerts"));
    m_pView->setAutoFillBackground(true);
    QPalette palette = m_pView->palette();
    palette.setColor(QPalette::Window, kBackground);
    m_pView->setPalette(palette);

    m_pImageView = new QLabel(m_pView);
    m_pTextView = new QTextEdit(m_pView);
    m_pTextView->setReadOnly(true);
    m_pTextView->setFrameShape(QFrame::NoFrame);
    m_pTextView->document()->setDocumentMargin(0);
    m_pTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pTextView->viewport()->setAutoFillBackground(false);
    m_pTextView->setStyleSheet(QStringLiteral("background: transparent"));
    m_pFirstButton = new QPushButton(m_pView);
    m_pSecondButton = new QPushButton(m_pView);
    for (QPushButton* pButton : {m_pFirstButton, m_pSecondButton}) {
        pButton->setFlat(true);
        pButton->setCursor(Qt::PointingHandCursor);
        // Regular strokes: a light face's thin strokes never reach the
        // colour when drawn at this size.
        QFont buttonFont = AlertFont();
        buttonFont.setWeight(QFont::Normal);
        pButton->setFont(buttonFont);
        QPalette buttonPalette = pButton->palette();
        buttonPalette.setColor(QPalette::ButtonText, kButtonColour);
        pButton->setPalette(buttonPalette);
    }
    connect(m_pFirstButton, &QPushButton::clicked, this, [this] { onFirstButton(); });
    connect(m_pSecondButton, &QPushButton::clicked, this, [this] { onSecondButton(); });

    // One line shows at first; the message decides from there.
    m_pView->setGeometry(0, 0, kInitialWidth, lineHeight() + 2 * kAlertMargin + PicturePadding());
    m_pView->installEventFilter(this);
    layoutStrip();
    m_bObservingFrame = true;
    m_sizeView = m_pTextView->size();
    updateText();
    updateButton(m_pFirstButton, m_strFirstButton);
    updateButton(m_pSecondButton, m_strSecondButton);
    setAutoHides(m_bAutoHide);
    setAlertType(m_nAlertType);
}

void OrluneModelessAlerts::setAlertString(const QString& strMessage) {
    m_strAlert = strMessage;
    updateText();
}

void OrluneModelessAlerts::updateText() {
    if (!m_pTextView || m_strAlert.isEmpty())
        return;
    m_pTextView->setFont(AlertFont());
    m_pTextView->setTextColor(Qt::white);
    m_pTextView->setPlainText(m_strAlert);
    QPalette palette = m_pTextView->palette();
    palette.setColor(QPalette::Text, Qt::white);
    m_pTextView->setPalette(palette);
    adjustHeight();
}

void OrluneModelessAlerts::setFirstButtonString(const QString& strTitle, Invocation invocation) {
    m_strFirstButton = strTitle;
    m_firstInvocation = std::move(invocation);
    updateButton(m_pFirstButton, m_strFirstButton);
}

void OrluneModelessAlerts::setSecondButtonString(const QString& strTitle, Invocation invocation) {
    m_strSecondButton = strTitle;
    m_secondInvocation = std::move(invocation);
    updateButton(m_pSecondButton, m_strSecondButton);
}

void OrluneModelessAlerts::updateButton(QPushButton* pButton, const QString& strTitle) {
    if (!pButton)
        return;
    if (strTitle.isNull()) {
        pButton->hide();
    } else {
        pButton->setText(strTitle);
        pButton->setFixedWidth(QFontMetrics(pButton->font()).horizontalAdvance(strTitle) + 6);
        pButton->show();
    }
    layoutStrip();
}

void OrluneModelessAlerts::setAutoHides(bool bAutoHide) {
    m_bAutoHide = bAutoHide;
    loadView();
    m_autoHideTimer.stop();
    if (m_bAutoHide)
        m_autoHideTimer.start();
}

void OrluneModelessAlerts::setAlertType(int nType) {
    m_nAlertType = nType;
    if (m_pImageView)
        m_pImageView->setPixmap(
            CTeacherImages::icon(QStringLiteral("notification_bell")).pixmap(kImageSize, kImageSize));
}

void OrluneModelessAlerts::displayInView(QWidget* pHost) {
    loadView();
    if (!pHost)
        return;
    if (QWidget* pOldHost = m_pView->parentWidget(); pOldHost && pOldHost != pHost)
        pOldHost->removeEventFilter(this);
    // The host takes the strip; it spans the host's width at its top.
    m_pView->setParent(pHost);
    (void)m_upDetachedView.release();
    pHost->installEventFilter(this);
    if (!m_bObservingFrame) {
        m_bObservingFrame = true;
        m_sizeView = m_pTextView->size();
    }
    m_pView->setGeometry(m_pView->x(), 0, pHost->width(), m_pView->height());
    layoutStrip();
    m_pView->show();
    m_pView->raise();
}

void OrluneModelessAlerts::close() {
    ORLUNE_GUARDED_VOID([&] {
        const auto self = weak_from_this().lock();
        m_autoHideTimer.stop();
        m_bObservingFrame = false;
        if (m_pView) {
            m_sizeView = m_pTextView->size();
            if (QWidget* pHost = m_pView->parentWidget()) {
                pHost->removeEventFilter(this);
                m_pView->hide();
                m_pView->setParent(nullptr);
                m_upDetachedView.reset(m_pView.data());
            }
        }
        m_spCenter->post(kNotificationAlertDidClose, this);
    });
}

void OrluneModelessAlerts::onFirstButton() {
    ORLUNE_GUARDED_VOID([&] {
        // The action or the close may make the owner let go of this alert.
        const auto self = weak_from_this().lock();
        if (m_firstInvocation)
            m_firstInvocation();
        m_bClosedByUser = true;
        close();
    });
}

void OrluneModelessAlerts::onSecondButton() {
    ORLUNE_GUARDED_VOID([&] {
        const auto self = weak_from_this().lock();
        if (m_secondInvocation)
            m_secondInvocation();
        m_bClosedByUser = true;
        close();
    });
}

void OrluneModelessAlerts::onAutoHideTimer() {
    close();
}

bool OrluneModelessAlerts::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() == QEvent::Resize && m_pView) {
        if (pWatched == m_pView->parentWidget()) {
            // The strip keeps the host's width.
            m_pView->setGeometry(m_pView->x(), m_pView->y(), m_pView->parentWidget()->width(), m_pView->height());
            layoutStrip();
        } else if (pWatched == m_pView) {
            layoutStrip();
        }
    }
    return QObject::eventFilter(pWatched, pEvent);
}

void OrluneModelessAlerts::layoutStrip() {
    if (!m_pView)
        return;
    const int nWidth = m_pView->width();
    const int nHeight = m_pView->height();
    const int nLine = lineHeight();
    const int nPadding = PicturePadding();
    // The first line of text and the buttons stand level with the middle of
    // the picture.
    const int nTextTop = kAlertMargin + nPadding / 2;
    m_pImageView->setGeometry(kAlertMargin, kAlertMargin, kImageSize, kImageSize);
    int nRight = nWidth - kAlertMargin;
    for (QPushButton* pButton : {m_pSecondButton, m_pFirstButton}) {
        if (pButton->isHidden())
            continue;
        const int nButtonWidth = pButton->maximumWidth() < QWIDGETSIZE_MAX ? pButton->maximumWidth() : 60;
        nRight -= nButtonWidth;
        pButton->setGeometry(nRight, nTextTop - 2, nButtonWidth, nLine + 4);
        nRight -= kButtonGap;
    }
    const int nTextLeft = kAlertMargin + kImageSize + kAlertMargin;
    m_pTextView->setGeometry(nTextLeft, nTextTop, std::max(0, nRight - nTextLeft),
                             std::max(0, nHeight - 2 * kAlertMargin - nPadding));
    viewFrameDidChange();
}

void OrluneModelessAlerts::viewFrameDidChange() {
    if (!m_bObservingFrame || !m_pTextView || m_pTextView->size() == m_sizeView)
        return;
    m_sizeView = m_pTextView->size();
    adjustHeight();
}

void OrluneModelessAlerts::adjustHeight() {
    if (!m_pTextView || !m_pView || m_strAlert.isEmpty())
        return;
    const QFontMetrics metrics(AlertFont());
    const int nLine = metrics.lineSpacing();
    const int nAvailable = std::max(1, m_pTextView->width() - kTextInset);
    const QRect bounding =
        metrics.boundingRect(QRect(0, 0, nAvailable, 3 * nLine), Qt::TextWordWrap | Qt::AlignLeft, m_strAlert);
    const double dChange = AlertHeightChange(bounding.height(), nLine, m_pTextView->height());
    if (dChange == 0)
        return;
    // The top edge stays where it is; the strip grows or shrinks downwards.
    const int nChange = static_cast<int>(std::lround(dChange));
    m_pView->setGeometry(m_pView->x(), m_pView->y(), m_pView->width(), std::max(0, m_pView->height() + nChange));
    layoutStrip();
}

}  // namespace orlune
