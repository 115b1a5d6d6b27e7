#include "system/StudentSignalRelay.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "OrluneLogger.h"

namespace orlune {

namespace {

// Written by the handler, which may only use async-signal-safe calls.
std::atomic<int> g_nWriteFd{-1};
int g_nReadFd = -1;

extern "C" void RelaySignal(int nSignal) {
    const int nSavedErrno = errno;
    const int nFd = g_nWriteFd.load();
    if (nFd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(nSignal);
        [[maybe_unused]] const ssize_t nWritten = ::write(nFd, &byte, 1);
    }
    errno = nSavedErrno;
}

bool SetAction(int nSignal, void (*pHandler)(int)) {
    struct sigaction action {};
    action.sa_handler = pHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(nSignal, &action, nullptr) == 0;
}

}  // namespace

CStudentSignalRelay::CStudentSignalRelay(Callback callback) : m_callback(std::move(callback)) {}

CStudentSignalRelay::~CStudentSignalRelay() {
    Release();
}

bool CStudentSignalRelay::Catch() {
    if (g_nReadFd < 0) {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            LogError("CStudentSignalRelay: no pipe for the signals");
            return false;
        }
        g_nReadFd = fds[0];
        g_nWriteFd.store(fds[1]);
    }
    if (!m_pNotifier) {
        m_pNotifier = std::make_unique<QSocketNotifier>(g_nReadFd, QSocketNotifier::Read);
        connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    }
    SetAction(SIGTERM, RelaySignal);
    SetAction(SIGQUIT, RelaySignal);
    m_bCatching = true;
    return true;
}

void CStudentSignalRelay::Release() {
    SetAction(SIGTERM, SIG_DFL);
    SetAction(SIGQUIT, SIG_DFL);
    m_bCatching = false;
}

void CStudentSignalRelay::Drain() {
    unsigned char buffer[64];
    ssize_t nRead = 0;
    while ((nRead = ::read(g_nReadFd, buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < nRead; ++i) {
            if (m_bCatching && m_callback) {
                ++m_nDelivered;
                m_callback(buffer[i]);
            }
        }
    }
}

}  // namespace orlune
