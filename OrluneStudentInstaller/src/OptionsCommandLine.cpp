#include "OptionsCommandLine.h"

#include "OrluneGuard.h"
#include "settings/OrluneMachineFile.h"
#include "settings/OrluneUnreadableMachineFile.h"

namespace {

constexpr const char* kUsage =
    "usage: orlune-student-options [--startup-type 0|1|2] [--allow-open-enrollment yes|no]\n"
    "       orlune-student-options --print\n"
    "       orlune-student-options --keep-unreadable\n";

// The values the machine file itself holds, without the page's defaults.
void PrintMachineValues(const COptionsStore& store, std::ostream& out) {
    const COrlunePlistDictionary dict = COrluneMachineFile::Load(store.machineFilePath());
    if (const auto nType = COrluneMachineFile::StartupTypeOf(dict)) {
        out << "StartupType=" << *nType << '\n';
    }
    if (const auto bAllowOE = COrluneMachineFile::AllowOpenEnrollmentOf(dict)) {
        out << "AllowOpenEnrollment=" << (*bAllowOE ? "true" : "false") << '\n';
    }
}

}  // namespace

int RunOptionsCommandLine(const std::vector<std::string>& vecArgs, const COptionsStore& store, std::ostream& out,
                          std::ostream& err) {
    return ORLUNE_GUARDED(1, [&] {
        if (vecArgs == std::vector<std::string>{"--print"}) {
            PrintMachineValues(store, out);
            return out.flush() ? 0 : 1;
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
        COrlunePlistDictionary dict = store.loadMachineUniquePreferences();
        unsigned nStartType = COptionsStore::startupTypeOf(dict);
        bool bAllowOE = COptionsStore::allowOEOf(dict);
        for (std::size_t i = 0; i < vecArgs.size(); i += 2) {
            const std::string& strName = vecArgs[i];
            const std::string strValue = i + 1 < vecArgs.size() ? vecArgs[i + 1] : std::string();
            if (strName == "--startup-type" && (strValue == "0" || strValue == "1" || strValue == "2")) {
                nStartType = static_cast<unsigned>(strValue[0] - '0');
            } else if (strName == "--allow-open-enrollment" && (strValue == "yes" || strValue == "no")) {
                bAllowOE = strValue == "yes";
            } else {
                err << kUsage;
                return 2;
            }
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
