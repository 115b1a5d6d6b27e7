#pragma once

#include <memory>

#include "IOrluneHTTPClient.h"
#include "OrluneTypes.h"

// The hook through which an HTTP client would be made; it makes none.
class COrluneHTTPClientFactory {
public:
    COrluneHTTPClientFactory() = delete;

    // Always an empty pointer; the texts are not used.
    static std::shared_ptr<IOrluneHTTPClient> Create(orlune::q_string strFirst, const orlune::q_string& strSecond);
};
