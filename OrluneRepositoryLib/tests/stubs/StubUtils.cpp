// Temporary stand-ins for GUIDs and narrowing until the utilities land.
#include <cstdio>
#include <random>

#include "OrluneGuid.h"
#include "OrluneStringHelpers.h"

orlune::q_GUID COrluneGuid::CreateGuid()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    orlune::q_GUID guid{};
    guid.Data1 = static_cast<std::uint32_t>(engine());
    guid.Data2 = static_cast<std::uint16_t>(engine());
    guid.Data3 = static_cast<std::uint16_t>(engine());
    for (auto& byte : guid.Data4) {
        byte = static_cast<std::uint8_t>(engine());
    }
    return guid;
}

std::string COrluneGuid::ToString() const
{
    char buffer[37];
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", m_guid.Data1,
                  m_guid.Data2, m_guid.Data3, m_guid.Data4[0], m_guid.Data4[1], m_guid.Data4[2], m_guid.Data4[3],
                  m_guid.Data4[4], m_guid.Data4[5], m_guid.Data4[6], m_guid.Data4[7]);
    return buffer;
}

namespace orlune {
std::string q_string_To_ansi(const q_string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}
}  // namespace orlune
