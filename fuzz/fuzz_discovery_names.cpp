// Feeds arbitrary instance names, as a DNS-SD browser hands them over from
// the network, to the name a network-browser report carries: copied into its
// buffer, the workstation suffix trimmed, converted to UTF-16.

#include <cstddef>
#include <cstdint>
#include <string>

#include "OrluneAppleDiscoveryService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const orlune::q_string reported = COrluneAppleDiscoveryService::ReportedName(name);
    // Never more characters than the buffer has bytes.
    if (reported.size() >= orlune::limits::kServiceNameBufferBytes) {
        __builtin_trap();
    }
    return 0;
}
