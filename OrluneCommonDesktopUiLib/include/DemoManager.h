#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class IDemoData;
class IOrluneImage;

namespace orlune {

class QSMDemo;

// The small facade the hubs of both applications use for the demo display.
// Every call is made on the main thread (stop may come from any thread).
// Frames and cursor positions are taken only while the display is running
// (state 2); otherwise they are dropped at once.
class DemoManager {
public:
    // Works on the process's QSMDemo.
    DemoManager();
    // Works on the given display (tests).
    explicit DemoManager(std::shared_ptr<QSMDemo> pDemo);

    // The data's display option becomes the start option, the sender's cursor
    // is shown, and the display starts. Null data: ERROR line, nothing else.
    void startDemo(const std::shared_ptr<IDemoData>& pData);
    void stopDemo();
    // The main window's title, also while it is shown.
    void setWindowTitle(const QString& strTitle);
    // How the regular window of the next start opens: above ordinary windows
    // or among them, centred or with its top-left corner at origin.
    void setRegularWindowPlacement(bool bKeptAbove, std::optional<QPoint> origin);
    // The display option changes in any state.
    void changeDemoData(const std::shared_ptr<IDemoData>& pData);
    // True when the display was running and took the frame.
    bool updateFrame(const std::shared_ptr<IOrluneImage>& pImage);
    void setDemoCursor(std::int16_t x, std::int16_t y);
    // True only once the display has stopped on the main thread.
    bool isDemoStopped() const;

private:
    std::shared_ptr<QSMDemo> m_pDemo;
};

}  // namespace orlune
