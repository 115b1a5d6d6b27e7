#pragma once

#include <memory>

#include "IOrluneHelpers.h"

// Stateless: makes JSON storages and, through the HTTP hook, no client.
class COrluneHelpersImpl : public IOrluneHelpers {
public:
    COrluneHelpersImpl() = default;
    ~COrluneHelpersImpl() override = default;

    std::shared_ptr<IOrluneHTTPClient> CreateHTTPClient(const orlune::q_string& strFirst,
                                                        const orlune::q_string& strSecond) const override;
    // A new empty JSON storage for the JSON kind; empty with a WARNING for
    // the XML kind and for any other value.
    std::shared_ptr<IOrluneStorage> CreateOrluneStorage(orlune::StorageType eStorageType) const override;
};
