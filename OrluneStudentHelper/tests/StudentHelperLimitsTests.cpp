#include <gtest/gtest.h>

#include <chrono>

#include "OrluneStudentHelperLimits.h"

using namespace std::chrono_literals;

namespace {

struct CTimeLimit {
    const char* name;
    std::chrono::milliseconds product;
    std::chrono::milliseconds typed;
};

}  // namespace

// The helper's times, whose behaviour tests run with shorter ones given at
// start; the request bound is pinned by the tool's tests.
TEST(StudentHelperLimitsTest, EachFigureIsTheOneTheHelperNeeds) {
    namespace limits = orlune::limits;
    const CTimeLimit times[] = {
        {"minimum lifetime", limits::kHelperMinimumLifetime, 10s},
        {"idle time", limits::kHelperIdleTime, 30s},
        {"idle check interval", limits::kHelperIdleCheckInterval, 1s},
    };
    for (const CTimeLimit& limit : times) {
        EXPECT_EQ(limit.product, limit.typed) << limit.name;
    }
}
