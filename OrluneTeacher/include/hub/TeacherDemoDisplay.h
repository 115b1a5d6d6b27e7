#pragma once

#include <cstdint>
#include <memory>

class IDemoData;
class IOrluneImage;

namespace orlune {

class DemoManager;

// The demo display as the teacher's hub uses it (a showcase shown to the
// teacher). Main thread only.
class ITeacherDemoDisplay {
public:
    virtual ~ITeacherDemoDisplay() = default;

    virtual void startDemo(const std::shared_ptr<IDemoData>& spData) = 0;
    virtual void stopDemo() = 0;
    virtual bool updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) = 0;
    virtual void setDemoCursor(std::int16_t x, std::int16_t y) = 0;
    virtual bool isDemoStopped() const = 0;
};

// The process's demo display window.
class CTeacherDemoDisplay : public ITeacherDemoDisplay {
public:
    CTeacherDemoDisplay();
    ~CTeacherDemoDisplay() override;

    void startDemo(const std::shared_ptr<IDemoData>& spData) override;
    void stopDemo() override;
    bool updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) override;
    void setDemoCursor(std::int16_t x, std::int16_t y) override;
    bool isDemoStopped() const override;

private:
    std::unique_ptr<DemoManager> m_pManager;
};

// The live-view windows the hub opens and closes.
class ITeacherLiveViewWindows {
public:
    virtual ~ITeacherLiveViewWindows() = default;
    virtual void startLiveView() = 0;
    virtual void stopLiveView() = 0;
};

}  // namespace orlune
