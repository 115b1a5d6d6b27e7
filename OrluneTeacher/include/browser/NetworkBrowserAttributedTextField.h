#pragma once

#include <QColor>
#include <QLabel>
#include <QRectF>
#include <QString>

#include <memory>

namespace orlune {

// What the add-computer link tells its owner. Both are optional.
class NetworkBrowserAttributedTextFieldDelegate {
public:
    virtual ~NetworkBrowserAttributedTextFieldDelegate() = default;
    // The link was pressed and released.
    virtual void networkBrowserAttributedTextFieldAction() {}
    // The link's height may have changed (sent on a later turn of the main loop).
    virtual void needsUpdateBottomConstraint() {}
};

// The add-computer link of the network browser: a coloured link part followed
// by plain text, wrapped to the field's width. The link part is blue while
// enabled, grey while disabled and the system blue while pressed; a press
// inside the link part and the release that follows it call the delegate's
// action, unless the field is disabled. Main thread only.
class NetworkBrowserAttributedTextField : public QLabel {
public:
    enum State : unsigned { eEnabled = 0, eDisabled = 1, ePressed = 2 };

    explicit NetworkBrowserAttributedTextField(QWidget* pParent = nullptr);

    void setCustomDelegate(std::weak_ptr<NetworkBrowserAttributedTextFieldDelegate> wpDelegate) {
        m_wpDelegate = std::move(wpDelegate);
    }

    void enableAction() { setState(eEnabled); }
    void disableAction() { setState(eDisabled); }
    void setState(unsigned nState);
    unsigned state() const { return m_nState; }

    // The link part's texts and colours per state.
    static QString linkText();
    static QString normalText();
    static QColor linkColour(unsigned nState);

    // Width: the field's own; height: the wrapped text's at that width. Also
    // updates clickableFrame and asks the delegate to follow the height.
    QSize intrinsicContentSize();
    QRectF clickableFrame() const { return m_clickableFrame; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void updateText();

    std::weak_ptr<NetworkBrowserAttributedTextFieldDelegate> m_wpDelegate;
    unsigned m_nState = eEnabled;
    QRectF m_clickableFrame;
};

}  // namespace orlune
