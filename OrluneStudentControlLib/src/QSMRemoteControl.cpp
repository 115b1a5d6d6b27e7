#include "QSMRemoteControl.h"

#include "OrluneGuard.h"
#include "queue/OrluneMainQueue.h"

namespace orlune {

std::shared_ptr<QSMRemoteControl> QSMRemoteControl::sharedInstance() {
    static const std::shared_ptr<QSMRemoteControl> s_pInstance = QSMFeature::Create<QSMRemoteControl>();
    return s_pInstance;
}

QSMRemoteControl::QSMRemoteControl()
    : m_pInjector(std::make_shared<CX11InputInjector>("")), m_keyboardUtils(m_pInjector), m_mouseUtils(m_pInjector) {}

void QSMRemoteControl::keyHandleWinScanCode(unsigned scanCode, bool bPressed, bool bCtrl, bool bShift, bool bAlt) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_lock);
        m_keyboardUtils.postKeyboardEvent(scanCode, bPressed, {bCtrl, bShift, bAlt});
    });
}

void QSMRemoteControl::keyPress(unsigned scanCode) {
    keyHandleWinScanCode(scanCode, true, false, false, false);
}

void QSMRemoteControl::keyRelease(unsigned scanCode) {
    keyHandleWinScanCode(scanCode, false, false, false, false);
}

void QSMRemoteControl::mouseActionAt(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mouseUtils.mouseActionAt(x, y, bLeft, bRight, bMiddle, bDoubleClick);
    });
}

void QSMRemoteControl::mouseWheel(int delta) {
    ORLUNE_GUARDED_VOID([&] {
        if (!COrluneMainQueue::IsMainThread()) {
            std::weak_ptr<QSMFeature> pWeak = weak_from_this();
            COrluneMainQueue::Post([this, pWeak, delta] {
                if (auto pSelf = pWeak.lock()) {
                    mouseWheel(delta);
                }
            });
            return;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_mouseUtils.mouseWheel(delta);
    });
}

}  // namespace orlune
