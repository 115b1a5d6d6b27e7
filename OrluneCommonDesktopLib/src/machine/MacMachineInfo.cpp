#include "machine/MacMachineInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "OrluneCommonDesktopLimits.h"
#include "OrluneGuard.h"

namespace orlune {

namespace {

// System files are a few lines; anything larger is not what we look for.
constexpr auto kMaxFactFileSize = static_cast<std::streamsize>(orlune::limits::kMachineFactFileBytes);

std::mutex g_rootLock;
std::string g_strRoot = "/";

std::string PathBelowRoot(const std::string& strRelative) {
    std::string strRoot = MacMachineInfo::GetRootFolder();
    if (strRoot.empty() || strRoot.back() != '/') {
        strRoot += '/';
    }
    return strRoot + strRelative;
}

std::optional<std::string> ReadSmallFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string strContent(static_cast<std::size_t>(kMaxFactFileSize), '\0');
    in.read(strContent.data(), kMaxFactFileSize);
    strContent.resize(static_cast<std::size_t>(in.gcount()));
    return strContent;
}

std::string Trimmed(const std::string& strText) {
    const auto nFirst = strText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos) {
        return {};
    }
    const auto nLast = strText.find_last_not_of(" \t\r\n");
    return strText.substr(nFirst, nLast - nFirst + 1);
}

// One trimmed line of a file; no value when missing or blank.
std::optional<std::string> ReadFact(const std::string& strRelative) {
    auto content = ReadSmallFile(PathBelowRoot(strRelative));
    if (!content) {
        return std::nullopt;
    }
    std::string strValue = Trimmed(*content);
    if (strValue.empty()) {
        return std::nullopt;
    }
    return strValue;
}

// KEY=value lines; values may be quoted with shell-style escapes.
std::map<std::string, std::string> ReadOsRelease() {
    auto content = ReadSmallFile(PathBelowRoot("etc/os-release"));
    if (!content) {
        content = ReadSmallFile(PathBelowRoot("usr/lib/os-release"));
    }
    std::map<std::string, std::string> mapValues;
    if (!content) {
        return mapValues;
    }
    std::istringstream lines(*content);
    for (std::string strLine; std::getline(lines, strLine);) {
        strLine = Trimmed(strLine);
        const auto nEqual = strLine.find('=');
        if (strLine.empty() || strLine.front() == '#' || nEqual == std::string::npos || nEqual == 0) {
            continue;
        }
        std::string strValue = strLine.substr(nEqual + 1);
        if (strValue.size() >= 2 && (strValue.front() == '"' || strValue.front() == '\'') &&
            strValue.back() == strValue.front()) {
            const char cQuote = strValue.front();
            const std::string strInner = strValue.substr(1, strValue.size() - 2);
            strValue.clear();
            for (std::size_t i = 0; i < strInner.size(); ++i) {
                if (cQuote == '"' && strInner[i] == '\\' && i + 1 < strInner.size()) {
                    ++i;
                }
                strValue += strInner[i];
            }
        }
        mapValues[strLine.substr(0, nEqual)] = strValue;
    }
    return mapValues;
}

}  // namespace

void MacMachineInfo::SetRootFolder(const std::string& strRoot) {
    std::lock_guard<std::mutex> lock(g_rootLock);
    g_strRoot = strRoot;
}

std::string MacMachineInfo::GetRootFolder() {
    std::lock_guard<std::mutex> lock(g_rootLock);
    return g_strRoot;
}

std::optional<std::string> MacMachineInfo::GetSystemSerialNumber() {
    return getRegistryProperty("product_serial");
}

std::optional<std::string> MacMachineInfo::GetHardwareUUID() {
    if (auto uuid = getRegistryProperty("product_uuid")) {
        return uuid;
    }
    return ORLUNE_GUARDED(std::optional<std::string>(), [&] { return ReadFact("etc/machine-id"); });
}

std::optional<std::string> MacMachineInfo::GetMachineId() {
    return ORLUNE_GUARDED(std::optional<std::string>(), [&] { return ReadFact("etc/machine-id"); });
}

std::optional<std::string> MacMachineInfo::getRegistryProperty(const std::string& strKey) {
    return ORLUNE_GUARDED(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        if (strKey.empty() || strKey.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos) {
            return std::nullopt;
        }
        return ReadFact("sys/class/dmi/id/" + strKey);
    });
}

std::optional<std::string> MacMachineInfo::GetOSVersion() {
    return ORLUNE_GUARDED(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        const auto mapValues = ReadOsRelease();
        const auto it = mapValues.find("VERSION_ID");
        if (it == mapValues.end()) {
            return std::nullopt;
        }
        return it->second;
    });
}

std::optional<std::string> MacMachineInfo::GetOSName() {
    return ORLUNE_GUARDED(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        const auto mapValues = ReadOsRelease();
        const auto itName = mapValues.find("NAME");
        const auto itCodename = mapValues.find("VERSION_CODENAME");
        const auto itVersion = mapValues.find("VERSION_ID");
        const std::string strProduct = itName != mapValues.end() ? itName->second : std::string();
        std::string strMarketing;
        if (itCodename != mapValues.end() && !itCodename->second.empty()) {
            strMarketing = itCodename->second;
        } else {
            strMarketing = OSNameForVersion(itVersion != mapValues.end() ? itVersion->second : std::string());
        }
        return strProduct + " " + strMarketing;
    });
}

std::string MacMachineInfo::GetScreenResolution() {
    return ORLUNE_GUARDED(std::string(), [&] {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            return std::string();
        }
        std::vector<QSizeF> vecSizes;
        QScreen* pPrimary = QGuiApplication::primaryScreen();
        if (pPrimary != nullptr) {
            vecSizes.push_back(pPrimary->geometry().size().toSizeF());
        }
        for (QScreen* pScreen : QGuiApplication::screens()) {
            if (pScreen != pPrimary) {
                vecSizes.push_back(pScreen->geometry().size().toSizeF());
            }
        }
        return GetScreenResolutionText(vecSizes);
    });
}

std::optional<std::string> MacMachineInfo::GetDeviceModel() {
    return getRegistryProperty("product_name");
}

std::string MacMachineInfo::OSNameForVersion(const std::string& strVersion) {
    static const std::map<std::string, std::string> kNames = {
        {"10.9", "Mavericks"}, {"10.10", "Yosemite"}, {"10.11", "El Capitan"}, {"10.12", "Sierra"}};
    std::string strKey;
    const auto nDots = std::count(strVersion.begin(), strVersion.end(), '.');
    if (nDots == 1) {
        strKey = strVersion;
    } else if (nDots == 2) {
        strKey = strVersion.substr(0, strVersion.rfind('.'));
    }
    const auto it = kNames.find(strKey);
    return it != kNames.end() ? it->second : "Unknown";
}

std::string MacMachineInfo::GetScreenResolutionText(const std::vector<QSizeF>& vecSizes) {
    std::string strText;
    for (const QSizeF& size : vecSizes) {
        if (!strText.empty()) {
            strText += '-';
        }
        char szSize[64] = {};
        std::snprintf(szSize, sizeof(szSize), "%.0fx%.0f", size.width(), size.height());
        strText += szSize;
    }
    return strText;
}

}  // namespace orlune
