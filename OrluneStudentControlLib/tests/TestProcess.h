#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Xlib's connection, named without pulling Xlib's macros into every test.
struct _XDisplay;

namespace orlune::test {

// A child program of a test, talked to a line at a time over its standard
// input and output; killed and reaped with the object.
class TestProcess {
public:
    TestProcess() = default;
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool Start(const std::vector<std::string>& args);
    // Sends one line and waits (watchdog) for the answer line.
    std::optional<std::string> Ask(const std::string& line,
                                   std::chrono::milliseconds watchdog = std::chrono::seconds(20));
    void Stop();
    pid_t Pid() const { return m_nPid; }

private:
    pid_t m_nPid = -1;
    int m_nIn = -1;
    int m_nOut = -1;
    std::string m_strPending;
};

// openbox on the server named by DISPLAY, ready once it has announced
// itself on the root window (watchdog); stopped with the object.
class TestWindowManager {
public:
    ~TestWindowManager();
    bool Start(const std::string& displayName);
    static bool IsInstalled();

private:
    pid_t m_nPid = -1;
};

class XvfbQtPlatform;

// The 32-bit items of a window's property of the given type, read over the
// connection (empty when the window has none). Windows and atoms are X ids.
std::vector<unsigned long> WindowProperty32(::_XDisplay* pDisplay, unsigned long window, const char* pszName,
                                            unsigned long type);

// What the screen of root shows at (x, y), as 0xRRGGBB; 0xFFFFFFFF when it
// cannot be read.
std::uint32_t ScreenPixel(::_XDisplay* pDisplay, unsigned long root, int x, int y);

// The managed X session of a window test: display started with one X screen
// per entry and openbox on it (in upManager). Otherwise the display is left
// on the offscreen platform and its Why() says what is missing.
void StartManagedDisplay(XvfbQtPlatform& display, const std::vector<std::string>& screens,
                         std::unique_ptr<TestWindowManager>& upManager);

}  // namespace orlune::test
