#include "OrluneMessageFileTransferStop.h"

COrluneMessageFileTransferStop::COrluneMessageFileTransferStop() : COrluneFileNameMessage(orlune::eFileTransferStop) {}

std::string COrluneMessageFileTransferStop::GetMessageName() const {
    return "COrluneMessageFileTransferStop";
}
