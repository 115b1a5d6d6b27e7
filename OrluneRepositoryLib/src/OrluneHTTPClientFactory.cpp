#include "OrluneHTTPClientFactory.h"

std::shared_ptr<IOrluneHTTPClient> COrluneHTTPClientFactory::Create(orlune::q_string /*strFirst*/,
                                                                    const orlune::q_string& /*strSecond*/) {
    return nullptr;
}
