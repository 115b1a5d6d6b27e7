#include "DemoXSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "X11Connection.h"
#include "XvfbServer.h"

namespace orlune::test {

namespace {

std::unique_ptr<XvfbServer> g_pServer;
std::string g_strName;
std::string g_strError;

// Every 8th position of 0..n-1, and the last one.
std::vector<int> Samples(int n) {
    std::vector<int> positions;
    for (int i = 0; i < n; i += 8) {
        positions.push_back(i);
    }
    if (n > 0 && positions.back() != n - 1) {
        positions.push_back(n - 1);
    }
    return positions;
}

// check holds for every sampled pixel of the area; false when the screen
// cannot be read.
template <class Check>
bool EveryPixel(const QRect& area, Check check) {
    Platform::X11Connection connection(g_strName);
    if (!connection.IsOpen()) {
        return false;
    }
    XImage* pImage = XGetImage(connection.Get(), connection.Root(), area.x(), area.y(), area.width(), area.height(),
                               AllPlanes, ZPixmap);
    if (pImage == nullptr) {
        return false;
    }
    bool bHolds = true;
    for (int y : Samples(area.height())) {
        for (int x : Samples(area.width())) {
            bHolds = bHolds && check(XGetPixel(pImage, x, y) & 0xFFFFFFul);
        }
    }
    XDestroyImage(pImage);
    return bHolds;
}

}  // namespace

bool DemoXSession::Start() {
    g_pServer = std::make_unique<XvfbServer>();
    if (!g_pServer->Start("3840x1080x24", 30000)) {
        g_strError = g_pServer->Error();
        g_pServer.reset();
        return false;
    }
    g_strName = g_pServer->Name();
    setenv("DISPLAY", g_strName.c_str(), 1);
    // The server's root is black: make it white, so that a cover shows.
    Platform::X11Connection connection(g_strName);
    if (!connection.IsOpen()) {
        g_strError = "no connection to " + g_strName;
        g_strName.clear();
        return false;
    }
    XSetWindowBackground(connection.Get(), connection.Root(), WhitePixel(connection.Get(), 0));
    XClearWindow(connection.Get(), connection.Root());
    if (!connection.SyncAndCheck()) {
        g_strError = "the root of " + g_strName + " could not be painted";
        g_strName.clear();
        return false;
    }
    return true;
}

void DemoXSession::Stop() {
    g_pServer.reset();
}

const std::string& DemoXSession::Name() {
    return g_strName;
}

const std::string& DemoXSession::Error() {
    return g_strError;
}

bool ScreenPixels::AllBlack(const QRect& area) {
    return EveryPixel(area, [](unsigned long pixel) { return pixel == 0; });
}

unsigned long ScreenPixels::PixelAt(int x, int y) {
    unsigned long colour = 0xFFFFFFFFul;
    EveryPixel(QRect(x, y, 1, 1), [&](unsigned long pixel) {
        colour = pixel;
        return true;
    });
    return colour;
}

}  // namespace orlune::test
