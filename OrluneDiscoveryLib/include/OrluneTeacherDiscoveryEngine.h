#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneEntityClassroom.h"
#include "ITeacherDataRequest.h"
#include "OrluneClassroomDispatcher.h"
#include "OrluneSocketEvents.h"

class COrluneBaseSocket;
class COrluneMemStorage;
class COrluneMessageBase;

// The teacher's side of UDP discovery on the provider's discovery port.
//
// While a classroom runs (Start .. Stop) the engine broadcasts a teacher
// announce (type 1) and sends a teacher connect request (type 6) to every
// not-connected student of the classroom that has an address, at once and
// then every 2 seconds. A non-silent Stop broadcasts a teacher leaving
// (type 3) and the socket closes once every outstanding send has completed
// (draining); a silent Stop closes at once. Every datagram that parses is
// handed, unfiltered, to the sinks as a discovery message.
//
// Names in outgoing messages are shortened (at a character boundary, one
// WARNING per run) so that every datagram fits what receivers read.
//
// Always owned by a shared pointer: Start gives the socket the engine as
// its sink. The engine holds one counted use of the process's I/O layer from
// construction to destruction. Start, Stop and the socket's completions are
// serialised by one mutex, and every send is made with it held.
class COrluneTeacherDiscoveryEngine : public IOrluneSocketEvents,
                                      public COrluneClassroomDispatcher,
                                      public std::enable_shared_from_this<COrluneTeacherDiscoveryEngine> {
public:
    explicit COrluneTeacherDiscoveryEngine(const std::shared_ptr<ITeacherDataRequest>& teacherData);
    // Closes a socket still open and returns the engine's use of the I/O layer.
    ~COrluneTeacherDiscoveryEngine() override;

    COrluneTeacherDiscoveryEngine(const COrluneTeacherDiscoveryEngine&) = delete;
    COrluneTeacherDiscoveryEngine& operator=(const COrluneTeacherDiscoveryEngine&) = delete;

    // Refused (false) for an empty classroom, while running or draining, and
    // when the port cannot be bound; a refused start keeps no socket, no
    // timer and no classroom. Otherwise true when the first sends and the
    // timer were accepted.
    bool Start(const std::shared_ptr<IOrluneEntityClassroom>& classroom);
    // An idle engine: true. silently: closes at once, nothing sent.
    // Otherwise stops the tick, sends the leaving broadcast and lets the
    // socket close after the last completion; when nothing is left
    // outstanding (the leaving message could not be handed over), the
    // socket closes here.
    bool Stop(bool silently);
    bool IsStarted();
    // A socket is held and open (running or draining). Takes the mutex:
    // completions drop the socket on I/O threads.
    bool IsConnectionActive() const;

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
    // Each runs with m_mutex held by its caller.
    bool IsSocketOpen() const;
    bool SendTeacherConnectRequest() const;
    bool SendTeacherAnnounce() const;
    bool SendTeacherLeaving() const;
    bool SendMessage(const std::shared_ptr<COrluneMemStorage>& storage, std::uint32_t ip) const;
    bool CloseSocket();
    // One completion (sent or failed); closes the socket after the last.
    bool CountCompletion();
    // Saves message into a fresh storage after shortening names to fit.
    bool SaveDatagram(const COrluneMessageBase& message, std::initializer_list<orlune::q_string*> names,
                      const char* operation, std::shared_ptr<COrluneMemStorage>& storage) const;

    mutable std::mutex m_mutex;
    // Told whenever the socket is closed (the goodbye of a stop went out).
    std::condition_variable m_closed;
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
    std::weak_ptr<ITeacherDataRequest> m_wpTeacherData;
    std::weak_ptr<IOrluneEntityClassroom> m_wpClassroom;
    // One unit for the running engine plus one per accepted send.
    mutable std::atomic<std::int32_t> m_nPendingSends{0};
    // The running engine's unit is still counted (cleared by a non-silent
    // Stop), so that a second Stop while draining takes nothing away.
    bool m_bRunUnit = false;
    mutable std::atomic<bool> m_bShortenLogged{false};
};
