#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OrluneFileLimit.h"

namespace {

// Runs in a child, so that the suite's own limit stays as it was: the soft
// limit is lowered first, then raised back to the hard one.
TEST(FileLimit, TheSoftLimitIsRaisedToTheHardOne) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 64) {
            ::_exit(2);
        }
        limit.rlim_cur = 32;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            ::_exit(3);
        }
        const std::uint64_t raised = orlune::RaiseFileLimit();
        rlimit after{};
        ::getrlimit(RLIMIT_NOFILE, &after);
        const bool ok = raised == after.rlim_cur && after.rlim_cur == limit.rlim_max;
        // A second call finds nothing to raise.
        ::_exit(ok && orlune::RaiseFileLimit() == after.rlim_cur ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not raised to the hard limit; 2, 3: the limit could not be set up";
}

}  // namespace
