#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orlune::test {

// A private Xvfb server for one test suite. Xvfb picks a free display number
// itself and reports it on a pipe once it accepts clients; the start waits
// for that report under a watchdog.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False, with the reason in Error(), when Xvfb is missing or not ready
    // within timeoutMs.
    bool Start(const std::string& screen, int timeoutMs);
    // One X screen per entry (screen 0 first).
    bool Start(const std::vector<std::string>& screens, int timeoutMs);
    void Stop();

    // ":<number>" of the running server.
    const std::string& Name() const { return m_strName; }
    const std::string& Error() const { return m_strError; }
    // The server's process (for CPU figures); -1 while it is not running.
    pid_t Pid() const { return m_nPid; }

    // The path of the Xvfb program, or empty when it is not installed.
    static std::string FindProgram();

private:
    pid_t m_nPid = -1;
    std::string m_strName;
    std::string m_strError;
};

}  // namespace orlune::test
