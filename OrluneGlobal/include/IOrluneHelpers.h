#pragma once

#include <memory>

#include "IOrluneHTTPClient.h"
#include "OrluneRepositoryTypes.h"
#include "OrluneStorage.h"
#include "OrluneTypes.h"

// Stateless factory the teacher core hands out for key/value storages and
// HTTP clients.
class IOrluneHelpers {
public:
    virtual ~IOrluneHelpers() = default;

    // Always empty: no HTTP client is made.
    virtual std::shared_ptr<IOrluneHTTPClient> CreateHTTPClient(const orlune::q_string& strFirst,
                                                                const orlune::q_string& strSecond) const = 0;
    // A new empty storage of the kind; empty for a kind that is not offered.
    virtual std::shared_ptr<IOrluneStorage> CreateOrluneStorage(orlune::StorageType eStorageType) const = 0;
};
