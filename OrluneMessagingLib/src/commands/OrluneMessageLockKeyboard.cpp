#include "OrluneMessageLockKeyboard.h"

COrluneMessageLockKeyboard::COrluneMessageLockKeyboard() : COrluneMessageBase(orlune::eLockKeyboard, 1) {}

std::string COrluneMessageLockKeyboard::GetMessageName() const {
    return "COrluneMessageLockKeyboard";
}
