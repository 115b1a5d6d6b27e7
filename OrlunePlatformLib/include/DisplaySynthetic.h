#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "ICursorBackend.h"
#include "IDisplayBackend.h"

namespace Platform {

// A made-up screen for tests and benchmarks: displays with bounds, a picture
// each (packed blue-green-red-alpha), extra bytes at the end of every
// captured row, a primary, a pointer, and failures on request. Captures lend
// the stored picture itself, with its row padding filled with 0xEE and the
// fourth byte of every pixel left as stored, so that callers must honour
// bytes per line and set alpha themselves; a capture costs no more than the
// caller's own copy. Safe to use from several threads: changes wait for the
// captures lending the picture.
class DisplaySynthetic : public IDisplayBackend, public ICursorBackend {
public:
    // Adds a display showing an all-zero picture of its bounds' size.
    void AddDisplay(DisplayId id, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                    bool primary = false, std::uint32_t rowPadding = 0);
    void RemoveDisplay(DisplayId id);
    // pixels: width x height x 4 bytes of the display's bounds.
    bool SetPicture(DisplayId id, std::vector<std::uint8_t> pixels);
    bool SetPixel(DisplayId id, std::uint32_t x, std::uint32_t y, std::uint32_t bgra);
    void SetPointer(std::int32_t x, std::int32_t y);

    void FailListing(bool fail);
    void FailCapture(DisplayId id, bool fail);
    void FailPointer(bool fail);
    void FailShow(bool fail);

    // Calls that reached the pointer's visibility, and what it is now.
    int GetShowCalls() const;
    int GetHideCalls() const;
    bool IsPointerShown() const;
    // The threads that made the first kRecordedCaptures captures of each
    // display, in order.
    static constexpr std::size_t kRecordedCaptures = 64;
    std::vector<std::thread::id> GetCaptureThreads(DisplayId id) const;

    bool ListDisplays(std::vector<MonitorInfo>& displays) override;
    bool CaptureDisplay(DisplayId id, const std::function<bool(const NativeFrame&)>& consume) override;
    bool GetPointer(std::int32_t& x, std::int32_t& y) override;
    bool ShowPointer(bool show) override;

private:
    struct Screen {
        MonitorInfo info;
        std::uint32_t rowPadding = 0;
        // Rows of width x 4 bytes and rowPadding bytes of 0xEE, as lent.
        std::vector<std::uint8_t> lent;
        std::size_t BytesPerLine() const { return std::size_t{info.width} * 4 + rowPadding; }
    };

    mutable std::shared_mutex m_mutex;
    std::vector<Screen> m_vecScreens;
    std::int32_t m_nPointerX = 0;
    std::int32_t m_nPointerY = 0;
    bool m_bFailListing = false;
    std::set<DisplayId> m_setFailCapture;
    bool m_bFailPointer = false;
    bool m_bFailShow = false;
    int m_nShowCalls = 0;
    int m_nHideCalls = 0;
    bool m_bShown = true;
    mutable std::mutex m_recordMutex;
    std::map<DisplayId, std::vector<std::thread::id>> m_mapCaptureThreads;
};

}  // namespace Platform
