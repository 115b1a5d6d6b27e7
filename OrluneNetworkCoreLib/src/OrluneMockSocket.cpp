#include "OrluneMockSocket.h"

#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneSocketEvents.h"

bool COrluneMockSocket::Connect(std::uint32_t /*ip*/, std::uint16_t /*port*/) {
    return ORLUNE_GUARDED(false, [&] {
        m_bClosed = false;
        if (auto sink = GetSocketNotify()) {
            bool startReceive = true;
            sink->OnConnect(startReceive);
        }
        return IsOpen();
    });
}

bool COrluneMockSocket::Listen(std::uint16_t /*port*/) {
    m_bClosed = false;
    return IsOpen();
}

bool COrluneMockSocket::Close() {
    m_bClosed = true;
    return true;
}

bool COrluneMockSocket::IsOpen() const {
    return !m_bClosed;
}

bool COrluneMockSocket::Send(const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!IsOpen()) {
            return false;
        }
        if (auto sink = GetSocketNotify()) {
            std::uint32_t count = 0;
            if (storage) {
                storage->GetWrittenBytesCount(count);
            }
            sink->OnDataSent(count, storage);
        }
        return true;
    });
}

bool COrluneMockSocket::StartTimer(std::uint16_t /*seconds*/) {
    return true;
}
