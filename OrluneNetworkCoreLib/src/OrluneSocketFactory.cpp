#include "OrluneSocketFactory.h"

#include "OrluneAsioLayer.h"
#include "OrluneAsioTCPListener.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneAsioUDPSocket.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMockLayer.h"
#include "OrluneMockSocket.h"

namespace {

COrluneBaseLayer* SelectLayer(orlune::QXServiceType serviceType) {
    switch (serviceType) {
        case orlune::eAsioService:
            return &COrluneAsioLayer::GetInstance();
        case orlune::eMockService:
            return &COrluneMockLayer::GetInstance();
    }
    return nullptr;
}

std::shared_ptr<COrluneBaseSocket> CreateAsioSocket(orlune::QXConnectionType connectionType) {
    switch (connectionType) {
        case orlune::eUDPConnection:
            return std::make_shared<COrluneAsioUDPSocket>(COrluneAsioLayer::GetInstance().GetIOService());
        case orlune::eTCPConnection:
            return std::make_shared<COrluneAsioTCPSocket>(COrluneAsioLayer::GetInstance().GetIOService());
        case orlune::eMockConnection:
            break;
    }
    return {};
}

}  // namespace

std::shared_ptr<COrluneBaseSocket> COrluneSocketFactory::CreateSocket(orlune::QXSocketType socketType,
                                                                      orlune::QXConnectionType connectionType) {
    using Result = std::shared_ptr<COrluneBaseSocket>;
    return ORLUNE_GUARDED(Result(), [&]() -> Result {
        if (socketType == orlune::eAsioSocket) {
            return CreateAsioSocket(connectionType);
        }
        if (socketType == orlune::eMockSocket && connectionType == orlune::eMockConnection) {
            return std::make_shared<COrluneMockSocket>();
        }
        return {};
    });
}

std::shared_ptr<COrluneBaseListener> COrluneSocketFactory::CreateListener(orlune::QXSocketType socketType,
                                                                          orlune::QXConnectionType connectionType) {
    using Result = std::shared_ptr<COrluneBaseListener>;
    return ORLUNE_GUARDED(Result(), [&]() -> Result {
        if (socketType == orlune::eAsioSocket && connectionType == orlune::eTCPConnection) {
            return std::make_shared<COrluneAsioTCPListener>();
        }
        return {};
    });
}

void COrluneSocketFactory::StartIOService(orlune::QXServiceType serviceType) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto* layer = SelectLayer(serviceType)) {
            layer->StartProcessing();
        }
    });
}

void COrluneSocketFactory::StopIOService(orlune::QXServiceType serviceType) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto* layer = SelectLayer(serviceType)) {
            layer->StopProcessing();
        }
    });
}
