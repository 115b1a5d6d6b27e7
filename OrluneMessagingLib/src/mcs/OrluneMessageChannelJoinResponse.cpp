#include "OrluneMessageChannelJoinResponse.h"

COrluneMessageChannelJoinResponse::COrluneMessageChannelJoinResponse()
    : COrluneChannelJoinMessage(orlune::eChannelJoinResponse) {}

std::string COrluneMessageChannelJoinResponse::GetMessageName() const {
    return "COrluneMessageChannelJoinResponse";
}
