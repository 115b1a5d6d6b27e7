#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orlune {

// A GUID in its four fields; the text form lists Data1, Data2 and Data3
// most significant digit first, then the bytes of Data4 in order.
struct q_GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

bool operator==(const q_GUID& left, const q_GUID& right);

inline constexpr q_GUID q_GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr const char* q_str_GUID_NULL = "00000000-0000-0000-0000-000000000000";

// The 16-byte RFC 4122 layout the uuid functions work on.
using q_UUID_bytes = std::array<std::uint8_t, 16>;

void convertUUID2GUID(const q_UUID_bytes& uuid, q_GUID& guid);
void convertUUID2GUID(const q_GUID& guid, q_UUID_bytes& uuid);

}  // namespace orlune

// A value holding one GUID; copying copies its 16 bytes.
class COrluneGuid {
public:
    explicit COrluneGuid(const orlune::q_GUID& guid);
    // Parses the 36-character text form (either case); any other text
    // gives the null GUID and an ERROR line.
    explicit COrluneGuid(const std::string& text);
    COrluneGuid(const COrluneGuid& other) = default;
    COrluneGuid& operator=(const COrluneGuid& other) = default;
    COrluneGuid& operator=(const orlune::q_GUID& guid);

    // A new random GUID; the null GUID when generation fails.
    static orlune::q_GUID CreateGuid();

    // 36 upper-case characters; the null GUID gives q_str_GUID_NULL.
    std::string ToString() const;

    const orlune::q_GUID& GetGUID() const { return m_guid; }
    bool IsNull() const { return m_guid == orlune::q_GUID_NULL; }

private:
    orlune::q_GUID m_guid;
};
