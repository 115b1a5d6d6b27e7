#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "OrluneStudentDaemonLimits.h"

using namespace std::chrono_literals;

namespace {

struct CTimeLimit {
    const char* name;
    std::chrono::milliseconds product;
    std::chrono::milliseconds typed;
};

struct CCountLimit {
    const char* name;
    std::size_t product;
    std::size_t typed;
};

}  // namespace

// The daemon's figures whose behaviour tests would wait the real time (or a
// real logind and polkit); the others are pinned where they are used.
TEST(StudentDaemonLimitsTest, EachFigureIsTheOneTheDaemonNeeds) {
    namespace limits = orlune::limits;
    const CTimeLimit times[] = {
        {"poll interval", limits::kAppPollInterval, 500ms},
        {"logind call timeout", limits::kLogindCallTimeout, 5s},
        {"power authorisation timeout", limits::kPowerAuthorisationTimeout, 30s},
        {"end applications grace", limits::kEndApplicationsGrace, 10s},
    };
    for (const CTimeLimit& limit : times) {
        EXPECT_EQ(limit.product, limit.typed) << limit.name;
    }
    const CCountLimit counts[] = {
        {"polls", limits::kAppPolls, 12},
    };
    for (const CCountLimit& limit : counts) {
        EXPECT_EQ(limit.product, limit.typed) << limit.name;
    }
}
