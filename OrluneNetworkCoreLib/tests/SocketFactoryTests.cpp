#include <memory>

#include <gtest/gtest.h>

#include "OrluneAsioTCPListener.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneAsioUDPSocket.h"
#include "OrluneBaseSocket.h"
#include "OrluneMockSocket.h"
#include "OrluneSocketFactory.h"

namespace {

using orlune::QXConnectionType;
using orlune::QXSocketType;

enum class Made { Nothing, Tcp, Udp, Mock };

struct FactoryCase {
    QXSocketType m_eSocket;
    QXConnectionType m_eConnection;
    Made m_eMade;
};

Made Kind(const std::shared_ptr<COrluneBaseSocket>& socket) {
    if (!socket) {
        return Made::Nothing;
    }
    if (std::dynamic_pointer_cast<COrluneAsioTCPSocket>(socket)) {
        return Made::Tcp;
    }
    if (std::dynamic_pointer_cast<COrluneAsioUDPSocket>(socket)) {
        return Made::Udp;
    }
    if (std::dynamic_pointer_cast<COrluneMockSocket>(socket)) {
        return Made::Mock;
    }
    ADD_FAILURE() << "unexpected socket class";
    return Made::Nothing;
}

TEST(SocketFactory, CreatesTheSocketOfEachValidPairOnly) {
    const FactoryCase cases[] = {
        {orlune::eAsioSocket, orlune::eTCPConnection, Made::Tcp},
        {orlune::eAsioSocket, orlune::eUDPConnection, Made::Udp},
        {orlune::eMockSocket, orlune::eMockConnection, Made::Mock},
        {orlune::eMockSocket, orlune::eTCPConnection, Made::Nothing},
        {orlune::eMockSocket, orlune::eUDPConnection, Made::Nothing},
        {orlune::eAsioSocket, orlune::eMockConnection, Made::Nothing},
        {orlune::eAsioSocket, static_cast<QXConnectionType>(9), Made::Nothing},
        {static_cast<QXSocketType>(5), orlune::eUDPConnection, Made::Nothing},
    };
    for (const auto& entry : cases) {
        const auto socket = COrluneSocketFactory::CreateSocket(entry.m_eSocket, entry.m_eConnection);
        EXPECT_EQ(Kind(socket), entry.m_eMade) << entry.m_eSocket << "/" << entry.m_eConnection;
    }
}

TEST(SocketFactory, NewSocketsAreClosedWithoutSinkOrTimeout) {
    for (const auto& socket : {COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection),
                               COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection),
                               COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection)}) {
        ASSERT_TRUE(socket);
        EXPECT_FALSE(socket->IsOpen());
        EXPECT_TRUE(socket->IsCloseState());
        EXPECT_EQ(socket->GetSocketState(), COrluneBaseSocket::eClosed);
        EXPECT_EQ(socket->GetTimeout(), 0u);
        EXPECT_FALSE(socket->GetSocketNotify());
    }
}

TEST(SocketFactory, ATcpListenerForAsioTcpOnly) {
    EXPECT_TRUE(std::dynamic_pointer_cast<COrluneAsioTCPListener>(
        COrluneSocketFactory::CreateListener(orlune::eAsioSocket, orlune::eTCPConnection)));
}

TEST(SocketFactory, NoListenerForOtherPairs) {
    EXPECT_FALSE(COrluneSocketFactory::CreateListener(orlune::eAsioSocket, orlune::eUDPConnection));
    EXPECT_FALSE(COrluneSocketFactory::CreateListener(orlune::eMockSocket, orlune::eMockConnection));
    EXPECT_FALSE(COrluneSocketFactory::CreateListener(orlune::eMockSocket, orlune::eTCPConnection));
}

}  // namespace
