#pragma once

#include <memory>

#include "queue/QSMFeature.h"

namespace orlune {

class CX11InputGrab;

// Keeps the student's keyboard and mouse from reaching anything while the
// attention screen or a full-screen demo is up. Every start makes a fresh
// grab (its own thread and X connection on $DISPLAY); the state reaches 2
// only once the keyboard and the pointer are both held, and stays 1 while
// another client holds them. stop releases them whether or not they took.
// When held grabs end all the same, the application's notification centre
// hears kInputLockLost (posted on the main queue, sender this feature) while
// the lock takes them again.
class QSMBlockInput : public QSMFeature {
public:
    static constexpr const char* kInputLockLost = "InputLockLost";

    static std::shared_ptr<QSMBlockInput> sharedInstance();

    // Lets the running grab go as a server breaking it would.
    void DropGrabsForTesting();

    QSMBlockInput();
    ~QSMBlockInput() override;

protected:
    void doStart() override;
    void doStop() override;

private:
    // Made and dropped on the main thread inside doStart and doStop.
    std::unique_ptr<CX11InputGrab> m_pGrab;
};

}  // namespace orlune
