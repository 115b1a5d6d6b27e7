#include "OrluneMessageChannelExpel.h"

COrluneMessageChannelExpel::COrluneMessageChannelExpel() : COrluneChannelUsersMessage(orlune::eChannelExpel) {}

std::string COrluneMessageChannelExpel::GetMessageName() const {
    return "COrluneMessageChannelExpel";
}
