#pragma once

#include <string>

namespace orlune {

// Text of a new random GUID (36 upper-case characters); empty on failure.
std::string GenerateGUID();

// True when the text is a GUID and not the null GUID.
bool VerifyGUID(const std::string& text);

// True when the address code decodes to a private IPv4 address
// (10/8, 172.16/12, 192.168/16).
bool VerifyCode(const std::string& code);

}  // namespace orlune
