#include "OrluneMessageLockKeyboardStop.h"

COrluneMessageLockKeyboardStop::COrluneMessageLockKeyboardStop() : COrluneMessageBase(orlune::eLockKeyboardStop, 1) {}

std::string COrluneMessageLockKeyboardStop::GetMessageName() const {
    return "COrluneMessageLockKeyboardStop";
}
