#include <gtest/gtest.h>

#include <cmath>

#include "controls/OrluneAlertFit.h"

TEST(AlertFitTest, TheStripFitsUpToThreeLines) {
    struct FitCase {
        const char* szName;
        double dMessage;
        double dShown;
        double dChange;
    };
    constexpr double kLine = 15;
    for (const FitCase& fit : {
             FitCase{"one line in one line", 15, 15, 0},
             // the measure stops at three lines: five lines read as three
             FitCase{"five lines in one line", 45, 15, 30},
             FitCase{"two lines in one line", 30, 15, 15},
             FitCase{"a part line counts", 16, 15, 15},
             FitCase{"shorter text shrinks", 15, 45, -30},
             FitCase{"two lines in three", 30, 45, -15},
             FitCase{"three shown is the most", 60, 45, 0},
             FitCase{"already taller stays", 60, 60, 0},
         }) {
        SCOPED_TRACE(fit.szName);
        EXPECT_DOUBLE_EQ(orlune::AlertHeightChange(fit.dMessage, kLine, fit.dShown), fit.dChange);
    }
}

TEST(AlertFitTest, NoLineHeightChangesNothing) {
    EXPECT_EQ(orlune::AlertHeightChange(45, 0, 15), 0);
    EXPECT_EQ(orlune::AlertHeightChange(45, -1, 15), 0);
    EXPECT_EQ(orlune::AlertHeightChange(45, std::nan(""), 15), 0);
}
