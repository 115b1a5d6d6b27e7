#include "capture/CWakeableThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "OrluneGuard.h"

namespace orlune {

CWakeableThread::~CWakeableThread() {
    Stop();
}

bool CWakeableThread::Start(std::function<void()> body) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_thread.joinable()) {
            return false;
        }
        m_nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_nWakeFd < 0) {
            return false;
        }
        m_bStopping.store(false);
        m_thread = std::thread(std::move(body));
        return true;
    });
}

void CWakeableThread::Stop() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_thread.joinable()) {
            m_bStopping.store(true);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_nWakeFd, &one, sizeof(one));
            m_thread.join();
        }
        if (m_nWakeFd >= 0) {
            close(m_nWakeFd);
            m_nWakeFd = -1;
        }
    });
}

void CWakeableThread::WaitFor(int nFd, int nTimeoutMs) const {
    pollfd waits[2] = {{nFd, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    poll(waits, 2, nTimeoutMs);
}

}  // namespace orlune
