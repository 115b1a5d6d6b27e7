#pragma once

#include <string>

namespace orlune {

// A fresh random GUID as 36 upper-case characters: the initial id of every
// student and classroom.
std::string CreateEntityId();

}  // namespace orlune
