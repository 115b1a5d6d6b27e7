#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "queue/QSMFeature.h"

class QScreen;

namespace orlune {

class CX11StackingWatch;
class QSMInformationView;

// The attention screen: one shield on every screen, above everything, until
// the teacher ends it. Each shield is a frameless window that the window
// manager leaves alone, at its screen's geometry (primary screen first),
// filled by a QSMInformationView with the settings below, the two attention
// captions and the still picture of the first display taken at start. The
// primary screen's shield takes the input focus; the input lock (started
// next by the hub) holds keyboard and pointer. While the shields are up, a
// window that comes above one raises them again.
//
// The set of shields is made once per start; screens added or changed while
// it is up keep the shields made at start. The settings keep their values
// between runs. Everything runs on the main thread; trace lines ("BS: ...")
// go to the system log. Once a stop has run, no shield stays up: a start
// that was queued before it and runs after it makes none, and shields made
// while a stop ran inside their making go too.
class QSMBlankScreen : public QSMFeature {
public:
    // A screen to shield: its geometry and, on a real display, the screen.
    struct ShieldScreen {
        QRect geometry;
        QScreen* pScreen = nullptr;
    };
    using ScreenSource = std::function<std::vector<ShieldScreen>()>;

    static std::shared_ptr<QSMBlankScreen> sharedInstance();

    QSMBlankScreen();
    ~QSMBlankScreen() override;

    int fontSize = 0;
    QString fontFace;
    bool fontBold = false;
    bool fontItalic = false;
    bool fontUnderlined = false;
    QColor fontColor;
    QString message;
    std::uint8_t alignment = 1;
    int textPadding = 10;
    QString backgroundImage;
    QString backgroundImageType;
    QColor backgroundColor;
    bool useBackgroundImage = false;

    // The application's screens (primary first) unless a test sets others;
    // an empty source goes back to them.
    void SetScreenSourceForTesting(ScreenSource source);
    // Runs on each shield as it is made, before it shows (what it throws
    // fails that shield); empty for none.
    void SetShieldHookForTesting(std::function<void(QSMInformationView&)> hook);
    // The shields now up, in creation order.
    std::vector<QSMInformationView*> ShieldsForTesting() const;
    std::shared_ptr<const QImage> MainScreenImageForTesting() const { return m_pImageMainScreen; }

    // The caption texts of the application (keys "ID_ATTENTION_TITLE",
    // "ID_ATTENTION_MESSAGE"); empty for an unknown key.
    static QString LocalizedText(const QString& key);

protected:
    void initDefaultSettings() override;
    void doStart() override;
    void doStop() override;

private:
    std::vector<ShieldScreen> Screens() const;
    void createAllWindows();
    void createWindow(const ShieldScreen& screen, const QString& text);
    void setAttentionViewParameters(QSMInformationView& view);
    void removeAllWindows();
    void removeWindow(QSMInformationView& window);
    void captureMainDisplay();
    void KeepShieldsOnTop();

    ScreenSource m_screenSource;
    std::function<void(QSMInformationView&)> m_shieldHook;
    std::shared_ptr<const QImage> m_pImageMainScreen;
    std::vector<std::unique_ptr<QSMInformationView>> m_vecDisplays;
    std::unique_ptr<CX11StackingWatch> m_pWatch;
};

}  // namespace orlune
