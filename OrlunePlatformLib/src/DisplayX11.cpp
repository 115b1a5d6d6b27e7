#include "DisplayX11.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <mutex>
#include <vector>

#include "OrluneLogger.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include "X11Connection.h"
#include "X11PixelConverter.h"

namespace Platform {

// Named rather than anonymous: DisplayX11::Impl holds these connections, and
// a class with a member of a file-local type draws a warning once the file is
// compiled together with others.
namespace x11_capture {

// A connection for captures with its shared-memory image, which is kept
// while the captured size stays the same.
class CaptureConnection {
public:
    explicit CaptureConnection(const std::string& name) : m_connection(name) {
        if (m_connection.IsOpen()) {
            m_bShm = XShmQueryExtension(m_connection.Get()) == True;
            int event = 0;
            int error = 0;
            int major = 0;
            int minor = 0;
            m_bMonitors = XRRQueryExtension(m_connection.Get(), &event, &error) == True &&
                          XRRQueryVersion(m_connection.Get(), &major, &minor) != 0 &&
                          (major > 1 || (major == 1 && minor >= 5));
        }
    }
    ~CaptureConnection() { DropShmImage(); }

    bool IsOpen() const { return m_connection.IsOpen(); }
    // Room for a capture's listing, kept with the connection.
    std::vector<MonitorInfo>& Listed() { return m_vecListed; }

    bool List(std::vector<MonitorInfo>& displays) {
        displays.clear();
        ::Display* dpy = m_connection.Get();
        if (m_bMonitors) {
            int count = 0;
            XRRMonitorInfo* monitors = XRRGetMonitors(dpy, m_connection.Root(), True, &count);
            for (int i = 0; monitors != nullptr && i < count; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                if (m.width <= 0 || m.height <= 0) {
                    continue;
                }
                MonitorInfo info;
                info.id = static_cast<DisplayId>(m.noutput > 0 ? m.outputs[0] : m.name);
                info.x = m.x;
                info.y = m.y;
                info.width = static_cast<std::uint32_t>(m.width);
                info.height = static_cast<std::uint32_t>(m.height);
                info.primary = m.primary != 0;
                displays.push_back(info);
            }
            if (monitors != nullptr) {
                XRRFreeMonitors(monitors);
            }
        }
        if (displays.empty()) {
            // A server without monitors still has its screen.
            MonitorInfo screen;
            screen.id = static_cast<DisplayId>(m_connection.Root());
            screen.width = static_cast<std::uint32_t>(DisplayWidth(dpy, DefaultScreen(dpy)));
            screen.height = static_cast<std::uint32_t>(DisplayHeight(dpy, DefaultScreen(dpy)));
            screen.primary = true;
            displays.push_back(screen);
        }
        return m_connection.SyncAndCheck();
    }

