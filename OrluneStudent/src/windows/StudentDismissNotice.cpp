#include "windows/StudentDismissNotice.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "OrluneGuard.h"
#include "WindowActivation.h"
#include "WindowPlacement.h"
#include "hub/StudentClassroomManager.h"

namespace orlune {

namespace {
// The widest the text may become to keep its last line from holding a word
// alone: a comfortable line, and never more than half the screen.
constexpr int kMaxTextWidth = 520;
}  // namespace

CStudentDismissNotice::CStudentDismissNotice(const std::shared_ptr<COrluneNotificationCenter>& spCenter)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(CStudentClassroomManager::LocalizedText(CStudentClassroomManager::kDismissTitleKey));
    auto* pLayout = new QVBoxLayout(this);
    // As large as its text: a window of fixed size has no maximise.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("dismissText"));
    m_pText->setWordWrap(true);
    m_pText->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(m_pText);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    pButtons->setCenterButtons(true);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, this, &QWidget::hide);
    pLayout->addWidget(pButtons);
    if (spCenter) {
        m_vecTokens.push_back(spCenter->addObserver(CStudentClassroomManager::kClassroomConnected, nullptr,
                                                    [this](const COrluneNotification&) { hide(); }));
    }
}

// The observer goes first, so no notification reaches a half-destroyed window.
CStudentDismissNotice::~CStudentDismissNotice() {
    m_vecTokens.clear();
}

void CStudentDismissNotice::showText(const QString& strText) {
    ORLUNE_GUARDED_VOID([&] {
        m_pText->setText(strText);
        fitText();
        adjustSize();
        CentreWindow(*this);
        show();
        RequestActivation(*this);
    });
}

void CStudentDismissNotice::fitText() {
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    const int nScreenHalf = pScreen != nullptr ? pScreen->availableGeometry().width() / 2 : kMaxTextWidth;
    const QMargins margins = layout()->contentsMargins();
    const int nTitleWidth = TitleFitWidth(windowTitle()) - margins.left() - margins.right();
    const int nMaxWidth = std::max(nTitleWidth, std::min(kMaxTextWidth, nScreenHalf));
    m_pText->setFixedWidth(BalancedWrapWidth(m_pText->font(), m_pText->text(), nTitleWidth, nMaxWidth));
}

}  // namespace orlune
