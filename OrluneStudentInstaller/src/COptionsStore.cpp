#include "COptionsStore.h"

#include <filesystem>

#include "settings/OrluneMachineFile.h"

COptionsStore::COptionsStore(std::string strMachineFile, std::string strHomeFolder)
    : m_strMachineFile(std::move(strMachineFile)), m_strHomeFolder(std::move(strHomeFolder)) {}

COrlunePlistDictionary COptionsStore::loadMachineUniquePreferences() const {
    std::string strProblem;
    return loadMachineUniquePreferences(strProblem);
}

COrlunePlistDictionary COptionsStore::loadMachineUniquePreferences(std::string& strProblem) const {
    COrlunePlistDictionary dict = COrluneMachineFile::Load(m_strMachineFile, strProblem);
    if (!dict.Has("AllowOpenEnrollment")) {
        dict.SetBool("AllowOpenEnrollment", false);
    }
    if (!dict.Has("StartupType")) {
        dict.SetUnsigned("StartupType", 0);
    }
    return dict;
}

unsigned COptionsStore::startupTypeOf(const COrlunePlistDictionary& dict) {
    return static_cast<unsigned>(COrluneMachineFile::StartupTypeOf(dict).value_or(0));
}

bool COptionsStore::allowOEOf(const COrlunePlistDictionary& dict) {
    return COrluneMachineFile::AllowOpenEnrollmentOf(dict).value_or(false);
}

std::string COptionsStore::savedFilePath() const {
    return m_strHomeFolder + "/." + std::filesystem::path(m_strMachineFile).filename().string();
}

bool COptionsStore::saveOptions(COrlunePlistDictionary& dict, unsigned nStartType, bool bAllowOE) const {
    dict.SetUnsigned("StartupType", nStartType);
    dict.SetBool("AllowOpenEnrollment", bAllowOE);
    return COrluneMachineFile::Save(savedFilePath(), dict);
}
