#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class IDemoData;
class IOrluneImage;

namespace orlune {

class DemoManager;

// The demo display as the teacher's hub uses it (a showcase shown to the
// teacher). Main thread only.
class ITeacherDemoDisplay {
public:
    virtual ~ITeacherDemoDisplay() = default;

    // strTitle names whose screen the window shows.
    virtual void startDemo(const std::shared_ptr<IDemoData>& spData, const QString& strTitle) = 0;
    virtual void stopDemo() = 0;
    virtual bool updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) = 0;
    virtual void setDemoCursor(std::int16_t x, std::int16_t y) = 0;
    virtual bool isDemoStopped() const = 0;
};

// The process's demo display window: for the teacher an ordinary window
// (the teacher's own windows may go above it) that opens at the place
// origin gives (the main window's, beside its toolbar), or centred when it
// gives none.
class CTeacherDemoDisplay : public ITeacherDemoDisplay {
public:
    using Origin = std::function<std::optional<QPoint>()>;

    explicit CTeacherDemoDisplay(Origin origin = {});
    ~CTeacherDemoDisplay() override;

    void startDemo(const std::shared_ptr<IDemoData>& spData, const QString& strTitle) override;
    void stopDemo() override;
    bool updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) override;
    void setDemoCursor(std::int16_t x, std::int16_t y) override;
    bool isDemoStopped() const override;

private:
    Origin m_origin;
    std::unique_ptr<DemoManager> m_pManager;
};

// The live-view windows the hub opens and closes.
class ITeacherLiveViewWindows {
public:
    virtual ~ITeacherLiveViewWindows() = default;
    // Whether a live view started now would have a student to open a window
    // for.
    virtual bool canOpenWindows() const = 0;
    virtual void startLiveView() = 0;
    virtual void stopLiveView() = 0;
};

}  // namespace orlune
