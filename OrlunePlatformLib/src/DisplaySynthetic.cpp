#include "DisplaySynthetic.h"

#include <algorithm>
#include <cstring>

namespace Platform {

void DisplaySynthetic::AddDisplay(DisplayId id, std::int32_t x, std::int32_t y, std::uint32_t width,
                                  std::uint32_t height, bool primary, std::uint32_t rowPadding) {
    std::unique_lock lock(m_mutex);
    Screen screen;
    screen.info = MonitorInfo{id, x, y, width, height, primary};
    screen.rowPadding = rowPadding;
    screen.lent.assign(screen.BytesPerLine() * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memset(screen.lent.data() + y * screen.BytesPerLine() + std::size_t{width} * 4, 0xEE, rowPadding);
    }
    m_vecScreens.push_back(std::move(screen));
}

void DisplaySynthetic::RemoveDisplay(DisplayId id) {
    std::unique_lock lock(m_mutex);
    std::erase_if(m_vecScreens, [id](const Screen& s) { return s.info.id == id; });
}

bool DisplaySynthetic::SetPicture(DisplayId id, std::vector<std::uint8_t> pixels) {
    std::unique_lock lock(m_mutex);
    for (Screen& screen : m_vecScreens) {
        const std::size_t rowBytes = std::size_t{screen.info.width} * 4;
        if (screen.info.id == id && pixels.size() == rowBytes * screen.info.height) {
            for (std::uint32_t y = 0; y < screen.info.height; ++y) {
                std::memcpy(screen.lent.data() + y * screen.BytesPerLine(), pixels.data() + y * rowBytes, rowBytes);
            }
            return true;
        }
    }
    return false;
}

bool DisplaySynthetic::SetPixel(DisplayId id, std::uint32_t x, std::uint32_t y, std::uint32_t bgra) {
    std::unique_lock lock(m_mutex);
    for (Screen& screen : m_vecScreens) {
        if (screen.info.id == id && x < screen.info.width && y < screen.info.height) {
            std::uint8_t* pixel = screen.lent.data() + y * screen.BytesPerLine() + std::size_t{x} * 4;
            for (int c = 0; c < 4; ++c) {
                pixel[c] = static_cast<std::uint8_t>(bgra >> (8 * c));
            }
            return true;
        }
    }
    return false;
}

void DisplaySynthetic::SetPointer(std::int32_t x, std::int32_t y) {
    std::unique_lock lock(m_mutex);
    m_nPointerX = x;
    m_nPointerY = y;
}

void DisplaySynthetic::FailListing(bool fail) {
    std::unique_lock lock(m_mutex);
    m_bFailListing = fail;
}

void DisplaySynthetic::FailCapture(DisplayId id, bool fail) {
    std::unique_lock lock(m_mutex);
    if (fail) {
        m_setFailCapture.insert(id);
    } else {
        m_setFailCapture.erase(id);
    }
}

void DisplaySynthetic::FailPointer(bool fail) {
    std::unique_lock lock(m_mutex);
    m_bFailPointer = fail;
}

void DisplaySynthetic::FailShow(bool fail) {
    std::unique_lock lock(m_mutex);
    m_bFailShow = fail;
}

int DisplaySynthetic::GetShowCalls() const {
    std::unique_lock lock(m_mutex);
    return m_nShowCalls;
}

int DisplaySynthetic::GetHideCalls() const {
    std::unique_lock lock(m_mutex);
    return m_nHideCalls;
}

bool DisplaySynthetic::IsPointerShown() const {
    std::unique_lock lock(m_mutex);
    return m_bShown;
}

std::vector<std::thread::id> DisplaySynthetic::GetCaptureThreads(DisplayId id) const {
    std::lock_guard lock(m_recordMutex);
    const auto found = m_mapCaptureThreads.find(id);
    return found == m_mapCaptureThreads.end() ? std::vector<std::thread::id>{} : found->second;
}

bool DisplaySynthetic::ListDisplays(std::vector<MonitorInfo>& displays) {
    std::unique_lock lock(m_mutex);
    displays.clear();
    if (m_bFailListing) {
        return false;
    }
    for (const Screen& screen : m_vecScreens) {
        displays.push_back(screen.info);
    }
    return true;
}

bool DisplaySynthetic::CaptureDisplay(DisplayId id, const std::function<bool(const NativeFrame&)>& consume) {
    {
        std::lock_guard lock(m_recordMutex);
        std::vector<std::thread::id>& threads = m_mapCaptureThreads[id];
        if (threads.empty()) {
            threads.reserve(kRecordedCaptures);
        }
        if (threads.size() < kRecordedCaptures) {
            threads.push_back(std::this_thread::get_id());
        }
    }
    std::shared_lock lock(m_mutex);
    const auto found =
        std::find_if(m_vecScreens.begin(), m_vecScreens.end(), [id](const Screen& s) { return s.info.id == id; });
    if (found == m_vecScreens.end() || m_setFailCapture.contains(id)) {
        return false;
    }
    NativeFrame frame;
    frame.data = found->lent.data();
    frame.width = found->info.width;
    frame.height = found->info.height;
    frame.bytesPerLine = found->BytesPerLine();
    return consume(frame);
}

bool DisplaySynthetic::GetPointer(std::int32_t& x, std::int32_t& y) {
    std::unique_lock lock(m_mutex);
    if (m_bFailPointer) {
        return false;
    }
    x = m_nPointerX;
    y = m_nPointerY;
    return true;
}

bool DisplaySynthetic::ShowPointer(bool show) {
    std::unique_lock lock(m_mutex);
    ++(show ? m_nShowCalls : m_nHideCalls);
    if (m_bFailShow) {
        return false;
    }
    m_bShown = show;
    return true;
}

}  // namespace Platform
