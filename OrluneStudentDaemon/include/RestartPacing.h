#pragma once

#include <chrono>

#include "OrluneStudentDaemonLimits.h"

// Paces the restarts of an application that keeps ending soon after it was
// found running: a start that fails at once (no display to open, a crash in
// start-up) would otherwise be repeated as fast as the application can fail,
// for as long as the cause stays.
//
// The first quick end in a row restarts at once, as any end does; each
// further one waits twice as long as the one before, from firstPause up to
// maxPause. A copy that ran for steadyLife or longer ends the run of quick
// ends, so a copy killed after a normal day restarts at once again.
// Used on one thread.
class CRestartPacing {
public:
    struct CSettings {
        std::chrono::milliseconds steadyLife = orlune::limits::kRestartSteadyLife;
        std::chrono::milliseconds firstPause = orlune::limits::kRestartFirstPause;
        std::chrono::milliseconds maxPause = orlune::limits::kRestartMaxPause;
    };

    CRestartPacing() : CRestartPacing(CSettings{}) {}
    explicit CRestartPacing(CSettings settings);

    // A watched copy ended after running this long: the pause before the
    // next decision (zero: decide at once).
    std::chrono::milliseconds OnEnded(std::chrono::milliseconds lifetime);
    // Forgets the quick ends so far (a new user at the console).
    void Reset();
    unsigned GetQuickEnds() const { return m_nQuickEnds; }

private:
    const CSettings m_settings;
    unsigned m_nQuickEnds = 0;
};
