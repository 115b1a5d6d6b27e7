#include "OrluneMessageRemoteControlUpdateTiles.h"

COrluneMessageRemoteControlUpdateTiles::COrluneMessageRemoteControlUpdateTiles()
    : COrluneTileMessage(orlune::eRemoteControlUpdateTiles) {}

std::string COrluneMessageRemoteControlUpdateTiles::GetMessageName() const {
    return "COrluneMessageRemoteControlUpdateTiles";
}
