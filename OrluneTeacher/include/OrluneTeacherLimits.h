#pragma once

#include <chrono>
#include <cstddef>

// The teacher application's limits: how large a picture a student may send
// for the grid and for live view, how much a dragged payload from another
// application may hold, the paces the teacher sets and keeps, and how long it
// waits for its own core. The owners take their figures from here (user
// interface sizes stay with the windows).
namespace orlune::limits {

// Students' pictures (CTeacherData, CTeacherClassroomEventsImpl)
// The pace the teacher asks students to send their thumbnails at.
inline constexpr std::chrono::seconds kThumbnailInterval{3};
// A thumbnail's side as its header claims it: a student cannot make the teacher decode a huge picture.
inline constexpr std::size_t kThumbnailSide = 4096;
// A live-view picture's width and height as its header claims them (an 8K screen).
inline constexpr std::size_t kLiveViewWidth = 7680;
inline constexpr std::size_t kLiveViewHeight = 4320;

// Computers dragged onto the grid (NetworkMachineDragPayload)
// The payload, its items and one name's bytes: any application may offer data of that type.
inline constexpr std::size_t kDragPayloadBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kDragPayloadItems = 1000;
inline constexpr std::size_t kDragNameBytes = 255;

// The USB classroom keypad (TeacherHIDManager)
// Pace of the look for a keypad plugged in, and the longest read: the worker sees its stop soon.
inline constexpr std::chrono::milliseconds kKeypadPollPeriod = std::chrono::seconds{2};
inline constexpr std::chrono::milliseconds kKeypadReadTimeout{100};

// Waits for the teacher's own core (TeacherClassroomManager, CTeacherAppDelegate)
// Before a classroom opens, the running class's end (looked at every step): a stuck core fails the open.
inline constexpr std::chrono::milliseconds kClassEndWait = std::chrono::seconds{5};
inline constexpr std::chrono::milliseconds kClassEndStep{5};
// At quit, the demo's stop: a demo that does not stop does not hold the quit.
inline constexpr std::chrono::milliseconds kDemoStopBound = std::chrono::seconds{5};

}  // namespace orlune::limits
