#pragma once

#include "IOrluneClassroomManager.h"
#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityUser.h"
#include "OrluneRepositoryTypes.h"

namespace orlune {

// Whether a student passes a classroom's student filter.
bool PassesUserFilter(ClassroomFilter eFilter, const IOrluneEntityUser& user);

// Whether a classroom passes a repository's classroom filter; shared by
// every repository so that they select alike.
bool PassesClassroomFilter(IOrluneClassroomManager::Filter eFilter, const IOrluneEntityClassroom& classroom);

}  // namespace orlune
