#include "OrluneGuid.h"

#include <uuid/uuid.h>

#include <cstring>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

bool operator==(const q_GUID& left, const q_GUID& right) {
    return left.Data1 == right.Data1 && left.Data2 == right.Data2 && left.Data3 == right.Data3 &&
           std::memcmp(left.Data4, right.Data4, sizeof(left.Data4)) == 0;
}

void convertUUID2GUID(const q_UUID_bytes& uuid, q_GUID& guid) {
    guid.Data1 = (std::uint32_t{uuid[0]} << 24) | (std::uint32_t{uuid[1]} << 16) | (std::uint32_t{uuid[2]} << 8) |
                 std::uint32_t{uuid[3]};
    guid.Data2 = static_cast<std::uint16_t>((uuid[4] << 8) | uuid[5]);
    guid.Data3 = static_cast<std::uint16_t>((uuid[6] << 8) | uuid[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = uuid[8 + i];
    }
}

void convertUUID2GUID(const q_GUID& guid, q_UUID_bytes& uuid) {
    uuid[0] = static_cast<std::uint8_t>(guid.Data1 >> 24);
    uuid[1] = static_cast<std::uint8_t>(guid.Data1 >> 16);
    uuid[2] = static_cast<std::uint8_t>(guid.Data1 >> 8);
    uuid[3] = static_cast<std::uint8_t>(guid.Data1);
    uuid[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    uuid[5] = static_cast<std::uint8_t>(guid.Data2);
    uuid[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    uuid[7] = static_cast<std::uint8_t>(guid.Data3);
    for (std::size_t i = 0; i < 8; ++i) {
        uuid[8 + i] = guid.Data4[i];
    }
}

}  // namespace orlune

namespace {

constexpr std::size_t kGuidTextLength = 36;

}  // namespace

COrluneGuid::COrluneGuid(const orlune::q_GUID& guid) : m_guid(guid) {}

COrluneGuid::COrluneGuid(const std::string& text) : m_guid(orlune::q_GUID_NULL) {
    m_guid = ORLUNE_GUARDED(orlune::q_GUID_NULL, [&] {
        // uuid_parse reads a C string, so a NUL inside the text would hide
        // what follows it; only an exact 36-character text can be valid.
        uuid_t bytes;
        if (text.size() != kGuidTextLength || text.find('\0') != std::string::npos ||
            uuid_parse(text.c_str(), bytes) != 0) {
            orlune::LogError("COrluneGuid failed to create GUID from string");
            return orlune::q_GUID_NULL;
        }
        orlune::q_UUID_bytes uuid;
        std::memcpy(uuid.data(), bytes, uuid.size());
        orlune::q_GUID guid;
        orlune::convertUUID2GUID(uuid, guid);
        return guid;
    });
}

COrluneGuid& COrluneGuid::operator=(const orlune::q_GUID& guid) {
    m_guid = guid;
    return *this;
}

orlune::q_GUID COrluneGuid::CreateGuid() {
    return ORLUNE_GUARDED(orlune::q_GUID_NULL, [&] {
        uuid_t bytes;
        uuid_generate(bytes);
        orlune::q_UUID_bytes uuid;
        std::memcpy(uuid.data(), bytes, uuid.size());
        orlune::q_GUID guid;
        orlune::convertUUID2GUID(uuid, guid);
        return guid;
    });
}

std::string COrluneGuid::ToString() const {
    return ORLUNE_GUARDED(std::string(orlune::q_str_GUID_NULL), [&] {
        if (IsNull()) {
            return std::string(orlune::q_str_GUID_NULL);
        }
        orlune::q_UUID_bytes uuid;
        orlune::convertUUID2GUID(m_guid, uuid);
        uuid_t bytes;
        std::memcpy(bytes, uuid.data(), uuid.size());
        char text[kGuidTextLength + 1] = {};
        uuid_unparse_upper(bytes, text);
        return std::string(text, kGuidTextLength);
    });
}
