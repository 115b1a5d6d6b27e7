#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "settings/OrlunePlistDictionary.h"

namespace orlune {

// The teacher application's preferences ("user defaults"): one property-list
// file, typed values, read afresh whenever the file changed on disk, written
// as a whole through a temporary file renamed over it.
//
// Every key the application uses is declared once in KeyTable() with its type,
// default and valid range; the launch repair and the checked reads follow
// from that table. Any thread: one lock guards the cached dictionary.
class CTeacherPreferences {
public:
    enum class eType { Integer, String, Bool, Real };
    struct CKey {
        const char* pName;
        eType type;
        std::int64_t nDefault;
        std::int64_t nMin;
        std::int64_t nMax;
        // Rewritten with its default at launch when missing or out of range.
        bool bRepairedAtLaunch;
    };

    static constexpr const char* kLoggingLevel = "LoggingLevel";
    static constexpr const char* kConnectorPort = "ConnectorPort";
    static constexpr const char* kDiscoveryPort = "DiscoveryPort";
    static constexpr const char* kThumbnailPort = "ThumbnailPort";
    static constexpr const char* kDemoPort = "DemoPort";
    static constexpr const char* kFileTransferPort = "FileTransferPort";
    static constexpr const char* kTempDismissSeconds = "TempDismissSeconds";
    static constexpr const char* kAnalyticsClientId = "AnalyticsClientId";
    static constexpr const char* kAnalyticsDisabled = "AnalyticsDisabled";
    static constexpr const char* kThumbnailZoomLevel = "ThumbnailZoomLevel";
    static constexpr const char* kDefaultClassroomGUID = "DefaultClassroomGUID";
    static constexpr const char* kMainWindowDividerPosition = "MainWindowDividerPosition";

    // In launch-repair order first, then the keys the launch leaves alone.
    static const std::vector<CKey>& KeyTable();
    static const CKey* FindKey(const std::string& strName);

    // ${XDG_CONFIG_HOME:-~/.config}/zelto/com.zelto.orlune-teacher.plist
    static std::string DefaultPath();

    explicit CTeacherPreferences(std::string strPath);

    const std::string& GetPath() const { return m_strPath; }

    // A value only when the key holds that type.
    std::optional<std::int64_t> GetInteger(const std::string& strKey) const;
    std::optional<std::string> GetString(const std::string& strKey) const;
    std::optional<bool> GetBool(const std::string& strKey) const;
    // A finite number (a whole number counts).
    std::optional<double> GetReal(const std::string& strKey) const;
    bool Has(const std::string& strKey) const;

    // True when the key holds an integer within [nMin, nMax]; a negative
    // number is out of any range, text or a missing key never passes.
    bool hasDefaultValue(const std::string& strKey, std::uint64_t nMin, std::uint64_t nMax) const;
    // The key's integer when the table's range holds it, else the table's
    // default with a WARNING line (a missing key gives the default silently).
    std::int64_t GetCheckedInteger(const std::string& strKey) const;

    // False (with an ERROR line) when the file could not be written.
    bool SetInteger(const std::string& strKey, std::uint64_t nValue);
    bool SetString(const std::string& strKey, const std::string& strValue);
    bool SetReal(const std::string& strKey, double dValue);
    bool Remove(const std::string& strKey);

    // What the application does at every launch: the integer keys of the table
    // that are missing or out of range get their default, and a missing or
    // malformed "AnalyticsClientId" a new GUID. Valid values stay untouched;
    // the file is written only when something changed.
    void RepairAtLaunch();

private:
    struct CSignature {
        bool bExists = false;
        dev_t nDevice = 0;
        ino_t nInode = 0;
        off_t nSize = 0;
        std::int64_t nModifiedNs = 0;
        std::int64_t nChangedNs = 0;
        bool operator==(const CSignature&) const = default;
    };

    CSignature ReadSignature() const;
    // Reloads the cache when the file changed; the lock is held.
    const COrlunePlistDictionary& CurrentLocked() const;
    bool SaveLocked(const COrlunePlistDictionary& dict);
    // Copies the current values, lets edit change them and writes the result.
    bool EditAndSave(const std::function<void(COrlunePlistDictionary&)>& edit);

    std::string m_strPath;
    mutable std::mutex m_mutex;
    mutable COrlunePlistDictionary m_dict;
    mutable CSignature m_signature;
    mutable bool m_bLoaded = false;
};

}  // namespace orlune
