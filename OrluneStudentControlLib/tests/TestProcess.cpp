#include "TestProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11Connection.h"
#include "XvfbQtPlatform.h"

extern char** environ;

namespace orlune::test {

namespace {

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* pActions) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], pActions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

void EndChild(pid_t& pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// openbox announces itself on the root window as it takes the screen, before
// its start-up is done, and drops a map request that comes in that while: the
// window would stay unmapped for good. Ready once it has mapped a window of
// ours; a request it dropped is made again, each time after a longer wait, so
// that a slow manager is not interrupted for ever.
bool MapsAWindow(::Display* pDisplay, ::Window root, std::chrono::steady_clock::time_point deadline) {
    const ::Window probe = XCreateSimpleWindow(pDisplay, root, 0, 0, 1, 1, 0, 0, 0);
    XMapWindow(pDisplay, probe);
    XSync(pDisplay, False);
    auto retry = std::chrono::milliseconds(250);
    auto nextRequest = std::chrono::steady_clock::now() + retry;
    bool bMapped = false;
    while (!bMapped && std::chrono::steady_clock::now() < deadline) {
        XWindowAttributes attributes{};
        bMapped = XGetWindowAttributes(pDisplay, probe, &attributes) != 0 && attributes.map_state == IsViewable;
        if (bMapped) {
            break;
        }
        if (std::chrono::steady_clock::now() >= nextRequest) {
            XUnmapWindow(pDisplay, probe);
            XMapWindow(pDisplay, probe);
            XSync(pDisplay, False);
            retry *= 2;
            nextRequest = std::chrono::steady_clock::now() + retry;
        }
        pollfd wait{ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&wait, 1, 20);
        while (XPending(pDisplay) > 0) {
            XEvent event;
            XNextEvent(pDisplay, &event);
        }
    }
    XDestroyWindow(pDisplay, probe);
    XSync(pDisplay, False);
    return bMapped;
}

}  // namespace

TestProcess::~TestProcess() {
    Stop();
}

bool TestProcess::Start(const std::vector<std::string>& args) {
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    m_nPid = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    m_nIn = toChild[1];
    m_nOut = fromChild[0];
    return m_nPid > 0;
}

std::optional<std::string> TestProcess::Ask(const std::string& line, std::chrono::milliseconds watchdog) {
    const std::string text = line + "\n";
    if (write(m_nIn, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (m_strPending.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd wait{m_nOut, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t n = read(m_nOut, chunk, sizeof(chunk));
        if (n <= 0) {
            return std::nullopt;
        }
        m_strPending.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t end = m_strPending.find('\n');
    std::string answer = m_strPending.substr(0, end);
    m_strPending.erase(0, end + 1);
    return answer;
}

void TestProcess::Stop() {
    if (m_nIn >= 0) {
        close(m_nIn);
        m_nIn = -1;
    }
    if (m_nOut >= 0) {
        close(m_nOut);
        m_nOut = -1;
    }
    EndChild(m_nPid);
}

TestWindowManager::~TestWindowManager() {
    EndChild(m_nPid);
}

bool TestWindowManager::IsInstalled() {
    return access("/usr/bin/openbox", X_OK) == 0;
}

bool TestWindowManager::Start(const std::string& displayName) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The distribution's own settings, as a desktop has them: an empty file
    // is no valid configuration, and openbox puts an error window in the
    // middle of the screen for it.
    constexpr const char* kDistributionConfig = "/etc/xdg/openbox/rc.xml";
    const char* pszConfig = access(kDistributionConfig, R_OK) == 0 ? kDistributionConfig : "/dev/null";
    m_nPid = Spawn({"openbox", "--sm-disable", "--config-file", pszConfig}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (m_nPid <= 0) {
        return false;
    }
    // Ready once _NET_SUPPORTING_WM_CHECK names a window on the root.
    Platform::X11Connection connection(displayName);
    if (!connection.IsOpen()) {
        return false;
    }
    ::Display* pDisplay = connection.Get();
    const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    XSelectInput(pDisplay, connection.Root(), PropertyChangeMask);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        Atom type = None;
        int format = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* pData = nullptr;
        const bool bSet = XGetWindowProperty(pDisplay, connection.Root(), check, 0, 1, False, XA_WINDOW, &type, &format,
                                             &nItems, &nAfter, &pData) == Success &&
                          nItems == 1;
        if (pData != nullptr) {
            XFree(pData);
        }
        if (bSet) {
            return MapsAWindow(pDisplay, connection.Root(), deadline);
        }
        pollfd wait{ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&wait, 1, 100);
        while (XPending(pDisplay) > 0) {
            XEvent event;
            XNextEvent(pDisplay, &event);
        }
    }
    return false;
}

void StartManagedDisplay(XvfbQtPlatform& display, const std::vector<std::string>& screens,
                         std::unique_ptr<TestWindowManager>& upManager) {
    if (XvfbServer::FindProgram().empty() || !TestWindowManager::IsInstalled()) {
        display.UseOffscreen("Xvfb or openbox is not installed");
    } else if (display.Start(screens)) {
        upManager = std::make_unique<TestWindowManager>();
        if (!upManager->Start(display.Name())) {
            display.UseOffscreen("openbox did not start");
        }
    }
}

std::vector<unsigned long> WindowProperty32(Display* pDisplay, unsigned long window, const char* pszName,
                                            unsigned long type) {
    std::vector<unsigned long> items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, window, XInternAtom(pDisplay, pszName, False), 0, 1024, False, type, &actual,
                           &format, &count, &after, &pData) == Success &&
        pData != nullptr && format == 32) {
        const auto* pItems = reinterpret_cast<const unsigned long*>(pData);
        items.assign(pItems, pItems + count);
    }
    if (pData != nullptr) {
        XFree(pData);
    }
    return items;
}

std::uint32_t ScreenPixel(Display* pDisplay, unsigned long root, int x, int y) {
    XImage* pImage = XGetImage(pDisplay, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (pImage == nullptr) {
        return 0xFFFFFFFF;
    }
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(pImage, 0, 0)) & 0xFFFFFF;
    XDestroyImage(pImage);
    return pixel;
}

}  // namespace orlune::test
