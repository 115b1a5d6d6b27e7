#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/OrluneModelessAlerts.h"
#include "queue/OrluneNotificationCenter.h"

using orlune::COrluneNotification;
using orlune::COrluneNotificationCenter;
using orlune::OrluneModelessAlerts;

namespace {

// The contrast ratio of two colours as the accessibility guidelines count
// it: (lighter + 0.05) / (darker + 0.05) of their relative luminances.
double ContrastRatio(const QColor& one, const QColor& other) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double dOne = luminance(one);
    const double dOther = luminance(other);
    return (std::max(dOne, dOther) + 0.05) / (std::min(dOne, dOther) + 0.05);
}

class ModelessAlertsTest : public testing::Test {
protected:
    void SetUp() override {
        m_host.resize(600, 400);
        m_token = m_spCenter->addObserver(OrluneModelessAlerts::kNotificationAlertDidClose, nullptr,
                                          [this](const COrluneNotification& n) { m_closed.push_back(n.pSender); });
    }
    void TearDown() override {
        m_token.reset();
        m_spAlert.reset();
        // views of released alerts go with the next turn of the loop
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Show(const QString& strMessage, const QString& strFirst = QStringLiteral("Do it"),
              OrluneModelessAlerts::Invocation first = nullptr) {
        OrluneModelessAlerts::displayModelessAlert(m_spAlert, &m_host, strMessage, strFirst, std::move(first),
                                                   m_spCenter);
    }

    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::unique_ptr<orlune::COrluneObserverToken> m_token;
    std::vector<const void*> m_closed;
    QWidget m_host;
    std::shared_ptr<OrluneModelessAlerts> m_spAlert;
};

TEST_F(ModelessAlertsTest, TheStripFitsItsMessageUpToThreeLines) {
    Show(QStringLiteral("One line"));
    ASSERT_TRUE(m_spAlert);
    const int nLine = m_spAlert->lineHeight();
    const int nOneLine = m_spAlert->view()->height();
    EXPECT_EQ(m_spAlert->textScrollView()->height(), nLine);

    Show(QStringLiteral("Another line"));
    EXPECT_EQ(m_spAlert->view()->height(), nOneLine);

    // five lines show as three; the rest scrolls
    Show(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    EXPECT_EQ(m_spAlert->view()->height(), nOneLine + 2 * nLine);
    EXPECT_EQ(m_spAlert->textScrollView()->height(), 3 * nLine);

    Show(QStringLiteral("one\ntwo"));
    EXPECT_EQ(m_spAlert->view()->height(), nOneLine + nLine);
    Show(QStringLiteral("one"));
    EXPECT_EQ(m_spAlert->view()->height(), nOneLine);
    // the top edge never moves
    EXPECT_EQ(m_spAlert->view()->y(), 0);
}

TEST_F(ModelessAlertsTest, ANarrowerHostWrapsTheMessageOntoMoreLines) {
    m_host.resize(1200, 400);
    m_host.show();
    Show(QStringLiteral("A message long enough to need a second line once the window is made narrow"));
    const int nOneLine = m_spAlert->view()->height();
    EXPECT_EQ(m_spAlert->textScrollView()->height(), m_spAlert->lineHeight());
    m_host.resize(260, 400);
    EXPECT_EQ(m_spAlert->view()->width(), 260);
    EXPECT_GT(m_spAlert->view()->height(), nOneLine);
    m_host.resize(1200, 400);
    EXPECT_EQ(m_spAlert->view()->width(), 1200);
    EXPECT_EQ(m_spAlert->view()->height(), nOneLine);
}

TEST_F(ModelessAlertsTest, ItSitsAcrossTheTopOfTheHost) {
    Show(QStringLiteral("Hello"));
    QWidget* pView = m_spAlert->view();
    EXPECT_EQ(pView->parentWidget(), &m_host);
    EXPECT_EQ(pView->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(pView->width(), 600);
    EXPECT_TRUE(m_spAlert->isShown());
    EXPECT_FALSE(m_spAlert->imageView()->pixmap().isNull());
    EXPECT_EQ(m_spAlert->textScrollView()->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(m_spAlert->getAlertString(), QStringLiteral("Hello"));
}

TEST_F(ModelessAlertsTest, AButtonRunsItsActionThenClosesAsTheUser) {
    int nRuns = 0;
    bool bShownDuringAction = false;
    Show(QStringLiteral("Hello"), QStringLiteral("Act"), [&] {
        ++nRuns;
        bShownDuringAction = m_spAlert->isShown();
    });
    EXPECT_EQ(m_spAlert->firstButton()->text(), QStringLiteral("Act"));
    EXPECT_EQ(m_spAlert->secondButton()->text(), QStringLiteral("Close"));
    m_spAlert->firstButton()->click();
    EXPECT_EQ(nRuns, 1);
    EXPECT_TRUE(bShownDuringAction);
    EXPECT_TRUE(m_spAlert->isClosedByUser());
    EXPECT_FALSE(m_spAlert->isShown());
    EXPECT_EQ(m_spAlert->view()->parentWidget(), nullptr);
    ASSERT_EQ(m_closed.size(), 1u);
    EXPECT_EQ(m_closed[0], m_spAlert.get());
}

TEST_F(ModelessAlertsTest, WithoutAFirstTitleTheSecondButtonClosesAlone) {
    Show(QStringLiteral("Hello"), QString());
    EXPECT_TRUE(m_spAlert->firstButton()->isHidden());
    EXPECT_FALSE(m_spAlert->secondButton()->isHidden());
    m_spAlert->secondButton()->click();
    EXPECT_TRUE(m_spAlert->isClosedByUser());
    EXPECT_EQ(m_closed.size(), 1u);
}

TEST_F(ModelessAlertsTest, TheOwnersCloseIsNotTheUsers) {
    Show(QStringLiteral("Hello"));
    m_spAlert->close();
    EXPECT_FALSE(m_spAlert->isClosedByUser());
    EXPECT_FALSE(m_spAlert->isShown());
    ASSERT_EQ(m_closed.size(), 1u);
    EXPECT_EQ(m_closed[0], m_spAlert.get());
}

TEST_F(ModelessAlertsTest, ShowingAgainReusesTheAlert) {
    Show(QStringLiteral("First"));
    const OrluneModelessAlerts* pFirst = m_spAlert.get();
    m_spAlert->close();
    Show(QStringLiteral("Second"), QStringLiteral("Other"));
    EXPECT_EQ(m_spAlert.get(), pFirst);
    EXPECT_TRUE(m_spAlert->isShown());
    EXPECT_EQ(m_spAlert->getAlertString(), QStringLiteral("Second"));
    EXPECT_EQ(m_spAlert->firstButton()->text(), QStringLiteral("Other"));
}

TEST_F(ModelessAlertsTest, AutoHideClosesAfterTenSecondsNotAsTheUser) {
    Show(QStringLiteral("Hello"));
    EXPECT_FALSE(m_spAlert->isAutoHidePending());
    OrluneModelessAlerts::displayModelessAlert(m_spAlert, &m_host, QStringLiteral("Brief"), QString(), nullptr,
                                               QStringLiteral("OK"), nullptr, true, m_spCenter);
    EXPECT_TRUE(m_spAlert->isAutoHidePending());
    EXPECT_EQ(m_spAlert->autoHideInterval(), 10000);
    m_spAlert->onAutoHideTimer();
    EXPECT_FALSE(m_spAlert->isShown());
    EXPECT_FALSE(m_spAlert->isClosedByUser());
    EXPECT_EQ(m_closed.size(), 1u);
    // a closed alert has nothing left to hide
    EXPECT_FALSE(m_spAlert->isAutoHidePending());
}

TEST_F(ModelessAlertsTest, TheOwnerMayLetGoOfTheAlertWhenItCloses) {
    // what the windows do: release the alert from the close notification,
    // here while its own button is being clicked
    auto token = m_spCenter->addObserver(OrluneModelessAlerts::kNotificationAlertDidClose, nullptr,
                                         [this](const COrluneNotification&) { m_spAlert.reset(); });
    Show(QStringLiteral("Hello"));
    std::weak_ptr<OrluneModelessAlerts> wpAlert = m_spAlert;
    m_spAlert->firstButton()->click();
    EXPECT_FALSE(m_spAlert);
    EXPECT_TRUE(wpAlert.expired());
    EXPECT_EQ(m_host.findChildren<QTextEdit*>().size(), 0);
}

TEST_F(ModelessAlertsTest, AHostThatGoesFirstTakesTheStripWithIt) {
    auto upHost = std::make_unique<QWidget>();
    OrluneModelessAlerts::displayModelessAlert(m_spAlert, upHost.get(), QStringLiteral("Hello"), QString(), nullptr,
                                               m_spCenter);
    upHost.reset();
    EXPECT_FALSE(m_spAlert->isShown());
    m_spAlert.reset();
}

TEST_F(ModelessAlertsTest, ThePictureFitsInTheStripAtEveryHeight) {
    for (const char* pszMessage : {"One line",
                                   "A long message that takes more than one line in the strip, since the "
                                   "strip is not wide enough for it, and then more than two lines too, "
                                   "and a third one"}) {
        Show(QString::fromLatin1(pszMessage));
        QWidget* pStrip = m_spAlert->view();
        const QLabel* pPicture = m_spAlert->imageView();
        ASSERT_FALSE(pPicture->pixmap().isNull());
        const QRect picture = pPicture->geometry();
        // The label shows the whole picture, and the strip the whole label.
        EXPECT_GE(picture.height(), pPicture->pixmap().deviceIndependentSize().height()) << pszMessage;
        EXPECT_TRUE(pStrip->rect().contains(picture)) << pszMessage << ": the picture ends at " << picture.bottom()
                                                      << ", the strip at " << pStrip->rect().bottom();
        // The text and the buttons too.
        EXPECT_TRUE(pStrip->rect().contains(m_spAlert->textScrollView()->geometry())) << pszMessage;
        EXPECT_TRUE(pStrip->rect().contains(m_spAlert->firstButton()->geometry())) << pszMessage;
    }
}

TEST_F(ModelessAlertsTest, TheButtonsReadAgainstTheStrip) {
    Show(QStringLiteral("One line"));
    const QColor strip = m_spAlert->view()->palette().color(QPalette::Window);
    EXPECT_TRUE(m_spAlert->view()->autoFillBackground());
    for (const QPushButton* pButton : {m_spAlert->firstButton(), m_spAlert->secondButton()}) {
        // A flat button draws no face of its own: its title stands on the strip.
        EXPECT_TRUE(pButton->isFlat());
        const QColor title = pButton->palette().color(QPalette::ButtonText);
        EXPECT_GE(ContrastRatio(title, strip), 4.5)
            << pButton->text().toStdString() << ": " << title.name().toStdString() << " on "
            << strip.name().toStdString();
    }
    const QColor text = m_spAlert->textScrollView()->palette().color(QPalette::Text);
    EXPECT_GE(ContrastRatio(text, strip), 4.5);

    // As drawn: the strokes of each title reach that contrast somewhere
    // (thin strokes blended into the strip may not).
    m_host.show();
    const QImage shown = m_spAlert->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPushButton* pButton : {m_spAlert->firstButton(), m_spAlert->secondButton()}) {
        const QRect area = pButton->geometry().intersected(shown.rect());
        double dBest = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                dBest = std::max(dBest, ContrastRatio(QColor(shown.pixel(x, y)), strip));
        }
        EXPECT_GE(dBest, 4.5) << pButton->text().toStdString() << " as drawn";
    }
}

}  // namespace
