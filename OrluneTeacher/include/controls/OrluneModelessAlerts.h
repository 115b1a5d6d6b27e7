#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "queue/OrluneNotificationCenter.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

namespace orlune {

// A non-modal alert inside a window: a strip across the top of a host widget
// with a bell, a message of up to three visible lines (longer ones scroll)
// and up to two link buttons. A button runs its action, if any, and closes
// the strip. Closing (by a button, the 10 s auto-hide or the owner) takes the
// strip out of the host and posts "NotificationAlertDidClose" with the alert
// as sender; the object lives on until its owner lets it go, and may be shown
// again. A null button title hides that button. Main thread only.
class OrluneModelessAlerts : public QObject, public std::enable_shared_from_this<OrluneModelessAlerts> {
public:
    using Invocation = std::function<void()>;

    static inline const QString kNotificationAlertDidClose = QStringLiteral("NotificationAlertDidClose");
    static constexpr int kAutoHideMilliseconds = 10000;

    explicit OrluneModelessAlerts(std::shared_ptr<COrluneNotificationCenter> spCenter = nullptr);
    ~OrluneModelessAlerts() override;
    OrluneModelessAlerts(const OrluneModelessAlerts&) = delete;
    OrluneModelessAlerts& operator=(const OrluneModelessAlerts&) = delete;

    // Shows rpAlert in pHost, making it first when it is empty (with the
    // given centre, the default one when null); an existing alert is reused
    // with the new texts.
    static void displayModelessAlert(std::shared_ptr<OrluneModelessAlerts>& rpAlert, QWidget* pHost,
                                     const QString& strMessage, const QString& strFirstButton,
                                     Invocation firstInvocation, const QString& strSecondButton,
                                     Invocation secondInvocation, bool bAutoHide,
                                     std::shared_ptr<COrluneNotificationCenter> spCenter = nullptr);
    // The second button is "Close" (localized) without action; no auto-hide.
    static void displayModelessAlert(std::shared_ptr<OrluneModelessAlerts>& rpAlert, QWidget* pHost,
                                     const QString& strMessage, const QString& strFirstButton,
                                     Invocation firstInvocation,
                                     std::shared_ptr<COrluneNotificationCenter> spCenter = nullptr);

    void setAlertString(const QString& strMessage);
    QString getAlertString() const { return m_strAlert; }
    void setFirstButtonString(const QString& strTitle, Invocation invocation);
    void setSecondButtonString(const QString& strTitle, Invocation invocation);
    void setAutoHides(bool bAutoHide);
    void setAlertType(int nType);
    void displayInView(QWidget* pHost);
    void close();
    bool isClosedByUser() const { return m_bClosedByUser; }

    void onFirstButton();
    void onSecondButton();
    void onAutoHideTimer();

    // The strip and its parts, for the owner's layout and for tests.
    QWidget* view();
    QTextEdit* textScrollView() const { return m_pTextView; }
    QPushButton* firstButton() const { return m_pFirstButton; }
    QPushButton* secondButton() const { return m_pSecondButton; }
    QLabel* imageView() const { return m_pImageView; }
    bool isShown() const;
    bool isAutoHidePending() const { return m_autoHideTimer.isActive(); }
    int autoHideInterval() const { return m_autoHideTimer.interval(); }
    int alertType() const { return m_nAlertType; }
    // Height of one message line.
    int lineHeight() const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void loadView();
    void updateText();
    void updateButton(QPushButton* pButton, const QString& strTitle);
    void adjustHeight();
    void layoutStrip();
    void viewFrameDidChange();

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    // Owned here while the strip is in no host; the host owns it while shown
    // (and may end it with itself, which the guarded pointer notices).
    std::unique_ptr<QWidget> m_upDetachedView;
    QPointer<QWidget> m_pView;
    QTextEdit* m_pTextView = nullptr;
    QLabel* m_pImageView = nullptr;
    QPushButton* m_pFirstButton = nullptr;
    QPushButton* m_pSecondButton = nullptr;
    QString m_strAlert;
    QString m_strFirstButton;
    QString m_strSecondButton;
    Invocation m_firstInvocation;
    Invocation m_secondInvocation;
    bool m_bAutoHide = false;
    QTimer m_autoHideTimer;
    int m_nAlertType = 0;
    QSize m_sizeView;
    bool m_bClosedByUser = false;
    bool m_bObservingFrame = false;
};

}  // namespace orlune
