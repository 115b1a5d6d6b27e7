#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// One supported web browser: the name of its process as the system reports
// it, and flags. Two definitions are equal when their names are (exactly);
// the flags do not count.
class QSMBrowserDefinition {
public:
    // The cover of this browser's windows sits above every other window.
    static constexpr std::uint32_t kFlagAboveAll = 1;

    QSMBrowserDefinition() = default;
    QSMBrowserDefinition(std::string name, std::uint32_t flags) : m_strName(std::move(name)), m_nFlags(flags) {}

    const std::string& getName() const { return m_strName; }
    std::uint32_t getFlags() const { return m_nFlags; }

    bool operator==(const QSMBrowserDefinition& other) const { return m_strName == other.m_strName; }
    std::size_t hash() const { return std::hash<std::string>{}(m_strName); }

private:
    std::string m_strName;
    std::uint32_t m_nFlags = 0;
};

}  // namespace orlune
