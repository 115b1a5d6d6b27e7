#pragma once

#include <chrono>
#include <cstddef>

// The student's feature controls' limits: how much work other programs'
// windows and processes and the teacher's input can make them do, and the
// paces at which they watch the screen and hold the input grabs.
namespace orlune::limits {

// Web blocking (QSMBrowserBlockingThread, CX11BrowserWindowScanner).
// Pause between two scans for browser windows.
inline constexpr std::chrono::milliseconds kBrowserScanPeriod{50};
// Levels below a top-level window searched for its client: a deep window tree costs no more.
inline constexpr std::size_t kClientSearchDepth = 3;
// Windows looked at inside one top-level for a browser's: a window of
// thousands of children costs no more.
inline constexpr std::size_t kClientSearchWindows = 512;
// Bytes of a process name read; a longer one (a real one has 15) is no name.
inline constexpr std::size_t kProcessNameBytes = 64;

// Input lock (CX11InputGrab).
// How often a grab that another client holds is tried again.
inline constexpr std::chrono::milliseconds kInputGrabRetry{100};
// How often a held grab is checked: the server tells nobody when another client takes it.
inline constexpr std::chrono::milliseconds kInputGrabCheck{250};

// Remote control (QSMUtilsMouse).
// Wheel clicks one teacher wheel event turns into, either way.
inline constexpr int kWheelClicks = 10;

}  // namespace orlune::limits
