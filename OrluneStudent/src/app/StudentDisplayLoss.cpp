#include "app/StudentDisplayLoss.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>

#include "X11DisplayLoss.h"
#include "queue/OrluneMainQueue.h"

namespace orlune {

namespace {

// The handler that was in place before ours (the toolkit's default one at
// least): it still writes every message.
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

bool IsBrokenConnectionWarning(QtMsgType eType, const QString& strMessage) {
    // The toolkit's words when its xcb connection (or its Xlib display over
    // it) has broken, just before it ends the process.
    return eType == QtWarningMsg && strMessage.startsWith(QLatin1String("The X11 connection broke"));
}

void OnToolkitMessage(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage) {
    const QtMessageHandler previous = g_previousHandler.load();
    if (previous != nullptr) {
        previous(eType, context, strMessage);
    }
    if (IsBrokenConnectionWarning(eType, strMessage)) {
        Platform::X11DisplayLoss::End();
    }
}

}  // namespace

void CStudentDisplayLoss::Install() {
    Platform::X11DisplayLoss::Install([] { COrluneMainQueue::BeginShutdown(); });
    static std::once_flag s_once;
    std::call_once(s_once, [] { g_previousHandler.store(qInstallMessageHandler(&OnToolkitMessage)); });
}

}  // namespace orlune
