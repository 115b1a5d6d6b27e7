#include "OrluneUtilsHelpers.h"

#include <cstdint>

#include "OrluneBaseConverter.h"
#include "OrluneGuard.h"
#include "OrluneGuid.h"
#include "OrluneLogger.h"
#include "OrluneNetworkConverter.h"

namespace orlune {

std::string GenerateGUID() {
    return ORLUNE_GUARDED(std::string(), [&] { return COrluneGuid(COrluneGuid::CreateGuid()).ToString(); });
}

bool VerifyGUID(const std::string& text) {
    return ORLUNE_GUARDED(false, [&] { return !COrluneGuid(text).IsNull(); });
}

bool VerifyCode(const std::string& code) {
    return ORLUNE_GUARDED(false, [&] {
        std::uint32_t address = 0;
        if (!Base36IPDecode(address, code) || address == 0) {
            return false;
        }
        // The first octet sits in the least significant byte.
        const std::uint32_t first = address & 0xFFu;
        const std::uint32_t second = (address >> 8) & 0xFFu;
        const bool isPrivate =
            first == 10 || (first == 192 && second == 168) || (first == 172 && (second & 0xF0u) == 0x10u);
        const std::string text = "orlune::VerifyCode - decoded IP address is " + ip_address_to_string(address);
        if (isPrivate) {
            LogInfo(text);
        } else {
            LogWarning(text);
        }
        return isPrivate;
    });
}

}  // namespace orlune