    bool Capture(const MonitorInfo& monitor, const std::function<bool(const NativeFrame&)>& consume) {
        ::Display* dpy = m_connection.Get();
        // Only the part of a monitor that lies on the screen can be read.
        const int screenWidth = DisplayWidth(dpy, DefaultScreen(dpy));
        const int screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
        const int left = std::max(monitor.x, 0);
        const int top = std::max(monitor.y, 0);
        const int right = std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width, screenWidth);
        const int bottom = std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height, screenHeight);
        if (right <= left || bottom <= top) {
            return false;
        }
        const auto width = static_cast<unsigned>(right - left);
        const auto height = static_cast<unsigned>(bottom - top);
        m_connection.ClearErrors();
        if (m_bShm && ReadyShmImage(width, height) &&
            XShmGetImage(dpy, m_connection.Root(), m_pShmImage, left, top, AllPlanes) == True &&
            m_connection.SyncAndCheck()) {
            return Lend(*m_pShmImage, consume);
        }
        XImage* image = XGetImage(dpy, m_connection.Root(), left, top, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            m_connection.ClearErrors();
            return false;
        }
        const bool result = Lend(*image, consume);
        XDestroyImage(image);
        return result;
    }

private:
    // The system reads 32-bit little-endian pixels with blue in the lowest
    // byte; other screens' pixels (16-bit 5-6-5, 30-bit 10-10-10, 8-bit
    // through the colormap, ...) are converted into that first.
    bool Lend(const XImage& image, const std::function<bool(const NativeFrame&)>& consume) {
        if (image.data == nullptr || image.width <= 0 || image.height <= 0) {
            return false;
        }
        X11PixelLayout layout;
        layout.bitsPerPixel = image.bits_per_pixel;
        layout.lsbFirst = image.byte_order == LSBFirst;
        layout.redMask = static_cast<std::uint32_t>(image.red_mask);
        layout.greenMask = static_cast<std::uint32_t>(image.green_mask);
        layout.blueMask = static_cast<std::uint32_t>(image.blue_mask);
        NativeFrame frame;
        frame.width = static_cast<std::uint32_t>(image.width);
        frame.height = static_cast<std::uint32_t>(image.height);
        if (X11PixelConverter::IsNative(layout)) {
            if (image.bytes_per_line < image.width * 4) {
                return false;
            }
            frame.data = reinterpret_cast<const std::uint8_t*>(image.data);
            frame.bytesPerLine = static_cast<std::size_t>(image.bytes_per_line);
            return consume(frame);
        }
        if (layout.redMask == 0 && layout.greenMask == 0 && layout.blueMask == 0) {
            ReadPalette(layout.palette);
        }
        if (!X11PixelConverter::Convert(layout, reinterpret_cast<const std::uint8_t*>(image.data), frame.width,
                                        frame.height, static_cast<std::size_t>(image.bytes_per_line), m_vecConverted)) {
            static std::atomic<bool> s_bReported{false};
            if (!s_bReported.exchange(true)) {
                orlune::LogWarning("DisplayX11 - the screen's pixel format cannot be captured: " +
                                   std::to_string(image.bits_per_pixel) + " bits per pixel, depth " +
                                   std::to_string(image.depth) + ".");
            }
            return false;
        }
        frame.data = m_vecConverted.data();
        frame.bytesPerLine = std::size_t{frame.width} * 4;
        return consume(frame);
    }

