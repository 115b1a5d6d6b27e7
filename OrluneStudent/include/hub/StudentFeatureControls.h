#pragma once

#include <memory>

#include "hub/IStudentFeatureControls.h"

namespace orlune {

class DemoManager;

// The production set of feature controls: the process-wide attention
// screen, web blocking, input lock, remote-control input, capture engine
// and live-view state, and a demo display facade of its own (made with the
// set, on the main thread). Whether a start or stop applies is the feature's
// own state's business.
class CStudentFeatureControls : public IStudentFeatureControls {
public:
    CStudentFeatureControls();
    ~CStudentFeatureControls() override;

    void startAttention(const CAttentionSetup& setup) override;
    void stopAttention() override;
    void startBlockBrowser() override;
    void stopBlockBrowser() override;
    void startBlockInput() override;
    void stopBlockInput() override;
    void remoteKey(std::uint32_t nScanCode, bool bPressed, bool bCtrl, bool bShift, bool bAlt) override;
    void remoteMouse(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) override;
    void startCaptureEngine() override;
    void stopCaptureEngine() override;
    void startLiveView() override;
    void stopLiveView() override;
    void startDemo(const std::shared_ptr<IDemoData>& spData) override;
    void changeDemoData(const std::shared_ptr<IDemoData>& spData) override;
    void stopDemo() override;
    bool updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) override;
    void setDemoCursor(std::int16_t x, std::int16_t y) override;

private:
    std::unique_ptr<DemoManager> m_pDemoManager;
};

}  // namespace orlune
