#include "QSMBlankScreen.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <boost/core/demangle.hpp>

#include <cstring>
#include <exception>
#include <typeinfo>

#include "CX11Stacking.h"
#include "DisplayCommon.h"
#include "capture/CX11StackingWatch.h"
#include "OrluneGuard.h"
#include "OrluneMemoryBuffer.h"
#include "QSMInformationView.h"

namespace orlune {

namespace {

// The first display's capture as a picture of its own (opaque: the fourth
// byte of a captured pixel carries nothing); empty when there is none.
std::shared_ptr<const QImage> ToPicture(const IOrluneImage& image) {
    const std::shared_ptr<COrluneMemoryBuffer> pPixels = image.GetPixelData();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (!pPixels || pPixels->GetData() == nullptr || image.GetPixelDepth() != 32 || width == 0 || height == 0 ||
        pPixels->GetLength() < static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4U) {
        return {};
    }
    // Blue, green, red, unused bytes are one 0xffRRGGBB word on this
    // (little-endian) machine; the copy owns its bytes.
    QImage picture(width, height, QImage::Format_RGB32);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4U;
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture.scanLine(y), pPixels->GetData() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    return std::make_shared<const QImage>(std::move(picture));
}

}  // namespace

std::shared_ptr<QSMBlankScreen> QSMBlankScreen::sharedInstance() {
    static const std::shared_ptr<QSMBlankScreen> s_pInstance = QSMFeature::Create<QSMBlankScreen>();
    return s_pInstance;
}

QSMBlankScreen::QSMBlankScreen() = default;

QSMBlankScreen::~QSMBlankScreen() {
    if (m_pWatch) {
        m_pWatch->Stop();
    }
}

void QSMBlankScreen::initDefaultSettings() {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fontSize = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF());
    fontFace = font.family();
    fontBold = false;
    fontItalic = false;
    fontUnderlined = false;
    fontColor = QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F);
    message = QString("Attention, please!");
    alignment = 1;
    textPadding = 10;
    backgroundImage = QString("lock");
    backgroundImageType = QString("jpg");
    backgroundColor = QColor::fromRgbF(0.0F, 0.0F, 0.0F, 1.0F);
    useBackgroundImage = false;
}

QString QSMBlankScreen::LocalizedText(const QString& key) {
    if (key == "ID_ATTENTION_TITLE") {
        return QString("Eyes on your teacher");
    }
    if (key == "ID_ATTENTION_MESSAGE") {
        return QString("Please look up and listen to your teacher.");
    }
    return {};
}

void QSMBlankScreen::SetShieldHookForTesting(std::function<void(QSMInformationView&)> hook) {
    m_shieldHook = std::move(hook);
}

void QSMBlankScreen::SetScreenSourceForTesting(ScreenSource source) {
    m_screenSource = std::move(source);
}

std::vector<QSMInformationView*> QSMBlankScreen::ShieldsForTesting() const {
    std::vector<QSMInformationView*> shields;
    for (const auto& pWindow : m_vecDisplays) {
        shields.push_back(pWindow.get());
    }
    return shields;
}

std::vector<QSMBlankScreen::ShieldScreen> QSMBlankScreen::Screens() const {
    if (m_screenSource) {
        return m_screenSource();
    }
    std::vector<ShieldScreen> screens;
    QScreen* pPrimary = QGuiApplication::primaryScreen();
    if (pPrimary != nullptr) {
        screens.push_back(ShieldScreen{pPrimary->geometry(), pPrimary});
    }
    for (QScreen* pScreen : QGuiApplication::screens()) {
        if (pScreen != pPrimary) {
            screens.push_back(ShieldScreen{pScreen->geometry(), pScreen});
        }
    }
    return screens;
}

void QSMBlankScreen::doStart() {
    // The feature runs a queued start only while it is starting or a stop
    // waits behind it; in the second case the shields would only flash up
    // before the stop takes them down, so none are made.
    if (getState() != 1) {
        recordMessage("BS: start dropped, the screen is no longer starting");
        return;
    }
    ORLUNE_GUARDED_VOID([&] {
        recordMessage("BS: attempt to START");
        createAllWindows();
    });
    markRunning();
    // A stop that ran inside the making of the shields found only part of
    // them, or none.
    if (getState() != 2) {
        ORLUNE_GUARDED_VOID([&] { removeAllWindows(); });
        recordMessage("BS: stopped while starting");
        return;
    }
    recordMessage("BS: STARTED blank screen");
}

void QSMBlankScreen::doStop() {
    ORLUNE_GUARDED_VOID([&] {
        recordMessage("BS: attempt to STOP blank screen ");
        removeAllWindows();
    });
    markStopped();
    recordMessage("BS: STOPPED blank screen");
}