    // The default colormap's colours as 0x00RRGGBB, 256 entries (those past
    // the colormap's own size black).
    void ReadPalette(std::vector<std::uint32_t>& palette) {
        palette.clear();
        ::Display* dpy = m_connection.Get();
        const int screen = DefaultScreen(dpy);
        const int nEntries = std::clamp(DefaultVisual(dpy, screen)->map_entries, 0, 256);
        std::vector<XColor> colours(static_cast<std::size_t>(nEntries));
        for (int i = 0; i < nEntries; ++i) {
            colours[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
        }
        m_connection.ClearErrors();
        if (nEntries > 0) {
            XQueryColors(dpy, DefaultColormap(dpy, screen), colours.data(), nEntries);
        }
        if (!m_connection.SyncAndCheck()) {
            return;
        }
        palette.assign(256, 0);
        for (int i = 0; i < nEntries; ++i) {
            const XColor& colour = colours[static_cast<std::size_t>(i)];
            palette[static_cast<std::size_t>(i)] = (std::uint32_t{colour.red} >> 8 << 16) |
                                                   (std::uint32_t{colour.green} >> 8 << 8) |
                                                   (std::uint32_t{colour.blue} >> 8);
        }
    }

    bool ReadyShmImage(unsigned width, unsigned height) {
        if (m_pShmImage != nullptr && m_nShmWidth == width && m_nShmHeight == height) {
            return true;
        }
        DropShmImage();
        ::Display* dpy = m_connection.Get();
        const int screen = DefaultScreen(dpy);
        m_pShmImage = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, nullptr,
                                      &m_shm, width, height);
        if (m_pShmImage == nullptr) {
            return false;
        }
        m_shm.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(m_pShmImage->bytes_per_line) * height, IPC_CREAT | 0600);
        if (m_shm.shmid < 0) {
            XDestroyImage(m_pShmImage);
            m_pShmImage = nullptr;
            m_bShm = false;
            return false;
        }
        void* address = shmat(m_shm.shmid, nullptr, 0);
        // Marked for removal at once: it goes when the last user detaches,
        // even if this process dies.
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) {
            XDestroyImage(m_pShmImage);
            m_pShmImage = nullptr;
            m_bShm = false;
            return false;
        }
        m_shm.shmaddr = m_pShmImage->data = static_cast<char*>(address);
        m_shm.readOnly = False;
        m_connection.ClearErrors();
        if (XShmAttach(dpy, &m_shm) == 0 || !m_connection.SyncAndCheck()) {
            // A server on another machine or in another IPC namespace cannot
            // see the segment; XGetImage serves from now on.
            shmdt(address);
            XDestroyImage(m_pShmImage);
            m_pShmImage = nullptr;
            m_bShm = false;
            return false;
        }
        m_bAttached = true;
        m_nShmWidth = width;
        m_nShmHeight = height;
        return true;
    }

    void DropShmImage() {
        if (m_pShmImage == nullptr) {
            return;
        }
        if (m_bAttached) {
            XShmDetach(m_connection.Get(), &m_shm);
            m_connection.ClearErrors();
        }
        XDestroyImage(m_pShmImage);
        shmdt(m_shm.shmaddr);
        m_pShmImage = nullptr;
        m_bAttached = false;
        m_nShmWidth = 0;
        m_nShmHeight = 0;
    }

    X11Connection m_connection;
    std::vector<MonitorInfo> m_vecListed;
    // A converted capture, kept for the next one of the same size.
    std::vector<std::uint8_t> m_vecConverted;
    bool m_bShm = false;
    bool m_bMonitors = false;
    XShmSegmentInfo m_shm{};
    XImage* m_pShmImage = nullptr;
    bool m_bAttached = false;
    unsigned m_nShmWidth = 0;
    unsigned m_nShmHeight = 0;
};

}  // namespace x11_capture

using x11_capture::CaptureConnection;

class DisplayX11::Impl {
public:
    explicit Impl(std::string name) : m_strName(std::move(name)) {}

    // A connection for this thread's call: an idle one, else a new one.
    std::unique_ptr<CaptureConnection> Take() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_vecIdle.empty()) {
                std::unique_ptr<CaptureConnection> connection = std::move(m_vecIdle.back());
                m_vecIdle.pop_back();
                return connection;
            }
        }
        auto connection = std::make_unique<CaptureConnection>(m_strName);
        return connection->IsOpen() ? std::move(connection) : nullptr;
    }

    void Give(std::unique_ptr<CaptureConnection> connection) {
        std::lock_guard lock(m_mutex);
        m_vecIdle.push_back(std::move(connection));
    }

private:
    std::string m_strName;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CaptureConnection>> m_vecIdle;
};

DisplayX11::DisplayX11(std::string displayName) : m_spImpl(std::make_unique<Impl>(std::move(displayName))) {}

DisplayX11::~DisplayX11() = default;

bool DisplayX11::ListDisplays(std::vector<MonitorInfo>& displays) {
    displays.clear();
    std::unique_ptr<CaptureConnection> connection = m_spImpl->Take();
    if (!connection) {
        return false;
    }
    const bool listed = connection->List(displays);
    m_spImpl->Give(std::move(connection));
    if (!listed) {
        displays.clear();
    }
    return listed;
}

bool DisplayX11::CaptureDisplay(DisplayId id, const std::function<bool(const NativeFrame&)>& consume) {
    std::unique_ptr<CaptureConnection> connection = m_spImpl->Take();
    if (!connection) {
        return false;
    }
    std::vector<MonitorInfo>& displays = connection->Listed();
    bool result = false;
    if (connection->List(displays)) {
        const auto found = std::find_if(displays.begin(), displays.end(), [id](const auto& d) { return d.id == id; });
        result = found != displays.end() && connection->Capture(*found, consume);
    }
    m_spImpl->Give(std::move(connection));
    return result;
}

}  // namespace Platform
