#include "OrluneMessageDomainConnectRequest.h"

COrluneMessageDomainConnectRequest::COrluneMessageDomainConnectRequest()
    : COrluneDomainConnectMessage(orlune::eDomainConnectRequest) {}

std::string COrluneMessageDomainConnectRequest::GetMessageName() const {
    return "COrluneMessageDomainConnectRequest";
}
