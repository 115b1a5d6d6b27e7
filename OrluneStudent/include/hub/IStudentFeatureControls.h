#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class IDemoData;
class IOrluneImage;

namespace orlune {

// The settings the hub gives the attention screen before it starts it: only
// the values that are set are applied; the others keep what they held.
struct CAttentionSetup {
    std::optional<bool> bUseBackgroundImage;
    std::optional<QString> strMessage;
    std::optional<QString> strFontFace;
    std::optional<bool> bFontBold;
    std::optional<bool> bFontItalic;
    std::optional<bool> bFontUnderlined;
    std::optional<QColor> fontColor;
    std::optional<QColor> backgroundColor;
    std::optional<int> nFontSize;
    std::optional<std::uint8_t> nAlignment;
    std::optional<QString> strBackgroundImage;
    std::optional<QString> strBackgroundImageType;
};

// What the student hub acts on: the process-wide feature controls and the
// demo display. The real set drives the singletons; tests use a recording
// set. Main thread, except remoteMouse, which the student core's thread
// calls.
class IStudentFeatureControls {
public:
    virtual ~IStudentFeatureControls() = default;

    // Applies the setup to the attention screen, then starts it.
    virtual void startAttention(const CAttentionSetup& setup) = 0;
    // Nothing before the first startAttention.
    virtual void stopAttention() = 0;
    virtual void startBlockBrowser() = 0;
    // Nothing before the first startBlockBrowser.
    virtual void stopBlockBrowser() = 0;
    virtual void startBlockInput() = 0;
    virtual void stopBlockInput() = 0;
    virtual void remoteKey(std::uint32_t nScanCode, bool bPressed, bool bCtrl, bool bShift, bool bAlt) = 0;
    virtual void remoteMouse(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) = 0;
    virtual void startCaptureEngine() = 0;
    virtual void stopCaptureEngine() = 0;
    virtual void startLiveView() = 0;
    virtual void stopLiveView() = 0;
    virtual void startDemo(const std::shared_ptr<IDemoData>& spData) = 0;
    virtual void changeDemoData(const std::shared_ptr<IDemoData>& spData) = 0;
    virtual void stopDemo() = 0;
    virtual bool updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) = 0;
    virtual void setDemoCursor(std::int16_t x, std::int16_t y) = 0;
};

}  // namespace orlune
