#include "app/StudentData.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "machine/DesktopIdentity.h"
#include "machine/MacMachineInfo.h"
#include "OrluneGuard.h"
#include "OrluneStudentLimits.h"
#include "OrluneLogger.h"
#include "OrluneVersion.h"
#include "settings/OrluneMachineFile.h"
#include "app/StudentLaunchSettings.h"
#include "conversions/OrluneQtStringConversions.h"

#ifndef ORLUNE_STUDENT_TRACKING_ID
#define ORLUNE_STUDENT_TRACKING_ID ""
#endif

namespace orlune {

namespace {

std::string Ascii(const std::string& strText) {
    return orlune_utils::stringFromNSString(QString::fromStdString(strText));
}

orlune::q_string Utf16(const std::string& strText) {
    return orlune_utils::u16stringFromNSString(QString::fromStdString(strText));
}

// The value of a KEY=value line, with shell quoting taken off.
std::string Unquote(const std::string& strValue) {
    if (strValue.size() >= 2 && strValue.front() == '\'' && strValue.back() == '\'') {
        return strValue.substr(1, strValue.size() - 2);
    }
    if (strValue.size() >= 2 && strValue.front() == '"' && strValue.back() == '"') {
        std::string strOut;
        for (std::size_t i = 1; i + 1 < strValue.size(); ++i) {
            if (strValue[i] == '\\' && i + 2 < strValue.size()) {
                ++i;
            }
            strOut += strValue[i];
        }
        return strOut;
    }
    return strValue;
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream file(strPath);
    if (!file) {
        return {};
    }
    // machine-info is a few lines; a larger file is not one.
    std::vector<char> buffer(limits::kMachineInfoFileBytes);
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return std::string(buffer.data(), static_cast<std::size_t>(file.gcount()));
}

}  // namespace

CStudentBuildInfo CStudentBuildInfo::FromBuild() {
    return {orlune::kShortVersion, orlune::kBundleVersion, "Orlune", ORLUNE_STUDENT_TRACKING_ID};
}

CStudentData::CStudentData(std::shared_ptr<const CStudentPreferences> spPreferences, CStudentBuildInfo buildInfo)
    : m_spPreferences(std::move(spPreferences)) {
    Init(buildInfo);
}

std::string CStudentData::MachineNameFrom(const std::string& strMachineInfo, const std::string& strHostName) {
    std::istringstream lines(strMachineInfo);
    std::string strLine;
    std::string strPretty;
    while (std::getline(lines, strLine)) {
        static const std::string kKey = "PRETTY_HOSTNAME=";
        if (strLine.rfind(kKey, 0) == 0) {
            strPretty = Unquote(strLine.substr(kKey.size()));
        }
    }
    return strPretty.empty() ? strHostName : strPretty;
}

std::uint32_t CStudentData::ParseBuild(const std::string& strVersion) {
    std::size_t nStart = strVersion.find_first_not_of(" \t\n");
    if (nStart == std::string::npos) {
        return 0;
    }
    if (strVersion[nStart] == '+') {
        ++nStart;
    }
    double dValue = 0;
    const char* pEnd = strVersion.data() + strVersion.size();
    const auto result = std::from_chars(strVersion.data() + nStart, pEnd, dValue);
    if (result.ec != std::errc() || !std::isfinite(dValue) || dValue < 1) {
        return 0;
    }
    if (dValue >= 4294967295.0) {
        return 4294967295u;
    }
    return static_cast<std::uint32_t>(dValue);
}

void CStudentData::Init(const CStudentBuildInfo& buildInfo) {
    ORLUNE_GUARDED_VOID([&] {
        InitMachineId();
        InitMachineName();
        InitUsername();
        m_strOSName = Utf16(MacMachineInfo::GetOSName().value_or(""));
        m_strOSVersion = Ascii(MacMachineInfo::GetOSVersion().value_or(""));
        InitAppVersion(buildInfo);
        InitAppBuild(buildInfo);
        m_strAppName = Ascii(buildInfo.strAppName);
        m_strUserLanguage = Ascii(CDesktopIdentity::UserLanguage());
        if (m_spPreferences) {
            m_bAnalyticsEnabled = !m_spPreferences->GetBool(CStudentPreferences::kAnalyticsDisabled).value_or(false);
            m_strAnalyticsClientId =
                Ascii(m_spPreferences->GetString(CStudentPreferences::kAnalyticsClientId).value_or(""));
        } else {
            m_bAnalyticsEnabled = true;
        }
        m_strScreenResolution = Ascii(MacMachineInfo::GetScreenResolution());
        m_strDeviceModel = Ascii(MacMachineInfo::GetDeviceModel().value_or(""));
        m_strTrackingId = Ascii(buildInfo.strTrackingId);
        if (m_strTrackingId.empty()) {
            // Nothing leaves the school's network unless the build names
            // where it goes.
            m_bAnalyticsEnabled = false;
            orlune::LogInfo("CStudentData::Init - this build names no analytics property; no usage data is sent.");
        }
    });
}

void CStudentData::InitMachineId() {
    // The application runs as the pupil, and the firmware's serial number
    // and UUID are root's alone: the system's machine id is this computer's
    // id, as the README says. Only a system without one falls back.
    if (const auto id = MacMachineInfo::GetMachineId()) {
        m_strMachineId = Ascii(*id);
        return;
    }
    m_strMachineId = Ascii(CDesktopIdentity::MachineId(
        "CStudentData::InitMachineId failed to get system serial number; that currently happens on VMs"));
}

void CStudentData::InitMachineName() {
    m_strMachineName = Utf16(
        MachineNameFrom(ReadFile(MacMachineInfo::GetRootFolder() + "/etc/machine-info"), CDesktopIdentity::HostName()));
}

void CStudentData::InitUsername() {
    m_strUserName = Utf16(CDesktopIdentity::UserName());
}

void CStudentData::InitAppVersion(const CStudentBuildInfo& buildInfo) {
    m_strAppVersion = buildInfo.strShortVersion + "." + buildInfo.strBundleVersion;
}

void CStudentData::InitAppBuild(const CStudentBuildInfo& buildInfo) {
    m_nAppBuild = ParseBuild(buildInfo.strBundleVersion);
}

std::uint16_t CStudentData::GetConnectorPort() const {
    return m_spPreferences ? m_spPreferences->GetPort(CStudentPreferences::kConnectorPort,
                                                      CStudentPreferences::kDefaultConnectorPort)
                           : CStudentPreferences::kDefaultConnectorPort;
}

std::uint16_t CStudentData::GetDiscoveryPort() const {
    return m_spPreferences ? m_spPreferences->GetPort(CStudentPreferences::kDiscoveryPort,
                                                      CStudentPreferences::kDefaultDiscoveryPort)
                           : CStudentPreferences::kDefaultDiscoveryPort;
}

std::uint16_t CStudentData::GetThumbnailPort() const {
    return m_spPreferences ? m_spPreferences->GetPort(CStudentPreferences::kThumbnailPort,
                                                      CStudentPreferences::kDefaultThumbnailPort)
                           : CStudentPreferences::kDefaultThumbnailPort;
}

orlune::q_string CStudentData::GetNickname() const {
    std::lock_guard<std::mutex> lock(m_nicknameLock);
    return m_strNickname;
}

void CStudentData::SetNickname(const orlune::q_string& strNickname) {
    std::lock_guard<std::mutex> lock(m_nicknameLock);
    m_strNickname = strNickname;
}

std::int32_t CStudentData::GetStartupMode() const {
    return ORLUNE_GUARDED(0, [&] {
        const std::int64_t nType = CStudentLaunchSettings::StartupType(COrluneMachineFile::GetPath());
        if (nType < INT32_MIN || nType > INT32_MAX) {
            return 0;
        }
        return static_cast<std::int32_t>(nType);
    });
}

}  // namespace orlune
