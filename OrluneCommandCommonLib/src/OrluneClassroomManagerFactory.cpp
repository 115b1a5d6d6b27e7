#include "OrluneClassroomManagerFactory.h"

#include "OrluneLogger.h"
#include "RepositoryLocalStorageManager.h"
#include "RepositoryTransientManager.h"

std::shared_ptr<IOrluneClassroomManager> COrluneClassroomManagerFactory::Create(orlune::ClassroomManagerType eType) {
    try {
        switch (eType) {
            case orlune::eClassroomManagerPersisted:
                return std::make_shared<CRepositoryLocalStorageManager>();
            case orlune::eClassroomManagerTransient:
                return std::make_shared<CRepositoryTransientManager>();
            default:
                return nullptr;
        }
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
    return nullptr;
}
