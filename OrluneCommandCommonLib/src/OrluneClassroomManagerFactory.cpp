#include "OrluneClassroomManagerFactory.h"

#include "OrluneGuard.h"
#include "RepositoryLocalStorageManager.h"
#include "RepositoryTransientManager.h"

std::shared_ptr<IOrluneClassroomManager> COrluneClassroomManagerFactory::Create(orlune::ClassroomManagerType eType) {
    using Manager = std::shared_ptr<IOrluneClassroomManager>;
    return ORLUNE_GUARDED(Manager(), [&]() -> Manager {
        switch (eType) {
            case orlune::eClassroomManagerPersisted:
                return std::make_shared<CRepositoryLocalStorageManager>();
            case orlune::eClassroomManagerTransient:
                return std::make_shared<CRepositoryTransientManager>();
            default:
                return nullptr;
        }
    });
}
