#include "QSMBlockInput.h"

#include "CX11InputGrab.h"
#include "OrluneGuard.h"
#include "queue/OrluneNotificationCenter.h"

namespace orlune {

std::shared_ptr<QSMBlockInput> QSMBlockInput::sharedInstance() {
    static const std::shared_ptr<QSMBlockInput> s_pInstance = QSMFeature::Create<QSMBlockInput>();
    return s_pInstance;
}

QSMBlockInput::QSMBlockInput() = default;

QSMBlockInput::~QSMBlockInput() = default;

void QSMBlockInput::doStart() {
    ORLUNE_GUARDED_VOID([&] {
        m_pGrab = std::make_unique<CX11InputGrab>("");
        // The grab thread only moves the state on (1 -> 2); a stop that came
        // first has set 3 and keeps it.
        std::weak_ptr<QSMFeature> pWeak = weak_from_this();
        const bool bStarted = m_pGrab->Start(
            [this, pWeak] {
                if (auto pSelf = pWeak.lock()) {
                    markRunning();
                }
            },
            [this] {
                COrluneNotificationCenter::defaultCenter()->postOnMainQueue(QString::fromLatin1(kInputLockLost), this);
            });
        if (!bStarted) {
            recordMessage("The input lock could not be started");
        }
    });
}

void QSMBlockInput::DropGrabsForTesting() {
    if (m_pGrab) {
        m_pGrab->DropGrabsForTesting();
    }
}

void QSMBlockInput::doStop() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_pGrab) {
            m_pGrab->Stop();
            m_pGrab.reset();
        }
    });
    markStopped();
}

}  // namespace orlune
