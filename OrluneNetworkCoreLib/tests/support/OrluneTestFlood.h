#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

// Hosts that connect and never say a word, as an attacker on the classroom's
// network holds a listener's places: perAddress connections to
// 127.0.0.1:port from each of `addresses` loopback addresses (prefix + 1,
// prefix + 2, ..., counting on into the octets before once past 255), each
// made again when the far end closes it (at once, or remakeAfter later),
// until Stop. They run on a thread of their own, or in a child process, whose
// descriptors then do not count against this process's limit.
class COrluneTestFlood {
public:
    COrluneTestFlood(std::uint16_t port, const std::string& prefix, std::size_t addresses, std::size_t perAddress,
                     std::chrono::milliseconds remakeAfter = std::chrono::milliseconds(0));
    ~COrluneTestFlood();

    COrluneTestFlood(const COrluneTestFlood&) = delete;
    COrluneTestFlood& operator=(const COrluneTestFlood&) = delete;

    bool Start(bool inChild);
    void Stop();
    // Waits until every connection has been tried once; false when that
    // did not happen within timeout.
    bool WaitFirstRound(std::chrono::milliseconds timeout);
    // Connections made so far, closed ones included (on a thread only).
    std::size_t Made() const { return m_nMade.load(); }

private:
    // Holds and remakes the connections until told to stop; only system
    // calls, so that it also runs in a child of a threaded process.
    void Run();
    int Connect(std::size_t index);

    std::vector<sockaddr_in> m_vecFrom;
    sockaddr_in m_to{};
    std::vector<int> m_vecDescriptors;
    // When each closed connection may be made again.
    std::vector<std::chrono::steady_clock::time_point> m_vecRemakeAt;
    std::chrono::milliseconds m_remakeAfter;
    std::vector<char> m_vecDiscard;
    std::atomic<bool> m_bStop{false};
    std::atomic<std::size_t> m_nMade{0};
    std::thread m_thread;
    pid_t m_child = -1;
    // Run writes a byte to the first after its first round.
    int m_arrRound[2] = {-1, -1};
};
