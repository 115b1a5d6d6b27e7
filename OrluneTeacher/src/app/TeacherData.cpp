#include "app/TeacherData.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <cctype>
#include <fstream>

#include "machine/DesktopIdentity.h"
#include "machine/MacMachineInfo.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneVersion.h"
#include "conversions/OrluneQtStringConversions.h"

#ifndef ORLUNE_TEACHER_TRACKING_ID
#define ORLUNE_TEACHER_TRACKING_ID ""
#endif

namespace orlune {

namespace {

orlune::q_string FromUtf8(const std::string& strText) {
    return orlune_utils::u16stringFromNSString(
        QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size())));
}

std::string Ascii(const std::optional<std::string>& strText) {
    return strText ? orlune_utils::stringFromNSString(QString::fromUtf8(strText->c_str())) : std::string();
}

// PRETTY_HOSTNAME of etc/machine-info below the machine-information root,
// else the host name.
std::string ReadMachineName() {
    std::ifstream file(MacMachineInfo::GetRootFolder() + "/etc/machine-info");
    std::string strLine;
    while (std::getline(file, strLine)) {
        static const std::string kPrefix = "PRETTY_HOSTNAME=";
        if (strLine.rfind(kPrefix, 0) != 0) {
            continue;
        }
        std::string strValue = strLine.substr(kPrefix.size());
        if (strValue.size() >= 2 && (strValue.front() == '"' || strValue.front() == '\'') &&
            strValue.back() == strValue.front()) {
            strValue = strValue.substr(1, strValue.size() - 2);
        }
        if (!strValue.empty()) {
            return strValue;
        }
    }
    return CDesktopIdentity::HostName();
}

std::string ReadScreenResolution() {
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* pScreen = pApp != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (pScreen == nullptr) {
        return "-";
    }
    return MacMachineInfo::GetScreenResolutionText({QSizeF(pScreen->size()) * pScreen->devicePixelRatio()});
}

}  // namespace

CTeacherBuildInfo CTeacherBuildInfo::FromBuild() {
    return {orlune::kShortVersion, orlune::kBundleVersion, "Orlune Teacher", ORLUNE_TEACHER_TRACKING_ID};
}

CTeacherData::CTeacherData(std::shared_ptr<CTeacherPreferences> spPreferences, CTeacherBuildInfo buildInfo)
    : m_spPreferences(std::move(spPreferences)) {
    ORLUNE_GUARDED_VOID([&] { Init(buildInfo); });
}

std::uint32_t CTeacherData::ParseBuild(const std::string& strVersion) {
    std::uint64_t nValue = 0;
    for (const char c : strVersion) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        nValue = nValue * 10 + static_cast<std::uint64_t>(c - '0');
        if (nValue > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    return static_cast<std::uint32_t>(nValue);
}

void CTeacherData::InitMachineId() {
    m_strMachineId = Ascii(CDesktopIdentity::MachineId(
        "CTeacherData::InitMachineId failed to get system serial number; that currently happens on VMs"));
}

void CTeacherData::Init(const CTeacherBuildInfo& buildInfo) {
    InitMachineId();
    m_strOSName = FromUtf8(MacMachineInfo::GetOSName().value_or(""));
    m_strOSVersion = Ascii(MacMachineInfo::GetOSVersion());
    m_strMachineName = FromUtf8(ReadMachineName());
    m_strUserName = FromUtf8(CDesktopIdentity::UserName());
    m_strAppVersion = buildInfo.strShortVersion + "." + buildInfo.strBundleVersion;
    m_nAppBuild = ParseBuild(buildInfo.strBundleVersion);
    m_strAppName = Ascii(buildInfo.strAppName);
    m_strUserLanguage = Ascii(CDesktopIdentity::UserLanguage());
    if (m_spPreferences) {
        m_bAnalyticsEnabled = !m_spPreferences->GetBool(CTeacherPreferences::kAnalyticsDisabled).value_or(false);
        m_strAnalyticsClientId = m_spPreferences->GetString(CTeacherPreferences::kAnalyticsClientId).value_or("");
    }
    m_strScreenResolution = ReadScreenResolution();
    m_strDeviceModel = Ascii(MacMachineInfo::GetDeviceModel());
    m_strTrackingId = buildInfo.strTrackingId;
    if (m_strTrackingId.empty()) {
        // Nothing leaves the school's network unless the build names where
        // it goes.
        m_bAnalyticsEnabled = false;
        orlune::LogInfo("CTeacherData::Init - this build names no analytics property; no usage data is sent.");
    }
}

std::uint16_t CTeacherData::ReadChecked(const char* pKey) const {
    if (!m_spPreferences) {
        const auto* pEntry = CTeacherPreferences::FindKey(pKey);
        return pEntry != nullptr ? static_cast<std::uint16_t>(pEntry->nDefault) : 0;
    }
    return static_cast<std::uint16_t>(m_spPreferences->GetCheckedInteger(pKey));
}

std::uint16_t CTeacherData::GetConnectorPort() const {
    return ReadChecked(CTeacherPreferences::kConnectorPort);
}

std::uint16_t CTeacherData::GetDiscoveryPort() const {
    return ReadChecked(CTeacherPreferences::kDiscoveryPort);
}

std::uint16_t CTeacherData::GetThumbnailPort() const {
    return ReadChecked(CTeacherPreferences::kThumbnailPort);
}

std::uint16_t CTeacherData::GetFileTransferPort() const {
    return ReadChecked(CTeacherPreferences::kFileTransferPort);
}

std::uint16_t CTeacherData::GetDemoPort() const {
    return ReadChecked(CTeacherPreferences::kDemoPort);
}

std::uint16_t CTeacherData::GetDismissTime() const {
    return ReadChecked(CTeacherPreferences::kTempDismissSeconds);
}

}  // namespace orlune
