#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IStudentDataRequest.h"
#include "OrluneClassroomDispatcher.h"
#include "OrluneSocketEvents.h"

class COrluneBaseSocket;
class COrluneMemStorage;
class COrluneMessageBase;

// The student's side of UDP discovery on the provider's discovery port.
//
// While started it listens for what teachers send (announces, leaving
// messages, connect requests), broadcasts a student announce (type 2) every
// 5 seconds (the first 5 seconds after Start), and on request sends a
// student connect request (type 5) to the teacher whose address a classroom
// code gives. Every datagram that parses goes, unfiltered, to the sinks as a
// discovery message; a send that fails because the host is unreachable
// becomes one network-error event (type 203, source discovery engine).
//
// The machine name is shortened (at a character boundary, one WARNING per
// run) when a message would not fit what receivers read of a datagram.
//
// Always owned by a shared pointer: Start gives the socket the engine as
// its sink. The socket is made once and kept for the engine's life; the
// engine holds one counted use of the process's I/O layer from construction
// to destruction. Start, Stop and RequestConnection hold the engine's
// mutex; of the socket's callbacks only a tick that tries a held port again
// takes it.
class COrluneStudentDiscoveryEngine : public IOrluneSocketEvents,
                                      public COrluneClassroomDispatcher,
                                      public std::enable_shared_from_this<COrluneStudentDiscoveryEngine> {
public:
    explicit COrluneStudentDiscoveryEngine(const std::shared_ptr<IStudentDataRequest>& studentData);
    // Closes the socket if still open (waiting as Stop does) and returns the
    // engine's use of the I/O layer.
    ~COrluneStudentDiscoveryEngine() override;

    COrluneStudentDiscoveryEngine(const COrluneStudentDiscoveryEngine&) = delete;
    COrluneStudentDiscoveryEngine& operator=(const COrluneStudentDiscoveryEngine&) = delete;

    // Refused (false) while running, without a provider, for port 0 and when
    // the port cannot be bound for another reason than another program
    // holding it (then no timer runs). A port held by another program is
    // tried again at every announce tick until it is taken, and the engine
    // counts as running meanwhile.
    bool Start();
    // Closes the socket and waits until it is closed, at most
    // limits::kDiscoveryCloseWait, so that the port is free when it returns
    // (not on an I/O worker thread, where the close may wait for the
    // caller), or ends the tries of a port still taken; false when it was
    // not running.
    bool Stop();
    // True while the discovery port is listened on.
    bool IsConnectionActive() const;
    // Sends a connect request to the teacher address that code encodes;
    // false when not running, for a code that does not decode to an
    // address, or when the send is refused.
    bool RequestConnection(const std::string& code) const;

    // IOrluneSocketEvents, called by the socket on an I/O thread.
    void OnConnect(bool& startReceive) override;
    std::uint32_t OnReceiveCompletion(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) override;
    bool OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                        const std::shared_ptr<COrluneBaseSocket>& socket) override;
    bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) override;
    void OnTimer() override;
    bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                        const std::string& text) override;

private:
    // The socket's close runs later on an I/O worker: without this wait a
    // socket could stay bound after Stop, for good when the workers stop
    // right after (the last user of the I/O layer gone) with the close unrun.
    void WaitUntilSocketClosed() const;
    // A tick while the port is held by another program: takes it if it is
    // free, and then starts the announces; else waits for the next tick.
    void TryPortAgain();
    bool SaveDatagram(const COrluneMessageBase& message, std::initializer_list<orlune::q_string*> names,
                      const char* operation, std::shared_ptr<COrluneMemStorage>& storage) const;

    mutable std::recursive_mutex m_mutex;
    const std::shared_ptr<COrluneBaseSocket> m_spSocket;
    std::weak_ptr<IStudentDataRequest> m_wpStudentData;
    mutable std::atomic<bool> m_bShortenLogged{false};
    // Started and not stopped, whether the port is listened on or waited for.
    std::atomic<bool> m_bRunning{false};
    // The port is held by another program and tried again at every tick.
    std::atomic<bool> m_bWaitingForPort{false};
    // Set by the report of the latest failed bind: the port was in use.
    std::atomic<bool> m_bPortTaken{false};
    // The port given to the latest Start; under m_mutex.
    std::uint16_t m_nPort = 0;
};
