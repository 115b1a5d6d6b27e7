#include "OptionsCommandLine.h"

#include "OrluneGuard.h"
#include "settings/OrluneMachineFile.h"
#include "settings/OrluneUnreadableMachineFile.h"

namespace {

constexpr const char* kUsage =
    "usage: orlune-student-options [--startup-type 0|1|2] [--allow-open-enrollment yes|no]\n"
    "       orlune-student-options --print\n"
    "       orlune-student-options --keep-unreadable\n";

// Why a key of the machine file holds a value of no use, said on err:
// "<what is done> in its place" ("" when nothing is said).
void SayValueProblem(const COptionsStore& store, const COrlunePlistDictionary& dict, const char* pszKey,
                     const std::string& strInstead, std::ostream& err) {
    const std::string strProblem = COrluneMachineFile::ValueProblem(dict, pszKey);
    if (!strProblem.empty()) {
        err << "orlune-student-options: in the computer's settings file " << store.machineFilePath() << ", "
            << strProblem << "; " << strInstead << ".\n";
    }
}

// The values the machine file itself holds, without the page's defaults.
int PrintMachineValues(const COptionsStore& store, std::ostream& out, std::ostream& err) {
    std::string strProblem;
    const COrlunePlistDictionary dict = COrluneMachineFile::Load(store.machineFilePath(), strProblem);
    if (!strProblem.empty()) {
        err << "orlune-student-options: the computer's settings file " << store.machineFilePath()
            << " cannot be read: " << strProblem << "; none of its values is printed.\n";
        return kUnreadableMachineFile;
    }
    if (const auto nType = COrluneMachineFile::StartupTypeOf(dict)) {
        out << "StartupType=" << *nType << '\n';
    }
    if (const auto bAllowOE = COrluneMachineFile::AllowOpenEnrollmentOf(dict)) {
        out << "AllowOpenEnrollment=" << (*bAllowOE ? "true" : "false") << '\n';
    }
    SayValueProblem(store, dict, COrluneMachineFile::kStartupType, "it is not printed", err);
    SayValueProblem(store, dict, COrluneMachineFile::kAllowOpenEnrollment, "it is not printed", err);
    return out.flush() ? 0 : 1;
}

}  // namespace

int RunOptionsCommandLine(const std::vector<std::string>& vecArgs, const COptionsStore& store, std::ostream& out,
                          std::ostream& err) {
    return ORLUNE_GUARDED(1, [&] {
        if (vecArgs == std::vector<std::string>{"--print"}) {
            return PrintMachineValues(store, out, err);
        }
        if (vecArgs == std::vector<std::string>{"--keep-unreadable"}) {
            std::string strSaid;
            if (!COrluneMachineFile::MayReplace(store.machineFilePath(), strSaid)) {
                err << strSaid << '\n';
                return kLeftAsItIs;
            }
            const bool bKept = COrluneUnreadableMachineFile::KeepBeforeReplacing(
                store.machineFilePath(), {COrluneMachineFile::kStartupType, COrluneMachineFile::kAllowOpenEnrollment},
                strSaid);
            if (!strSaid.empty()) {
                err << strSaid << '\n';
            }
            return bKept ? 0 : 1;
        }
        std::string strProblem;
        COrlunePlistDictionary dict = store.loadMachineUniquePreferences(strProblem);
        unsigned nStartType = COptionsStore::startupTypeOf(dict);
        bool bAllowOE = COptionsStore::allowOEOf(dict);
        bool bTypeGiven = false;
        bool bAllowOEGiven = false;
        for (std::size_t i = 0; i < vecArgs.size(); i += 2) {
            const std::string& strName = vecArgs[i];
            const std::string strValue = i + 1 < vecArgs.size() ? vecArgs[i + 1] : std::string();
            if (strName == "--startup-type" && (strValue == "0" || strValue == "1" || strValue == "2")) {
                nStartType = static_cast<unsigned>(strValue[0] - '0');
                bTypeGiven = true;
            } else if (strName == "--allow-open-enrollment" && (strValue == "yes" || strValue == "no")) {
                bAllowOE = strValue == "yes";
                bAllowOEGiven = true;
            } else {
                err << kUsage;
                return 2;
            }
        }
        // What the saved file holds in place of what could not be read.
        if (!strProblem.empty()) {
            err << "orlune-student-options: the computer's settings file " << store.machineFilePath()
                << " cannot be read: " << strProblem
                << "; none of its values is carried over, and what no option gives is the default.\n";
        }
        if (!bTypeGiven) {
            SayValueProblem(store, dict, COrluneMachineFile::kStartupType,
                            "startup type " + std::to_string(nStartType) + " is saved in its place", err);
        }
        if (!bAllowOEGiven) {
            SayValueProblem(store, dict, COrluneMachineFile::kAllowOpenEnrollment,
                            std::string("open enrollment ") + (bAllowOE ? "yes" : "no") + " is saved in its place",
                            err);
        }
        if (!store.saveOptions(dict, nStartType, bAllowOE)) {
            err << "The options could not be saved to " << store.savedFilePath() << ".\n";
            return 1;
        }
        out << "Saved startup type " << nStartType << " and open enrollment " << (bAllowOE ? "yes" : "no") << " to "
            << store.savedFilePath() << ".\n"
            << "The computer's settings in " << store.machineFilePath() << " are unchanged; to change them, run "
            << "'dpkg-reconfigure orlune-student' as root.\n";
        return 0;
    });
}

void WriteNoDisplayNotice(std::ostream& err) {
    err << "orlune-student-options: the options page is a window and needs a display; there is none here (no DISPLAY "
           "or WAYLAND_DISPLAY, or it cannot be opened).\n"
        << "Without a display, give the options on the command line:\n"
        << kUsage << "To change this computer's settings, run 'dpkg-reconfigure orlune-student' as root.\n";
}
