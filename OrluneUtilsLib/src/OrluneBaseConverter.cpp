#include "OrluneBaseConverter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrlunePasswordGenerator.h"

namespace orlune {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::size_t kAddressDigits = 7;

bool IsBase36Digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string ConvertToBase36(std::uint32_t value) {
    std::string digits;
    while (true) {
        digits.push_back(charsetBase36[value % kBase]);
        if (value < kBase) {
            break;
        }
        value /= kBase;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::uint32_t ConvertFromBase36(const std::string& text) {
    std::uint32_t value = 0;
    for (const char c : text) {
        const auto code = static_cast<std::uint32_t>(static_cast<unsigned char>(c));
        value = value * kBase + (code <= '9' ? code - '0' : code - ('A' - 10));
    }
    return value;
}

bool Base36IPEncode(std::uint32_t address, std::string& code) {
    return ORLUNE_GUARDED(false, [&] {
        if (address == 0) {
            LogError("orlune::Base36IPEncode - invalid IP parameter");
            return false;
        }
        std::string digits = ConvertToBase36(address);
        if (digits.size() < kAddressDigits) {
            digits.insert(0, kAddressDigits - digits.size(), '0');
        }
        COrlunePasswordGenerator generator;
        code = generator.GeneratePassword(1, charsetBase36) + digits;
        return true;
    });
}

bool Base36IPDecode(std::uint32_t& address, const std::string& code) {
    address = 0;
    const bool bDecoded = ORLUNE_GUARDED(false, [&] {
        if (code.size() <= kAddressDigits) {
            LogError("orlune::Base36IPDecode - invalid code parameter");
            return false;
        }
        std::string upper = code;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // A typed code with a character outside the alphabet, or digits worth
        // more than 32 bits, is a typo; refuse it rather than connect to
        // whatever address the wrapped value happens to name.
        if (!std::all_of(upper.begin(), upper.end(), IsBase36Digit)) {
            LogError("orlune::Base36IPDecode - invalid code parameter");
            return false;
        }
        std::string digits = upper.substr(1);
        digits.erase(0, digits.find_first_not_of('0'));
        std::uint64_t wide = 0;
        for (const char c : digits) {
            wide = wide * kBase + static_cast<std::uint64_t>(std::strchr(charsetBase36, c) - charsetBase36);
            if (wide > 0xFFFFFFFFull) {
                LogError("orlune::Base36IPDecode - invalid code parameter");
                return false;
            }
        }
        address = ConvertFromBase36(digits);
        return true;
    });
    if (!bDecoded) {
        address = 0;
    }
    return bDecoded;
}

}  // namespace orlune
