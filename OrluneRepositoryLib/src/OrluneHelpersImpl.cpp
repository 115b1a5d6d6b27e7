#include "OrluneHelpersImpl.h"

#include "OrluneGuard.h"
#include "OrluneHTTPClientFactory.h"
#include "OrluneJsonStorage.h"
#include "OrluneLogger.h"

std::shared_ptr<IOrluneHTTPClient> COrluneHelpersImpl::CreateHTTPClient(const orlune::q_string& strFirst,
                                                                        const orlune::q_string& strSecond) const {
    return COrluneHTTPClientFactory::Create(strFirst, strSecond);
}

std::shared_ptr<IOrluneStorage> COrluneHelpersImpl::CreateOrluneStorage(orlune::StorageType eStorageType) const {
    return ORLUNE_GUARDED(std::shared_ptr<IOrluneStorage>(), [&]() -> std::shared_ptr<IOrluneStorage> {
        switch (eStorageType) {
            case orlune::eStorageJson:
                return std::make_shared<COrluneJsonStorage>();
            case orlune::eStorageXml:
                orlune::LogWarning("StorageFactory - CreateOrlune Storage - XML type not implemented.");
                return nullptr;
            default:
                orlune::LogWarning("StorageFactory - CreateOrlune Storage - unknown type.");
                return nullptr;
        }
    });
}
