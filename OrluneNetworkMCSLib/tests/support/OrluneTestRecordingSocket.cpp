#include "OrluneTestRecordingSocket.h"

#include "OrluneBaseStorage.h"
#include "OrluneSocketEvents.h"

COrluneTestRecordingSocket::COrluneTestRecordingSocket(std::uint32_t remoteIp, std::uint32_t localIp)
    : m_nRemoteIp(remoteIp), m_nLocalIp(localIp) {}

bool COrluneTestRecordingSocket::Close() {
    ++m_nCloses;
    m_bOpen = false;
    return true;
}

bool COrluneTestRecordingSocket::IsOpen() const {
    return m_bOpen;
}

bool COrluneTestRecordingSocket::Send(const std::shared_ptr<COrluneBaseStorage>& storage) {
    if (!IsOpen()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecSent.push_back(storage);
    }
    const auto sink = GetSocketNotify();
    if (m_bReportWrites && sink && storage) {
        std::uint32_t count = 0;
        storage->GetWrittenBytesCount(count);
        sink->OnDataSent(count, storage);
    }
    return true;
}

bool COrluneTestRecordingSocket::LimitQueuedBytes(std::uint64_t bytes) {
    m_nQueuedBytesLimit = bytes;
    return true;
}

std::uint32_t COrluneTestRecordingSocket::GetIPAddress(bool remote) const {
    if (!IsOpen()) {
        return 0;
    }
    return remote ? m_nRemoteIp : m_nLocalIp;
}

void COrluneTestRecordingSocket::SetOpen(bool open) {
    m_bOpen = open;
}

void COrluneTestRecordingSocket::SetReportWrites(bool report) {
    m_bReportWrites = report;
}

std::vector<std::vector<std::uint8_t>> COrluneTestRecordingSocket::SentFrames() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& storage : m_vecSent) {
        std::uint32_t count = 0;
        storage->GetWrittenBytesCount(count);
        const std::uint8_t* bytes = storage->GetAsMemoryBuffer();
        frames.emplace_back(bytes, bytes + count);
    }
    return frames;
}
