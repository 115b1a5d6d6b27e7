#include "OrluneMessageChannelJoinRequest.h"

COrluneMessageChannelJoinRequest::COrluneMessageChannelJoinRequest()
    : COrluneChannelJoinMessage(orlune::eChannelJoinRequest) {}

std::string COrluneMessageChannelJoinRequest::GetMessageName() const {
    return "COrluneMessageChannelJoinRequest";
}
