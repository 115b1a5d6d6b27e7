#pragma once

#include <cstdint>

// Ports for components that must be given their port before they listen.
//
// A TCP port is one the kernel chose as free, and it stays reserved after it
// is handed out: a socket of this process keeps it bound, with address reuse
// but never listening, so the component can still bind it, while no other socket (a probe of a
// test running in parallel, a connection's local port) can take it in
// between. The oldest reservations are let go once many newer ones exist,
// so that a process repeating its tests does not run out of descriptors.

// A port of 127.0.0.1; the component may listen on it or on 0.0.0.0.
std::uint16_t OrluneFreeTcpPort();
// A datagram port the component binds on 0.0.0.0. Datagram sockets listen
// without address reuse, so nothing can hold this one for them: it is a
// port the kernel chose as free a moment ago, never handed out twice by
// this process.
std::uint16_t OrluneFreeUdpPort();
