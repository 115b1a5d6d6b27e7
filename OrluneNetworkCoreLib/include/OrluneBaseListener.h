#pragma once

#include <cstdint>
#include <list>
#include <memory>

class COrluneBaseSocket;
class IOrluneAcceptorEvents;

// A listener with its acceptor sink, port, socket time-out and the sockets it
// has accepted. The sink is held strongly from Start to Stop: the component
// that passed itself as the sink stays alive until it stops listening.
class COrluneBaseListener {
public:
    COrluneBaseListener() = default;
    COrluneBaseListener(const COrluneBaseListener&) = delete;
    COrluneBaseListener& operator=(const COrluneBaseListener&) = delete;
    virtual ~COrluneBaseListener() = default;

    // Stores the sink, the port (host order, not 0) and the time-out given to
    // every accepted socket.
    virtual bool Start(const std::shared_ptr<IOrluneAcceptorEvents>& sink, std::uint16_t port, std::uint32_t timeout);
    // Closes the accepted sockets still open and releases the sink.
    virtual bool Stop();

protected:
    // Hands a new connection to the sink and keeps it until Stop. Sockets
    // that their owners have closed meanwhile are dropped from the list.
    void Accept(const std::shared_ptr<COrluneBaseSocket>& socket);

    std::uint16_t GetPort() const { return m_nPort; }
    std::uint32_t GetSocketTimeout() const { return m_nTimeout; }

private:
    std::shared_ptr<IOrluneAcceptorEvents> m_spSink;
    std::list<std::shared_ptr<COrluneBaseSocket>> m_lstSockets;
    std::uint16_t m_nPort = 0;
    std::uint32_t m_nTimeout = 0;
};
