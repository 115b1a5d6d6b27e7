#include "DemoManager.h"

#include "IOrluneImage.h"
#include "OrluneDemoData.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "QSMDemo.h"

namespace orlune {

namespace {

constexpr int kRunning = 2;

}  // namespace

DemoManager::DemoManager() : m_pDemo(QSMDemo::sharedInstance()) {}

DemoManager::DemoManager(std::shared_ptr<QSMDemo> pDemo) : m_pDemo(std::move(pDemo)) {}

void DemoManager::startDemo(const std::shared_ptr<IDemoData>& pData) {
    ORLUNE_GUARDED_VOID([&] {
        if (!pData) {
            LogError("DemoManager::startDemo - no demo data; the demo is not shown.");
            return;
        }
        // The option travels as an unsigned 32-bit value.
        m_pDemo->setStartDemoOption(static_cast<std::int64_t>(pData->GetDisplayOption()));
        m_pDemo->setShowMouseCursor(true);
        m_pDemo->start();
    });
}

void DemoManager::stopDemo() {
    m_pDemo->stop();
}

void DemoManager::setWindowTitle(const QString& strTitle) {
    m_pDemo->setWndTitle(strTitle);
}

void DemoManager::setRegularWindowPlacement(bool bKeptAbove, std::optional<QPoint> origin) {
    m_pDemo->setWndKeptAbove(bKeptAbove);
    m_pDemo->setWndOrigin(origin);
}

void DemoManager::changeDemoData(const std::shared_ptr<IDemoData>& pData) {
    ORLUNE_GUARDED_VOID([&] {
        if (!pData) {
            LogError("DemoManager::changeDemoData - no demo data; the display option is kept.");
            return;
        }
        m_pDemo->setDemoWindowProperty(static_cast<std::int64_t>(pData->GetDisplayOption()));
    });
}

bool DemoManager::updateFrame(const std::shared_ptr<IOrluneImage>& pImage) {
    if (m_pDemo->getState() != kRunning) {
        return false;
    }
    m_pDemo->updateImage(pImage);
    return true;
}

void DemoManager::setDemoCursor(std::int16_t x, std::int16_t y) {
    if (m_pDemo->getState() != kRunning) {
        return;
    }
    m_pDemo->updateMousePosition(x, y);
}

bool DemoManager::isDemoStopped() const {
    return m_pDemo->isStopped();
}

}  // namespace orlune
