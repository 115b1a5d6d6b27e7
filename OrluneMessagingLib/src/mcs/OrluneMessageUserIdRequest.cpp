#include "OrluneMessageUserIdRequest.h"

COrluneMessageUserIdRequest::COrluneMessageUserIdRequest() : COrluneUserIdMessage(orlune::eUserIdRequest) {}

std::string COrluneMessageUserIdRequest::GetMessageName() const {
    return "COrluneMessageUserIdRequest";
}
