#include "OrluneMessageUserIdResponse.h"

COrluneMessageUserIdResponse::COrluneMessageUserIdResponse() : COrluneUserIdMessage(orlune::eUserIdResponse) {}

std::string COrluneMessageUserIdResponse::GetMessageName() const {
    return "COrluneMessageUserIdResponse";
}
