#include <gtest/gtest.h>

#include <chrono>

#include "OrluneLimitPins.h"
#include "OrluneStudentLimits.h"

using namespace std::chrono_literals;

// The application's figures that no behaviour test meets without waiting the
// real time or filling the real bound; the helper's reply time, the rejoin
// times and the dismissal's bar are pinned by the tests of their behaviour.
TEST(StudentLimitsTest, EachFigureIsTheOneTheApplicationNeeds) {
    namespace limits = orlune::limits;
    orlune::test::ExpectLimitPins({
        {"helper install wait", limits::kHelperInstallWait, 130s},
        {"helper reply margin", limits::kHelperReplyMargin, 2s},
        {"sleep leave timeout", limits::kSleepLeaveTimeout, 3s},
        {"script call timeout", limits::kScriptCallTimeout, 5s},
        {"machine info file bytes", limits::kMachineInfoFileBytes, 64 * 1024},
        {"log file bytes", limits::kLogFileBytes, 10 * 1024 * 1024},
        {"log folder bytes", limits::kLogFolderBytes, 50 * 1024 * 1024},
        {"log minimum free bytes", limits::kLogMinFreeBytes, 100 * 1024 * 1024},
    });
}
