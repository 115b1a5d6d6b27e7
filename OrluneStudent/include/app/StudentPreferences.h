#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orlune {

// The student application's preferences ("user defaults"): one
// property-list dictionary with typed values, read from disk on every call,
// so that a value written while the program runs is seen by the next read.
// A missing or unreadable file reads as empty. Any thread.
class CStudentPreferences {
public:
    static constexpr const char* kLoggingLevel = "LoggingLevel";
    static constexpr const char* kConnectorPort = "ConnectorPort";
    static constexpr const char* kDiscoveryPort = "DiscoveryPort";
    static constexpr const char* kThumbnailPort = "ThumbnailPort";
    static constexpr const char* kAllowOpenEnrollment = "AllowOpenEnrollment";
    static constexpr const char* kAnalyticsDisabled = "AnalyticsDisabled";
    static constexpr const char* kAnalyticsClientId = "AnalyticsClientId";

    static constexpr std::uint16_t kDefaultConnectorPort = 60000;
    static constexpr std::uint16_t kDefaultDiscoveryPort = 60001;
    static constexpr std::uint16_t kDefaultThumbnailPort = 60002;

    // ${XDG_CONFIG_HOME:-~/.config}/zelto/com.zelto.orlune-student.plist
    static std::string DefaultPath();

    explicit CStudentPreferences(std::string strPath);

    const std::string& GetPath() const { return m_strPath; }

    // A value only when the key holds that type.
    std::optional<std::int64_t> GetInteger(const std::string& strKey) const;
    std::optional<std::string> GetString(const std::string& strKey) const;
    // A boolean, or an integer read as "not zero".
    std::optional<bool> GetBool(const std::string& strKey) const;
    // The key's integer when it is a port (1-65535); anything else, a
    // missing key included, gives the default.
    std::uint16_t GetPort(const std::string& strKey, std::uint16_t nDefault) const;

private:
    std::string m_strPath;
};

}  // namespace orlune
