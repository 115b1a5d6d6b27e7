#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ICursorBackend.h"

namespace Platform {

// The pointer of an X11 server: position with XQueryPointer, visibility with
// XFixes on the root window. The server ends a client's hide when the client
// disconnects, so one connection is opened with the object and kept for its
// whole life.
class CursorX11 : public ICursorBackend {
public:
    // An empty name means the server named by DISPLAY.
    explicit CursorX11(std::string displayName = {});
    ~CursorX11() override;

    bool GetPointer(std::int32_t& x, std::int32_t& y) override;
    bool ShowPointer(bool show) override;

private:
    class Impl;
    std::mutex m_mutex;
    std::unique_ptr<Impl> m_spImpl;
};

}  // namespace Platform
