#include "OrluneMessageDemoTile.h"

COrluneMessageDemoTile::COrluneMessageDemoTile() : COrluneTileMessage(orlune::eDemoTile) {}

std::string COrluneMessageDemoTile::GetMessageName() const {
    return "COrluneMessageDemoTile";
}
