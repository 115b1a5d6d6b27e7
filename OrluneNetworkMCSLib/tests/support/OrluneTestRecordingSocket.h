#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "OrluneBaseSocket.h"

// A socket without I/O that keeps what it is asked to send (the sink hears
// nothing of it unless told to) and answers a fixed pair of addresses while
// open.
class COrluneTestRecordingSocket : public COrluneBaseSocket {
public:
    COrluneTestRecordingSocket(std::uint32_t remoteIp = 0, std::uint32_t localIp = 0);

    bool Close() override;
    bool IsOpen() const override;
    bool Send(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    std::uint32_t GetIPAddress(bool remote) const override;
    bool LimitQueuedBytes(std::uint64_t bytes) override;

    void SetOpen(bool open);
    // Reports every later Send to the sink as written before Send returns,
    // as a socket may.
    void SetReportWrites(bool report);
    // The written bytes of every storage sent so far, one entry per Send.
    std::vector<std::vector<std::uint8_t>> SentFrames() const;
    std::size_t CloseCount() const { return m_nCloses; }
    // The bound LimitQueuedBytes set last; 0 before.
    std::uint64_t QueuedBytesLimit() const { return m_nQueuedBytesLimit; }

private:
    std::atomic<bool> m_bOpen{true};
    std::atomic<std::size_t> m_nCloses{0};
    std::atomic<bool> m_bReportWrites{false};
    std::atomic<std::uint64_t> m_nQueuedBytesLimit{0};
    const std::uint32_t m_nRemoteIp;
    const std::uint32_t m_nLocalIp;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<COrluneBaseStorage>> m_vecSent;
};
