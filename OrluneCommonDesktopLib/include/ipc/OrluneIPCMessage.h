#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// One local-IPC message: a dictionary of UTF-8 string keys and UTF-8 string
// values. Receivers test keys for presence; an empty value is still present.
// A value object, not shared between threads.
class COrluneIPCMessage {
public:
    COrluneIPCMessage() = default;
    // Pairwise keys and values; the caller checks that the lengths match.
    COrluneIPCMessage(const std::vector<std::string>& keys, const std::vector<std::string>& values);

    bool Has(const std::string& strKey) const { return m_entries.count(strKey) != 0; }
    // The value, or nothing when the key is absent.
    std::optional<std::string> Get(const std::string& strKey) const;
    void Set(const std::string& strKey, const std::string& strValue) { m_entries[strKey] = strValue; }

    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const std::map<std::string, std::string>& Entries() const { return m_entries; }

    bool operator==(const COrluneIPCMessage& other) const = default;

private:
    std::map<std::string, std::string> m_entries;
};
