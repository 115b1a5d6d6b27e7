#pragma once

#include <string>

#include "OrluneDomainConnectMessage.h"

// The top provider's answer to a domain connect request.
class COrluneMessageDomainConnectResponse : public COrluneDomainConnectMessage {
public:
    COrluneMessageDomainConnectResponse();

    std::string GetMessageName() const override;
};
