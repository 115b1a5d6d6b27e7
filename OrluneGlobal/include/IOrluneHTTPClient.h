#pragma once

// An HTTP client handed out by the helpers object. No client exists yet:
// the factory answers an empty pointer, so the interface has no operations.
class IOrluneHTTPClient {
public:
    virtual ~IOrluneHTTPClient() = default;
};
