#include "hub/TeacherDemoDisplay.h"

#include "DemoManager.h"

namespace orlune {

CTeacherDemoDisplay::CTeacherDemoDisplay(Origin origin)
    : m_origin(std::move(origin)), m_pManager(std::make_unique<DemoManager>()) {}

CTeacherDemoDisplay::~CTeacherDemoDisplay() = default;

void CTeacherDemoDisplay::startDemo(const std::shared_ptr<IDemoData>& spData, const QString& strTitle) {
    m_pManager->setWindowTitle(strTitle);
    m_pManager->setRegularWindowPlacement(false, m_origin ? m_origin() : std::nullopt);
    m_pManager->startDemo(spData);
}

void CTeacherDemoDisplay::stopDemo() {
    m_pManager->stopDemo();
}

bool CTeacherDemoDisplay::updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) {
    return m_pManager->updateFrame(spFrame);
}

void CTeacherDemoDisplay::setDemoCursor(std::int16_t x, std::int16_t y) {
    m_pManager->setDemoCursor(x, y);
}

bool CTeacherDemoDisplay::isDemoStopped() const {
    return m_pManager->isDemoStopped();
}

}  // namespace orlune
