#pragma once

#include <string>

#include "OrluneDomainConnectMessage.h"

// A lower node asks to join the top provider's domain.
class COrluneMessageDomainConnectRequest : public COrluneDomainConnectMessage {
public:
    COrluneMessageDomainConnectRequest();

    std::string GetMessageName() const override;
};
