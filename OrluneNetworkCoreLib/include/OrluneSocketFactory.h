#pragma once

#include <memory>

class COrluneBaseListener;
class COrluneBaseSocket;

namespace orlune {

enum QXSocketType : int {
    eAsioSocket = 0,  // real network I/O on the I/O layer
    eMockSocket = 1,  // test doubles without I/O
};

enum QXConnectionType : int {
    eTCPConnection = 0,
    eUDPConnection = 1,
    eMockConnection = 2,
};

enum QXServiceType : int {
    eAsioService = 0,
    eMockService = 1,
};

}  // namespace orlune

// The one door to the network core: other components hold sockets and
// listeners only through their base classes.
class COrluneSocketFactory {
public:
    COrluneSocketFactory() = delete;

    // (eAsioSocket, eUDPConnection) a UDP socket, (eAsioSocket,
    // eTCPConnection) a TCP socket, (eMockSocket, eMockConnection) a mock
    // socket; any other pair, or a failure, an empty pointer. The first asio
    // socket starts the I/O layer.
    static std::shared_ptr<COrluneBaseSocket> CreateSocket(orlune::QXSocketType socketType,
                                                           orlune::QXConnectionType connectionType);

    // (eAsioSocket, eTCPConnection) a TCP listener; any other pair an empty
    // pointer.
    static std::shared_ptr<COrluneBaseListener> CreateListener(orlune::QXSocketType socketType,
                                                               orlune::QXConnectionType connectionType);

    static void StartIOService(orlune::QXServiceType serviceType);
    static void StopIOService(orlune::QXServiceType serviceType);
};
