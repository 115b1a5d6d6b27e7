#pragma once

#include <cstdint>

namespace orlune {

// The component that reports a network error; 0 names none.
enum NetworkErrorSource : std::uint8_t {
    eClassConnectorEngine = 1,
    eDiscoveryEngine = 2,
    eDemoEngine = 3,
    eRemoteControlEngine = 4,
    eThumbnailsEngine = 5,
    eMCSConnection = 6,
    eTransferFile = 7,
};

}  // namespace orlune
