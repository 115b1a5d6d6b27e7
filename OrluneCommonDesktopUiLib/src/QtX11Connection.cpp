#include "QtX11Connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace orlune {

namespace {

QNativeInterface::QX11Application* QtX11() {
    return qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

}  // namespace

xcb_connection_t* QtXcbConnection() {
    auto* pX11 = QtX11();
    return pX11 != nullptr ? pX11->connection() : nullptr;
}

_XDisplay* QtXDisplay() {
    auto* pX11 = QtX11();
    return pX11 != nullptr ? pX11->display() : nullptr;
}

}  // namespace orlune
