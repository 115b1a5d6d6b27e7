#include "OrluneTestTcpConnection.h"

#include "OrluneAsioTCPSocket.h"

std::uint64_t OrluneSocketReadCount(const COrluneTestTcpConnection& connection) {
    auto socket = std::dynamic_pointer_cast<COrluneAsioTCPSocket>(connection.m_spSocket);
    return socket ? socket->GetReadCount() : 0;
}

bool OrluneSetSocketSendBuffer(const COrluneTestTcpConnection& connection, int bytes) {
    auto socket = std::dynamic_pointer_cast<COrluneAsioTCPSocket>(connection.m_spSocket);
    return socket && socket->SetSendBufferForTests(bytes);
}

std::uint64_t OrluneSocketHeldAtRefusal(const COrluneTestTcpConnection& connection) {
    auto socket = std::dynamic_pointer_cast<COrluneAsioTCPSocket>(connection.m_spSocket);
    return socket ? socket->GetHeldAtRefusal() : 0;
}
