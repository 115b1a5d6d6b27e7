#include "OrluneUtilsHelpers.h"

#include <cstdint>

#include "OrluneBaseConverter.h"
#include "OrluneGuid.h"
#include "OrluneLogger.h"
#include "OrluneNetworkConverter.h"

namespace orlune {

std::string GenerateGUID() {
    try {
        return COrluneGuid(COrluneGuid::CreateGuid()).ToString();
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return {};
    }
}

bool VerifyGUID(const std::string& text) {
    try {
        return !COrluneGuid(text).IsNull();
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool VerifyCode(const std::string& code) {
    try {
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
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

}  // namespace orlune