void QSMBlankScreen::createAllWindows() {
    // Under an opaque colour and no picture the still picture never shows;
    // capturing the screen is most of the time a start takes.
    m_pImageMainScreen.reset();
    if (useBackgroundImage || backgroundColor.alpha() != 255) {
        captureMainDisplay();
    }
    // Hiding the dock, disabling Force Quit and capturing the displays have
    // no X11 form: the shields are override-redirect windows on top.
    recordMessage("BS: start create all BS windows");
    for (const ShieldScreen& screen : Screens()) {
        createWindow(screen, message);
    }
    std::vector<std::uint32_t> shieldIDs;
    for (const auto& pWindow : m_vecDisplays) {
        shieldIDs.push_back(static_cast<std::uint32_t>(pWindow->winId()));
    }
    CX11Stacking::SetShields(shieldIDs);
    if (!m_vecDisplays.empty() && CX11Stacking::IsAvailable()) {
        m_pWatch = std::make_unique<CX11StackingWatch>();
        std::weak_ptr<QSMFeature> pWeak = weak_from_this();
        if (!m_pWatch->Start([pWeak] {
                if (auto pSelf = std::static_pointer_cast<QSMBlankScreen>(pWeak.lock())) {
                    pSelf->KeepShieldsOnTop();
                }
            })) {
            m_pWatch.reset();
        }
    }
    // The primary screen's shield has the focus.
    if (!m_vecDisplays.empty()) {
        m_vecDisplays.front()->activateWindow();
    }
    recordMessage("BS: end created all BS windows");
}

void QSMBlankScreen::createWindow(const ShieldScreen& screen, const QString& text) {
    ORLUNE_GUARDED_VOID([&] {
        try {
            recordMessage("BS: create a single BS window");
            auto pView = std::make_unique<QSMInformationView>(screen.geometry, text);
            setAttentionViewParameters(*pView);
            if (m_shieldHook) {
                m_shieldHook(*pView);
            }
            pView->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                  Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
            if (screen.pScreen != nullptr) {
                pView->setScreen(screen.pScreen);
            }
            pView->setGeometry(screen.geometry);
            recordMessage("BS: created BS window");
            pView->show();
            pView->raise();
            recordMessage("have valid contentView");
            recordMessage("BS: set parameters to BS window");
            m_vecDisplays.push_back(std::move(pView));
            recordMessage("BS: end create a single BS window");
        } catch (const std::exception& error) {
            // This screen stays unshielded; the others are still handled.
            const std::string text =
                "Error create BS window. Exception name: " + boost::core::demangle(typeid(error).name()) +
                ". Exception reason: " + error.what() + ".";
            recordMessage(text);
        }
    });
}

void QSMBlankScreen::setAttentionViewParameters(QSMInformationView& view) {
    recordMessage("BS: start set BS parameters");
    view.setBgColor(backgroundColor);
    view.setTextColor(fontColor);
    view.setFontName(fontFace);
    view.setFontSize(fontSize);
    if (useBackgroundImage) {
        view.updateBackgroundImage(backgroundImage, backgroundImageType);
    }
    view.setAlignment(alignment);
    view.setTextPadding(textPadding);
    view.setBold(fontBold);
    view.setItalic(fontItalic);
    view.setUnderlined(fontUnderlined);
    if (m_pImageMainScreen) {
        view.setScreenshotImage(m_pImageMainScreen);
    }
    view.setAttentionTitle(LocalizedText("ID_ATTENTION_TITLE"));
    view.setAttentionMessage(LocalizedText("ID_ATTENTION_MESSAGE"));
    recordMessage("BS: end set BS parameters");
}

void QSMBlankScreen::removeAllWindows() {
    if (m_pWatch) {
        m_pWatch->Stop();
        m_pWatch.reset();
    }
    CX11Stacking::SetShields({});
    recordMessage("BS: start remove all BS windows");
    for (const auto& pWindow : m_vecDisplays) {
        removeWindow(*pWindow);
    }
    m_vecDisplays.clear();
    m_pImageMainScreen.reset();
    recordMessage("BS: end remove all BS windows");
}

void QSMBlankScreen::removeWindow(QSMInformationView& window) {
    recordMessage("BS: start remove single BS window");
    window.hide();
    recordMessage("BS: end remove single BS window");
}

void QSMBlankScreen::captureMainDisplay() {
    m_pImageMainScreen.reset();
    const std::shared_ptr<Platform::IDisplay> pDisplay = Platform::CreateDisplayObj(0);
    if (!pDisplay) {
        return;
    }
    Platform::ImageList images = pDisplay->CaptureAllSources();
    if (images.empty() || !images.front()) {
        return;
    }
    m_pImageMainScreen = ToPicture(*images.front());
}

void QSMBlankScreen::KeepShieldsOnTop() {
    // A call queued before the stop finds no shields and does nothing.
    if (getState() == 2 && !m_vecDisplays.empty()) {
        CX11Stacking::RaiseShieldsIfCovered();
    }
}

}  // namespace orlune
