#include "OrluneMessageDomainConnectResponse.h"

COrluneMessageDomainConnectResponse::COrluneMessageDomainConnectResponse()
    : COrluneDomainConnectMessage(orlune::eDomainConnectResponse) {}

std::string COrluneMessageDomainConnectResponse::GetMessageName() const {
    return "COrluneMessageDomainConnectResponse";
}
