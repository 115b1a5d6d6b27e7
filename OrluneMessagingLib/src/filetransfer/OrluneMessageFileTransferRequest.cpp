#include "OrluneMessageFileTransferRequest.h"

COrluneMessageFileTransferRequest::COrluneMessageFileTransferRequest()
    : COrluneFileNameMessage(orlune::eFileTransferRequest) {}

std::string COrluneMessageFileTransferRequest::GetMessageName() const {
    return "COrluneMessageFileTransferRequest";
}
