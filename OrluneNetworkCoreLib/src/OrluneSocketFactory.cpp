#include "OrluneSocketFactory.h"

#include "OrluneAsioLayer.h"
#include "OrluneAsioTCPListener.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneAsioUDPSocket.h"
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
    try {
        if (socketType == orlune::eAsioSocket) {
            return CreateAsioSocket(connectionType);
        }
        if (socketType == orlune::eMockSocket && connectionType == orlune::eMockConnection) {
            return std::make_shared<COrluneMockSocket>();
        }
        return {};
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return {};
    }
}

std::shared_ptr<COrluneBaseListener> COrluneSocketFactory::CreateListener(orlune::QXSocketType socketType,
                                                                          orlune::QXConnectionType connectionType) {
    try {
        if (socketType == orlune::eAsioSocket && connectionType == orlune::eTCPConnection) {
            return std::make_shared<COrluneAsioTCPListener>();
        }
        return {};
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return {};
    }
}

void COrluneSocketFactory::StartIOService(orlune::QXServiceType serviceType) {
    try {
        if (auto* layer = SelectLayer(serviceType)) {
            layer->StartProcessing();
        }
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
}

void COrluneSocketFactory::StopIOService(orlune::QXServiceType serviceType) {
    try {
        if (auto* layer = SelectLayer(serviceType)) {
            layer->StopProcessing();
        }
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
}
