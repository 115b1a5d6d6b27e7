// The logger's limits that no behaviour test pins (a console line is cut
// only on a terminal or pipe the test does not own): each beside its figure
// typed out, so that a figure changed by mistake fails here.

#include <gtest/gtest.h>

#include <cstddef>

#include "OrluneBoostLoggerLimits.h"

TEST(BoostLoggerLimits, EachLimitHasItsIntendedFigure) {
    struct Row {
        const char* name;
        std::size_t product;
        std::size_t typed;
    };
    const Row rows[] = {
        {"console line bytes", orlune::limits::kConsoleLineBytes, 4096},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}
