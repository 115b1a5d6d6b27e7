#include "OptionsCommandLine.h"

#include "OrluneGuard.h"

namespace {

constexpr const char* kUsage =
    "usage: orlune-student-options [--startup-type 0|1|2] [--allow-open-enrollment yes|no]\n";

}  // namespace

int RunOptionsCommandLine(const std::vector<std::string>& vecArgs, const COptionsStore& store, std::ostream& err) {
    return ORLUNE_GUARDED(1, [&] {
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
        return 0;
    });
}
