#pragma once

#include <memory>

class COrluneMessageBase;

// What the multipoint layer reports to its owner (the classroom connector):
// answers and announcements of the peer, received channel data, user
// removals, disconnects and network errors. Called on the network I/O thread
// that handled the message, with no lock of the layer held, so the owner may
// call the provider from inside.
class IOrluneMCSIndicationEvents {
public:
    virtual ~IOrluneMCSIndicationEvents() = default;

    // Whether the owner handled the indication.
    virtual bool OnIndicationEvent(const std::shared_ptr<COrluneMessageBase>& message) = 0;
};
