#pragma once

#include <memory>

class COrluneBaseSocket;

// The sink of a listener. OnAccept runs on an I/O worker thread before the
// accepted socket reads its first byte, so the sink attaches the socket's
// own event sink here.
class IOrluneAcceptorEvents {
public:
    virtual ~IOrluneAcceptorEvents() = default;
    virtual void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) = 0;
};
