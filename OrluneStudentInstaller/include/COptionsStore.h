#pragma once

#include <string>

#include "settings/OrlunePlistDictionary.h"

// Where the options page reads the machine's preferences and where it puts
// the chosen ones: the whole machine dictionary, with "StartupType" and
// "AllowOpenEnrollment" set, as ".<machine file name>" in the home folder of
// the installing user. Moving that file into the machine file is the
// package's work.
class COptionsStore {
public:
    COptionsStore(std::string strMachineFile, std::string strHomeFolder);

    // The machine file (an unreadable one is empty), with
    // "AllowOpenEnrollment" = false and "StartupType" = 0 added when absent.
    COrlunePlistDictionary loadMachineUniquePreferences() const;
    // The same; strProblem says why a machine file that is there could not
    // be read, "" when it was read or is absent.
    COrlunePlistDictionary loadMachineUniquePreferences(std::string& strProblem) const;
    // "StartupType" when it is an integer from 0 to 2; 0 otherwise, so that
    // one choice is always shown and a valid one saved.
    static unsigned startupTypeOf(const COrlunePlistDictionary& dict);
    static bool allowOEOf(const COrlunePlistDictionary& dict);

    const std::string& machineFilePath() const { return m_strMachineFile; }
    std::string savedFilePath() const;
    // Puts the two choices into dict and writes it whole; false when the
    // file could not be written.
    bool saveOptions(COrlunePlistDictionary& dict, unsigned nStartType, bool bAllowOE) const;

private:
    std::string m_strMachineFile;
    std::string m_strHomeFolder;
};
