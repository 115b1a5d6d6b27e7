#pragma once
// Temporary stand-in for the utilities library's GUID class.
#include <cstdint>
#include <string>

namespace orlune {
struct q_GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
}  // namespace orlune

class COrluneGuid {
public:
    explicit COrluneGuid(const orlune::q_GUID& guid) : m_guid(guid) {}
    static orlune::q_GUID CreateGuid();
    std::string ToString() const;

private:
    orlune::q_GUID m_guid;
};
