#include "OrluneMessageChannelAdmit.h"

COrluneMessageChannelAdmit::COrluneMessageChannelAdmit() : COrluneChannelUsersMessage(orlune::eChannelAdmit) {}

std::string COrluneMessageChannelAdmit::GetMessageName() const {
    return "COrluneMessageChannelAdmit";
}
