#pragma once

#include <atomic>
#include <memory>

#include "OrluneBaseSocket.h"

// A socket without any I/O for tests: opening succeeds at once, a send is
// reported as sent at once, nothing is ever received. Sink calls run on the
// caller's thread inside Connect and Send. The base's state stays eClosed;
// only the closed flag tells whether the mock is open.
class COrluneMockSocket : public COrluneBaseSocket, public std::enable_shared_from_this<COrluneMockSocket> {
public:
    bool Connect(std::uint32_t ip, std::uint16_t port) override;
    bool Listen(std::uint16_t port) override;
    bool Close() override;
    bool IsOpen() const override;
    bool Send(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    bool StartTimer(std::uint16_t seconds) override;

private:
    std::atomic<bool> m_bClosed{true};
};
