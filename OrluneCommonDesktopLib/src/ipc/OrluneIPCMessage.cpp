#include "ipc/OrluneIPCMessage.h"

COrluneIPCMessage::COrluneIPCMessage(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        m_entries[keys[i]] = values[i];
    }
}

std::optional<std::string> COrluneIPCMessage::Get(const std::string& strKey) const {
    const auto it = m_entries.find(strKey);
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    return it->second;
}
