#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QSizeF>

namespace orlune {

// The computer's identity and system facts, for the identity each
// application reports. Class operations only; any thread.
//
// Sources below the root folder (a setting, "/" in production; tests point
// it at a fixture tree): sys/class/dmi/id/{product_serial, product_uuid,
// product_name}, etc/machine-id, etc/os-release (then usr/lib/os-release).
// A file that is missing, unreadable or empty gives no value.
class MacMachineInfo {
public:
    static void SetRootFolder(const std::string& strRoot);
    static std::string GetRootFolder();

    static std::optional<std::string> GetSystemSerialNumber();
    // The firmware's UUID; where only root may read it, the machine id.
    static std::optional<std::string> GetHardwareUUID();
    // The system's machine id (etc/machine-id).
    static std::optional<std::string> GetMachineId();
    // One firmware attribute by name (letters, digits and '_' only).
    static std::optional<std::string> getRegistryProperty(const std::string& strKey);
    // VERSION_ID of os-release.
    static std::optional<std::string> GetOSVersion();
    // NAME of os-release, a space, and VERSION_CODENAME, or else the name
    // that OSNameForVersion gives for VERSION_ID.
    static std::optional<std::string> GetOSName();
    // Every screen, the primary first, as GetScreenResolutionText does; needs
    // a QGuiApplication (empty without one).
    static std::string GetScreenResolution();
    static std::optional<std::string> GetDeviceModel();

    // "10.9" Mavericks, "10.10" Yosemite, "10.11" El Capitan, "10.12" Sierra;
    // a three-part version is looked up without its last part; anything else
    // is "Unknown".
    static std::string OSNameForVersion(const std::string& strVersion);
    // "%.0fx%.0f" of each size, joined with "-"; "" for none.
    static std::string GetScreenResolutionText(const std::vector<QSizeF>& vecSizes);
};

}  // namespace orlune
