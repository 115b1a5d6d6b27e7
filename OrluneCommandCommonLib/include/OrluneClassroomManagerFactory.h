#pragma once

#include <memory>

#include "IOrluneClassroomManager.h"
#include "OrluneRepositoryTypes.h"

// Makes the classroom repository of a kind, so that the cores never name
// the repository classes.
class COrluneClassroomManagerFactory {
public:
    COrluneClassroomManagerFactory() = delete;

    // A new, not yet initialised repository: the persisted one for
    // eClassroomManagerPersisted, the transient one for
    // eClassroomManagerTransient, an empty pointer for anything else (or
    // when making it failed, which is logged).
    static std::shared_ptr<IOrluneClassroomManager> Create(orlune::ClassroomManagerType eType);
};
